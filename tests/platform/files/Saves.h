#pragma once

// The kinds of save the writers make, for the tests of this folder: a file written whole, a
// database made by name in the temporary file, as the measurement database is, and a timed append
// of lines; and a folder on a modelled file system to make them in.

#include "platform/db/Database.h"
#include "platform/files/AppendingFile.h"
#include "platform/files/FileOutput.h"
#include "tests/support/CutWrite.h"
#include "tests/support/FileChecks.h"
#include "tests/support/OpenHooks.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QString>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace saves {

inline bool Replace(const QString& path, const QByteArray& bytes) {
    return platform::files::ReplaceFile(path, bytes.constData(),
                                        static_cast<std::size_t>(bytes.size()));
}

inline bool SaveDatabase(const QString& path) {
    platform::files::ReplacingFile file(path, true);
    if (!file.open()) return false;
    platform::db::Database db;
    const bool made =
        db.open(file.temporaryPath(), platform::db::Journal::None) == platform::db::Ok &&
        db.begin() == platform::db::Ok &&
        db.exec("CREATE TABLE DataLog (n INTEGER)") == platform::db::Ok &&
        db.exec("INSERT INTO DataLog VALUES (1)") == platform::db::Ok &&
        db.commit() == platform::db::Ok;
    db.close();
    return made && file.commit();
}

// Appends lines as timed saving does; whether they are on the disk.
inline bool Append(platform::files::AppendTarget& target, const QByteArray& lines) {
    platform::files::AppendingFile file(target);
    return file.open() && file.write(lines.constData(), static_cast<std::size_t>(lines.size())) &&
           file.commit();
}

// A fresh folder of its own on a file system of this kind, as the hooks make it seem.
inline QString FolderOn(const FileSystemKind& fs, OpenHooks& hooks, const QString& more = {}) {
    const QString folder = testenv::TempFolder() + "/" + fs.what + more;
    EXPECT_TRUE(QDir().mkpath(folder));
    hooks.model(fs);
    return folder;
}

// The lines of a run's file, more than a cluster of a FAT stick: fusefat refuses a line another
// program adds to a shorter file.
inline QByteArray RunPastACluster() {
    QByteArray run;
    for (int k = 0; run.size() < 5000; ++k)
        run += QByteArray::number(k) + ",2\r\n";
    return run;
}

// Another program's write to the file at path: note added as >> adds a line, or else the file's
// last bytes cut away. What the file then holds.
inline QByteArray WriteAsAnother(const QString& path, bool line, const QByteArray& note) {
    if (line) {
        filechecks::AppendAsShell(path, note);
    } else {
        filechecks::CutLast(path, 3);
    }
    return filechecks::Contents(path);
}

// Another program's write in the moment of an append's own: a line added as >> adds one, or the
// file's last bytes cut away, right before the append's write or before its second part's, or
// while its first part's descriptor closes.
struct OtherWrite {
    enum class At { Write, SecondPartsWrite, FirstPartsClose };
    const char* what;
    bool line;  // or a cut
    At at;
};

inline const std::vector<OtherWrite>& OtherWrites() {
    static const std::vector<OtherWrite> writes = {
        {"a line right before the write", true, OtherWrite::At::Write},
        {"a line right before the second part's write", true, OtherWrite::At::SecondPartsWrite},
        {"a line while the first part closes", true, OtherWrite::At::FirstPartsClose},
        {"a cut right before the write", false, OtherWrite::At::Write},
        {"a cut while the first part closes", false, OtherWrite::At::FirstPartsClose},
    };
    return writes;
}

// Appends to the run's file at path, in folder, while the other program writes at its moment: the
// append fails, the file keeps what that program's write left, and every later append fails with
// nothing more written. Where the driver itself may lose a line written right before the write
// (lineMayTurnToZeros), zeros in its place, the run's bytes before it kept and the append after
// it, are taken for it.
inline void ExpectToldAndKept(const OtherWrite& other, const QString& folder, const QString& path,
                              bool lineMayTurnToZeros = false) {
    const QByteArray note = "checked by hand\n";
    const QByteArray run = RunPastACluster();
    // One part, or two: the first of a few MiB.
    const bool parts = other.at != OtherWrite::At::Write;
    QByteArray lines;
    for (int k = 0; lines.size() < (parts ? (4 << 20) + 100000 : 2000); ++k)
        lines += "2024-05-01 10:00:00," + QByteArray::number(k) + "\r\n";
    platform::files::AppendTarget target;
    ASSERT_TRUE(target.start(path));
    ASSERT_TRUE(Append(target, run));
    QByteArray left;
    const auto write = [&] { left = WriteAsAnother(path, other.line, note); };
    {
        std::unique_ptr<BeforeWrite> before;
        std::unique_ptr<AfterClose> closed;
        if (other.at == OtherWrite::At::FirstPartsClose) {
            closed = std::make_unique<AfterClose>(folder, 1, write);
        } else {
            before = std::make_unique<BeforeWrite>(folder, parts ? 2 : 1, write);
        }
        // Handed over in blocks, as the timed save hands them: a part goes out once a few MiB
        // are at hand.
        constexpr qsizetype Block = 1 << 16;
        platform::files::AppendingFile file(target);
        ASSERT_TRUE(file.open());
        bool written = true;
        for (qsizetype at = 0; written && at < lines.size(); at += Block)
            written = file.write(lines.constData() + at,
                                 static_cast<std::size_t>(std::min(Block, lines.size() - at)));
        EXPECT_FALSE(written && file.commit());
        ASSERT_TRUE(before ? before->called() : closed->called());
    }
    const QByteArray now = filechecks::Contents(path);
    const bool zeros = lineMayTurnToZeros && other.line && !now.contains(note);
    if (zeros) {
        left.chop(note.size());
        left += QByteArray(note.size(), '\0');
    }
    EXPECT_TRUE(now.startsWith(left)) << now.size() << " bytes, " << left.size() << " left";
    if (other.line && !zeros) {
        EXPECT_EQ(now.count(note), 1);
    }
    EXPECT_FALSE(Append(target, "5,6\r\n"));
    EXPECT_TRUE(filechecks::Contents(path) == now);
    target.end();
    EXPECT_EQ(filechecks::Entries(testenv::JournalFolder()), QStringList{});
}

// Another program's write between the two parts of an append's write that the system took in
// part: a line added as >> adds one, or the file's last bytes cut away, right after the first
// part, or right before the rest goes out, once the append has looked at the file again. The line
// added then is longer than the rest, as a line no longer than it lies wholly under it.
struct OtherWriteInAShortWrite {
    const char* what;
    bool line;  // or a cut
    bool beforeTheRest;
};

inline const std::vector<OtherWriteInAShortWrite>& OtherWritesInAShortWrite() {
    static const std::vector<OtherWriteInAShortWrite> writes = {
        {"a line right after the first part", true, false},
        {"a cut right after the first part", false, false},
        {"a line right before the rest", true, true},
        {"a cut right before the rest", false, true},
    };
    return writes;
}

// The system takes an append's write in two parts, and another program adds a line (>>) or cuts
// the file's last bytes in between: the rest is written only where the first part ended, never
// after that program's line or cut, where it would split a line of readings around it. The append
// fails as for another program's write, and every later append fails.
inline void ExpectAShortWriteSplitsNoLine(const OtherWriteInAShortWrite& other,
                                          const QString& folder, const QString& path) {
    const QByteArray run = RunPastACluster();
    QByteArray lines;
    for (int k = 0; k < 100; ++k)
        lines += "2024-05-01 10:00:" + QByteArray::number(k) + ",1.25\r\n";
    const QByteArray note = other.beforeTheRest ? QByteArray(lines.size(), 'n') + "\n"
                                                : QByteArray("checked by hand\n");
    platform::files::AppendTarget target;
    ASSERT_TRUE(target.start(path));
    ASSERT_TRUE(Append(target, run));
    qint64 partEnd = 0;
    QByteArray left;
    const auto write = [&] { left = WriteAsAnother(path, other.line, note); };
    {
        const CutWrite cut(folder, 1000, [&](int fd) {
            partEnd = ::lseek(fd, 0, SEEK_END);
            if (!other.beforeTheRest) write();
        });
        // The first part's write is the first counted, the rest's the second.
        std::unique_ptr<BeforeWrite> before;
        if (other.beforeTheRest) before = std::make_unique<BeforeWrite>(folder, 2, write);
        errno = 0;
        EXPECT_FALSE(Append(target, lines));
        EXPECT_EQ(errno, ESTALE);
        ASSERT_TRUE(cut.cut());
        ASSERT_TRUE(!before || before->called());
    }
    const QByteArray now = filechecks::Contents(path);
    const qint64 firstPart = partEnd - run.size();
    ASSERT_GT(firstPart, 0);
    if (other.beforeTheRest) {
        EXPECT_TRUE(now.mid(partEnd, lines.size() - firstPart) == lines.mid(firstPart))
            << "the rest is not where the first part ended";
    } else {
        EXPECT_TRUE(now == left) << now.size() << " bytes, " << left.size() << " left";
    }
    EXPECT_FALSE(Append(target, "5,6\r\n"));
    EXPECT_TRUE(filechecks::Contents(path) == now);
    target.end();
    EXPECT_EQ(filechecks::Entries(testenv::JournalFolder()), QStringList{});
}

}  // namespace saves
