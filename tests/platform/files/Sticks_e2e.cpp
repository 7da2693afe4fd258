// Saving onto real FAT and exFAT file systems mounted through FUSE, as onto a USB stick: no unnamed
// files, no modes, no links, names of either case taken for one. Every kind of save works, a save
// killed at any of its system calls or cut off by the stick pulled out leaves nothing that the next
// save or start keeps once the stick is back, appending fails once the stick is pulled or the file
// is no longer the run's, and an append cut off by a pull leaves no torn line once the stick is
// back.

#include "platform/files/AppendingFile.h"
#include "platform/files/FileOutput.h"
#include "tests/platform/files/Saves.h"
#include "tests/support/CutWrite.h"
#include "tests/support/FileChecks.h"
#include "tests/support/FuseMount.h"
#include "tests/support/KilledSaves.h"
#include "tests/support/SyncLog.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using filechecks::Contents;
using filechecks::Entries;
using filechecks::Write;
using platform::files::AppendingFile;
using platform::files::AppendTarget;
using platform::files::IsAppendTarget;
using platform::files::RemoveLeftovers;
using platform::files::ReplacingFile;
using Pull = FuseMount::Pull;
using saves::Append;
using saves::Replace;
using saves::SaveDatabase;

class Sticks : public testing::TestWithParam<FuseMount::Kind> {};

constexpr Pull kPulls[] = {Pull::DriverEnded, Pull::BareFolder, Pull::FolderGone,
                           Pull::LazyUnmount};

const char* What(Pull how) {
    switch (how) {
        case Pull::DriverEnded:
            return "its driver ended";
        case Pull::BareFolder:
            return "a bare mount point left";
        case Pull::FolderGone:
            return "the mount point removed";
        case Pull::LazyUnmount:
            return "unmounted lazily";
    }
    return "";
}

TEST_P(Sticks, EveryKindOfSaveMakesReplacesAndAppends) {
    FuseMount stick(GetParam());
    SKIP_WITHOUT_MOUNT(stick);
    const QString folder = stick.folder();
    for (const QByteArray& bytes : {QByteArray("first"), QByteArray(300000, 'x')}) {
        ASSERT_TRUE(Replace(folder + "/table.csv", bytes));
        EXPECT_EQ(Contents(folder + "/table.csv"), bytes);
    }
    ASSERT_TRUE(SaveDatabase(folder + "/run.db"));
    ASSERT_TRUE(SaveDatabase(folder + "/run.db"));
    EXPECT_TRUE(Contents(folder + "/run.db").startsWith("SQLite format 3"));
    AppendTarget timed;
    ASSERT_TRUE(timed.start(folder + "/timed.csv"));
    for (const QByteArray& line : {QByteArray("1,2\r\n"), QByteArray("3,4\r\n")})
        ASSERT_TRUE(Append(timed, line));
    EXPECT_EQ(Contents(folder + "/timed.csv"), "1,2\r\n3,4\r\n");
    EXPECT_EQ(Entries(folder), (QStringList{"run.db", "table.csv", "timed.csv"}));
    timed.end();
    EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
}

TEST_P(Sticks, ASaveKilledAtAnyCallLeavesNothingTheNextSaveOrStartKeeps) {
    FuseMount stick(GetParam());
    SKIP_WITHOUT_MOUNT(stick);
    const QString folder = stick.folder();
    const QByteArray bytes(100000, 'n');
    for (const bool database : {false, true}) {
        SCOPED_TRACE(database ? "database" : "file");
        const QString target = folder + (database ? "/run.db" : "/run.csv");
        ASSERT_TRUE(Replace(target, "the old file"));
        const auto save = [&] { return database ? SaveDatabase(target) : Replace(target, bytes); };
        int leftBehind = 0;
        const auto check = [&](int call) {
            SCOPED_TRACE(call);
            const QByteArray now = Contents(target);
            EXPECT_TRUE(now == "the old file" || now == bytes || now.startsWith("SQLite"));
            leftBehind += Entries(folder).size() - 1;
            ASSERT_TRUE(Replace(folder + "/other", "saved"));
            EXPECT_EQ(Entries(folder).size(), 2) << Entries(folder).join(' ').toStdString();
            RemoveLeftovers();
            EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
            ASSERT_TRUE(QFile::remove(folder + "/other"));
            // Not written over in place: fusefat 0.1a then loops for ever at the next rename over
            // the file whose clusters it cut away.
            ASSERT_TRUE(Replace(target, "the old file"));
        };
        // At every call in turn, until at least 50 kills.
        int kills = 0;
        for (int round = 0; round < 5 && kills < 50; ++round)
            kills += killedsaves::KillAtEveryCall(save, check);
        EXPECT_GE(kills, 50);
        EXPECT_GT(leftBehind, 0);
        ASSERT_TRUE(QFile::remove(target));
    }
}

TEST_P(Sticks, AFullStickFailsTheSaveAndKeepsTheOldFile) {
    FuseMount stick(GetParam());
    SKIP_WITHOUT_MOUNT(stick);
    const QString folder = stick.folder();
    Write(folder + "/table.csv", "the old file");
    // Fill the stick up to its last few blocks.
    {
        QFile filler(folder + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    EXPECT_FALSE(Replace(folder + "/table.csv", QByteArray(4 << 20, 'n')));
    EXPECT_EQ(Contents(folder + "/table.csv"), "the old file");
    EXPECT_EQ(Entries(folder), (QStringList{"filler", "table.csv"}));
    ASSERT_TRUE(QFile::remove(folder + "/filler"));
    EXPECT_TRUE(Replace(folder + "/table.csv", QByteArray(4 << 20, 'n')));
    EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
}

// A stick that runs full during a run: no append says it saved what the stick did not store. Near
// its end fusefat says it took writes that no longer fit, and stores part of them or other bytes.
TEST_P(Sticks, NoAppendOntoAFullStickSaysItSavedWhatTheStickDidNotStore) {
    FuseMount stick(GetParam());
    SKIP_WITHOUT_MOUNT(stick);
    const QString folder = stick.folder();
    AppendTarget timed;
    ASSERT_TRUE(timed.start(folder + "/timed.csv"));
    // Fill the stick up, then give back room for a few appends.
    {
        QFile filler(folder + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 16, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        ASSERT_TRUE(filler.resize(std::max<qint64>(filler.size() - 6000, 0)));
    }
    QByteArray saved;
    int appends = 0;
    for (; appends < 200; ++appends) {
        QByteArray lines;
        for (int k = 0; k < 40; ++k)
            lines += QByteArray::number(appends) + ",2024-05-01 10:00:00," + QByteArray::number(k) +
                     ".25\r\n";
        if (!Append(timed, lines)) break;
        saved += lines;
    }
    EXPECT_LT(appends, 200);
    timed.end();
    const QByteArray stored = Contents(folder + "/timed.csv");
    EXPECT_TRUE(stored.startsWith(saved)) << stored.size() << " bytes stored of " << saved.size();
}

// However the stick goes, the next append fails and makes no file anywhere; the stick, once back,
// holds every line appended before.
TEST_P(Sticks, AppendingFailsOnceTheStickIsPulledAndWritesNothingElsewhere) {
    for (const Pull how : kPulls) {
        SCOPED_TRACE(What(how));
        FuseMount stick(GetParam());
        SKIP_WITHOUT_MOUNT(stick);
        const QString path = stick.folder() + "/timed.csv";
        AppendTarget timed;
        ASSERT_TRUE(timed.start(path));
        ASSERT_TRUE(Append(timed, "1,2\r\n"));
        ASSERT_TRUE(Append(timed, "3,4\r\n"));
        stick.pull(how);
        EXPECT_FALSE(Append(timed, "5,6\r\n"));
        EXPECT_FALSE(Append(timed, "7,8\r\n"));
        if (how == Pull::FolderGone) {
            EXPECT_FALSE(QFileInfo::exists(stick.folder()));
        } else if (how != Pull::DriverEnded) {
            EXPECT_EQ(Entries(stick.folder()), QStringList{});
        }
        timed.end();
        stick.plugBack();
        EXPECT_EQ(Contents(path), "1,2\r\n3,4\r\n");
        EXPECT_EQ(Entries(stick.folder()), QStringList{"timed.csv"});
    }
}

// A save cut off between its temporary file and the rename by the stick pulled out: its file stays
// on the stick, and its entry with it, also through a start while the stick is out, until the
// next save into the folder or the next start after the stick is back removes it.
TEST_P(Sticks, ASaveCutOffByAPulledStickLeavesNothingOnceTheStickIsBack) {
    for (const Pull how : kPulls) {
        for (const bool byStart : {false, true}) {
            SCOPED_TRACE(testing::Message() << What(how) << (byStart ? ", a start" : ", a save"));
            FuseMount stick(GetParam());
            SKIP_WITHOUT_MOUNT(stick);
            const QString target = stick.folder() + "/run.csv";
            ASSERT_TRUE(Replace(target, "the old file"));
            {
                ReplacingFile file(target, byStart);
                ASSERT_TRUE(file.open());
                ASSERT_TRUE(file.write(QByteArray(100000, 'n').constData(), 100000));
                stick.pull(how);
                EXPECT_FALSE(file.commit());
            }
            if (how == Pull::BareFolder || how == Pull::LazyUnmount) {
                EXPECT_EQ(Entries(stick.folder()), QStringList{});
            }
            RemoveLeftovers();
            // Lazily unmounted, the stick still took the removal of the file.
            EXPECT_EQ(Entries(testenv::JournalFolder()).size(), how == Pull::LazyUnmount ? 0 : 1);
            stick.plugBack();
            QStringList left = {"run.csv"};
            if (byStart) {
                RemoveLeftovers();
            } else {
                ASSERT_TRUE(Replace(stick.folder() + "/other", "saved"));
                left.prepend("other");
            }
            EXPECT_EQ(Entries(stick.folder()), left);
            EXPECT_EQ(Contents(target), "the old file");
            EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
        }
    }
}

// Names as long as the stick takes, of characters of several bytes in UTF-8: the temporary name
// cut from them is whole characters, which exFAT requires.
// (fusefat takes names in ASCII only.)
TEST(StickNames, NamesOfManyBytesSaveOnExfatAsShortOnesDo) {
    FuseMount stick(FuseMount::Kind::Exfat);
    SKIP_WITHOUT_MOUNT(stick);
    const QString folder = stick.folder();
    QStringList names = {QString("温").repeated(66) + ".csv", QString("温").repeated(67) + ".csv",
                         QString("温").repeated(83) + ".csv", QString("😀").repeated(62) + ".db"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        for (int k = 0; k < 2; ++k) {
            EXPECT_TRUE(Replace(folder + "/" + name, QByteArray(1000, 'x')));
            EXPECT_TRUE(SaveDatabase(folder + "/" + name + ".db"));
        }
    }
    QStringList all;
    for (const QString& name : names)
        all << name << name + ".db";
    all.sort();
    EXPECT_EQ(Entries(folder), all);
    EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
}

// The stick ignores capitals: the file a run appends to is not written over by any spelling of
// its name or of its folder's, and other files are saved as ever.
TEST_P(Sticks, NoSpellingOfTheFileARunAppendsToIsWrittenOver) {
    FuseMount stick(GetParam());
    SKIP_WITHOUT_MOUNT(stick);
    const QString folder = stick.folder();
    ASSERT_TRUE(QDir(folder).mkdir("Runs"));
    AppendTarget timed;
    ASSERT_TRUE(timed.start(folder + "/Runs/TIMED2.CSV"));
    ASSERT_TRUE(Append(timed, "1,2\r\n"));
    for (const char* spelling : {"/Runs/TIMED2.CSV", "/Runs/timed2.csv", "/Runs/Timed2.Csv",
                                 "/RUNS/timed2.CSV", "/runs/TIMED2.csv"}) {
        SCOPED_TRACE(spelling);
        const QString path = folder + spelling;
        EXPECT_TRUE(IsAppendTarget(path));
        EXPECT_FALSE(Replace(path, "written over"));
        EXPECT_FALSE(SaveDatabase(path));
    }
    EXPECT_FALSE(IsAppendTarget(folder + "/Runs/timed3.csv"));
    EXPECT_TRUE(Replace(folder + "/runs/timed3.csv", "another"));
    ASSERT_TRUE(Append(timed, "3,4\r\n"));
    EXPECT_EQ(Contents(folder + "/Runs/TIMED2.CSV"), "1,2\r\n3,4\r\n");
    EXPECT_EQ(Entries(folder + "/Runs"), (QStringList{"TIMED2.CSV", "timed3.csv"}));
    timed.end();
    // Renamed over in other capitals, the file takes those; the system may still reach the old
    // file under the old spelling for a while.
    EXPECT_TRUE(Replace(folder + "/Runs/timed2.csv", "saved over"));
    EXPECT_EQ(Contents(folder + "/Runs/timed2.csv"), "saved over");
    EXPECT_EQ(Entries(folder + "/Runs").size(), 2);
}

// A stick pulled out in the middle of an append, after some sectors of it, ending in a torn line,
// reached the stick: the append fails, its take-back cannot reach the stick, and a start while it
// is out leaves the part there. Once the stick is back, the next save into its folder or the next
// start cuts away what the append left, also where the stick kept the file's new length but not
// its data (zeros), and leaves what the user put there since: the run's complete save copied
// over it, or the file mended by hand. (Taken away lazily, the stick still takes the rest of the
// append through the open file, but the append can no longer tell by its path that it is there:
// the whole append stays.)
TEST_P(Sticks, AnAppendCutOffByAPulledStickLeavesNoTornLineOnceTheStickIsBack) {
    const QByteArray before = "1,2\r\n3,4\r\n";
    QByteArray lines;
    for (int k = 0; k < 1000; ++k)
        lines += "5," + QByteArray::number(k) + "\r\n";
    const QByteArray saved = before + lines + "5,1000\r\n";
    enum class Then { AsLeft, Zeros, SavedOver, Mended };
    for (const Pull how : kPulls) {
        for (const Then then : {Then::AsLeft, Then::Zeros, Then::SavedOver, Then::Mended}) {
            const bool byStart = then == Then::AsLeft || then == Then::SavedOver;
            SCOPED_TRACE(testing::Message() << What(how) << ", then " << int(then)
                                            << (byStart ? ", a start" : ", a save"));
            FuseMount stick(GetParam());
            SKIP_WITHOUT_MOUNT(stick);
            const QString path = stick.folder() + "/timed.csv";
            AppendTarget timed;
            ASSERT_TRUE(timed.start(path));
            ASSERT_TRUE(Append(timed, before));
            {
                AppendingFile file(timed);
                ASSERT_TRUE(file.open());
                const CutWrite cut(stick.folder(), 4000, [&](int fd) {
                    ::fsync(fd);
                    stick.pull(how);
                });
                EXPECT_FALSE(file.write(lines.constData(), lines.size()) && file.commit());
                EXPECT_TRUE(cut.cut());
            }
            timed.end();
            RemoveLeftovers();
            EXPECT_EQ(Entries(testenv::JournalFolder()).size(), 1);
            stick.plugBack();
            // With its driver ended, fusefat may not have put the part's length on the stick, or
            // its length there may say more than the stick holds, which then takes no write in
            // place: what the user puts there is a new file.
            const QByteArray left = Contents(path);
            ASSERT_TRUE(left.startsWith(before));
            QByteArray expected = how == Pull::LazyUnmount ? before + lines : before;
            QByteArray written;
            switch (then) {
                case Then::AsLeft:
                    break;
                case Then::Zeros:
                    written = left + QByteArray(before.size() + lines.size() - left.size(), '\0');
                    break;
                case Then::SavedOver:
                    written = expected = saved;
                    break;
                case Then::Mended:
                    written = expected = left.left(left.lastIndexOf('\n') + 1) + "checked\r\n";
                    break;
            }
            if (then != Then::AsLeft) {
                ASSERT_TRUE(QFile::remove(path));
                Write(path, written);
            }
            QStringList entries = {"timed.csv"};
            if (byStart) {
                RemoveLeftovers();
            } else {
                ASSERT_TRUE(Replace(stick.folder() + "/other", "saved"));
                entries.prepend("other");
            }
            EXPECT_TRUE(Contents(path) == expected);
            EXPECT_EQ(Entries(stick.folder()), entries);
            EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
        }
    }
}

// A write into the file by another program between the run's appends fails the next append,
// whatever its place: in the middle at the same length too. Programs that only read the file
// leave the run appending.
TEST_P(Sticks, AWriteInPlaceByAnotherProgramFailsTheAppendAndReadersDoNot) {
    FuseMount stick(GetParam());
    SKIP_WITHOUT_MOUNT(stick);
    const QString path = stick.folder() + "/timed.csv";
    QByteArray lines;
    for (int k = 0; k < 1000; ++k)
        lines += "5," + QByteArray::number(k) + "\r\n";
    AppendTarget timed;
    ASSERT_TRUE(timed.start(path));
    ASSERT_TRUE(Append(timed, lines));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Contents(path), lines);
        QFile print(path);
        ASSERT_TRUE(print.open(QIODevice::Append));
        print.close();
        QFile sheet(path);
        ASSERT_TRUE(sheet.open(QIODevice::ReadWrite));
        sheet.close();
        ASSERT_TRUE(Append(timed, "6,1\r\n"));
        lines += "6,1\r\n";
    }
    QByteArray written = lines;
    written.replace(100, 8, "dd wrote");
    QFile other(path);
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    ASSERT_TRUE(other.seek(100));
    ASSERT_EQ(other.write("dd wrote"), 8);
    other.close();
    EXPECT_FALSE(Append(timed, "7,1\r\n"));
    EXPECT_FALSE(Append(timed, "7,2\r\n"));
    timed.end();
    stick.pull(Pull::LazyUnmount);
    stick.plugBack();
    EXPECT_EQ(Contents(path), written);
    EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
}

// Another program's line (>>) or cut in the moment of an append's own write on a stick, the
// driver asked the file's length right before it: the append goes to the file's end, after the
// line or after what the cut left, and fails, and the file keeps what that program left. fusefat
// writes an append into the file's last cluster as the append's descriptor read it when the
// append looked at the file: a line added since turns to zeros there, told all the same, and a
// cut is put back.
TEST_P(Sticks, AnotherProgramsLineOrCutInTheMomentOfTheWriteIsToldAndKept) {
    const bool fusefat = GetParam() == FuseMount::Kind::Vfat;
    for (const saves::OtherWrite& other : saves::OtherWrites()) {
        const bool rightBeforeTheWrite = other.at == saves::OtherWrite::At::Write;
        if (fusefat && rightBeforeTheWrite && !other.line) continue;
        SCOPED_TRACE(other.what);
        FuseMount stick(GetParam());
        SKIP_WITHOUT_MOUNT(stick);
        saves::ExpectToldAndKept(other, stick.folder(), stick.folder() + "/timed.csv",
                                 fusefat && rightBeforeTheWrite);
    }
}

// The driver asked the file's length before the rest of a write it took only in part. fusefat
// writes a line another program adds while the append's descriptor holds bytes fusefat has not
// recorded yet over the run's own bytes, whatever the append does then (told all the same).
TEST_P(Sticks, AShortWriteNeverSplitsALineAroundAnotherProgramsLineOrCut) {
    const bool fusefat = GetParam() == FuseMount::Kind::Vfat;
    for (const saves::OtherWriteInAShortWrite& other : saves::OtherWritesInAShortWrite()) {
        if (fusefat && other.line && other.beforeTheRest) continue;
        SCOPED_TRACE(other.what);
        FuseMount stick(GetParam());
        SKIP_WITHOUT_MOUNT(stick);
        saves::ExpectAShortWriteSplitsNoLine(other, stick.folder(), stick.folder() + "/timed.csv");
    }
}

// A program that follows the file (tail -f) reads on through a descriptor it opened before the
// run's last append: while the next append makes its lines, or in the moment right after the
// driver told that append the file's length. fusefat answers that descriptor only as far as the
// file reached when it was opened, and the system takes the short answer for the file's end: the
// next append still goes on after the last one, and the stick holds every append once, in order.
TEST_P(Sticks, AFollowerThatOpenedTheFileBeforeAnAppendLeavesTheNextOneAfterIt) {
    for (const bool asTheLengthIsTold : {false, true}) {
        SCOPED_TRACE(asTheLengthIsTold ? "as the length is told" : "while the lines are made");
        FuseMount stick(GetParam());
        SKIP_WITHOUT_MOUNT(stick);
        const QString path = stick.folder() + "/timed.csv";
        const QByteArray native = QFile::encodeName(path);
        // A few pages each, so that the look at the run's last bytes never reads the page where
        // the append before the last ended.
        const auto linesOf = [](int append) {
            QByteArray lines;
            for (int k = 0; k < 400; ++k)
                lines += "2024-05-01 10:00:00," + QByteArray::number(append) + ',' +
                         QByteArray::number(k) + "\r\n";
            return lines;
        };
        AppendTarget timed;
        ASSERT_TRUE(timed.start(path));
        QByteArray lines = linesOf(0);
        ASSERT_TRUE(Append(timed, lines));
        for (int append = 1; append < 4; ++append) {
            const off_t followed = lines.size();
            const int follower = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(follower, 0);
            ASSERT_TRUE(Append(timed, linesOf(append)));
            lines += linesOf(append);
            const auto follow = [&] {
                char buffer[4096];
                ::pread(follower, buffer, sizeof buffer, followed - 100);
            };
            AppendingFile file(timed);
            ASSERT_TRUE(file.open());
            std::unique_ptr<AfterLengthAsked> told;
            if (asTheLengthIsTold) {
                told = std::make_unique<AfterLengthAsked>(stick.folder(), 1, follow);
            } else {
                follow();
            }
            const QByteArray next = linesOf(append + 10);
            EXPECT_TRUE(file.write(next.constData(), next.size()) && file.commit());
            EXPECT_TRUE(!told || told->called());
            ::close(follower);
            lines += next;
            ASSERT_TRUE(Contents(path) == lines);
        }
        timed.end();
        stick.pull(Pull::LazyUnmount);
        stick.plugBack();
        EXPECT_TRUE(Contents(path) == lines);
        EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
    }
}

// A stick that acknowledged an append's write and its sync while it kept other bytes at the end:
// the append fails on every driver, also where the system keeps the pages the write left and
// would answer from them (exfat-fuse, ntfs-3g). Zeros where the stick kept nothing of the last
// piece are taken back; other bytes are left as the stick holds them, and every later append
// fails.
TEST(StickStorage, AStickThatKeptOtherBytesFailsTheAppendOnEveryDriver) {
    // Lines of 32 bytes, the append ending the file at a page's end: the page holding its last
    // piece was written whole, which the system then keeps.
    const auto line = [](int k) {
        return QByteArray::number(k).rightJustified(4, '0') + ",2024-05-01 10:00:00,1.250\r\n";
    };
    const QByteArray run = line(0);
    QByteArray lines;
    for (int k = 1; k < 256; ++k)
        lines += line(k);
    ASSERT_EQ(run.size() + lines.size(), 8192);
    const QByteArray lastPiece = lines.right(512);
    const struct {
        const char* what;
        QByteArray kept;  // in place of the last piece
        bool takenBack;
    } cases[] = {
        {"zeros for its last piece", QByteArray(512, '\0'), true},
        {"zeros for its last 40 bytes", lastPiece.left(472) + QByteArray(40, '\0'), false},
        {"other bytes in its last piece", QByteArray(512, 'x'), false},
    };
    for (const FuseMount::Kind kind :
         {FuseMount::Kind::Vfat, FuseMount::Kind::Exfat, FuseMount::Kind::Ntfs}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << FuseMount::Name(kind) << ", " << c.what);
            FuseMount stick(kind);
            SKIP_WITHOUT_MOUNT(stick);
            const QString path = stick.folder() + "/timed.csv";
            AppendTarget timed;
            ASSERT_TRUE(timed.start(path));
            ASSERT_TRUE(Append(timed, run));
            {
                const AfterSync kept(stick.folder(), [&](int) {
                    EXPECT_TRUE(stick.storeOtherwise(lastPiece, c.kept));
                });
                errno = 0;
                EXPECT_FALSE(Append(timed, lines));
                EXPECT_EQ(errno, EIO);
                ASSERT_TRUE(kept.synced());
            }
            const QByteArray left = c.takenBack ? run : run + lines.chopped(512) + c.kept;
            EXPECT_EQ(Append(timed, "5,6\r\n"), c.takenBack);
            timed.end();
            stick.pull(Pull::LazyUnmount);
            stick.plugBack();
            EXPECT_TRUE(Contents(path) == (c.takenBack ? left + "5,6\r\n" : left));
            EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
        }
    }
}

// Another program renames its file onto the run's in other capitals: fusefat then opens the other
// file by the run's spelling, under the held inode number. Nothing of the other file is cut or
// written, as the stick holds it once put back. (exfat-fuse ends at such a rename onto a file
// held open, as if the stick were pulled out.)
TEST(StickNames, AFileRenamedOntoTheRunsInOtherCapitalsIsNeitherAppendedToNorCut) {
    FuseMount stick(FuseMount::Kind::Vfat);
    SKIP_WITHOUT_MOUNT(stick);
    const QString folder = stick.folder();
    AppendTarget timed;
    ASSERT_TRUE(timed.start(folder + "/timed.csv"));
    ASSERT_TRUE(Append(timed, "1,2\r\n"));
    QByteArray other;
    for (int k = 0; k < 8000; ++k)
        other += QByteArray::number(k).rightJustified(10, '0') + "\r\n";
    ASSERT_EQ(other.size(), 96000);
    Write(folder + "/OTHER.CSV", other);
    ASSERT_EQ(std::rename(QFile::encodeName(folder + "/OTHER.CSV").constData(),
                          QFile::encodeName(folder + "/TIMED.CSV").constData()),
              0);
    for (const QByteArray& line : {QByteArray("3,4\r\n"), QByteArray("5,6\r\n")})
        EXPECT_FALSE(Append(timed, line));
    timed.end();
    stick.pull(Pull::LazyUnmount);
    stick.plugBack();
    EXPECT_EQ(Entries(folder), QStringList{"TIMED.CSV"});
    EXPECT_EQ(Contents(folder + "/TIMED.CSV"), other);
    EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
}

// On a stick that ignores capitals too, a name is held only while it names the file held: once
// that is deleted, or deleted and made anew by another program in other capitals, every save to
// any spelling of it works, and the run's appends fail.
TEST_P(Sticks, ANameIsHeldOnlyWhileItNamesTheFileHeld) {
    const struct {
        const char* what;
        const char* madeAnew;  // by another program, or nothing
    } cases[] = {{"deleted", nullptr}, {"deleted and made anew", "timed2.csv"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FuseMount stick(GetParam());
        SKIP_WITHOUT_MOUNT(stick);
        const QString folder = stick.folder();
        AppendTarget timed;
        ASSERT_TRUE(timed.start(folder + "/TIMED2.CSV"));
        ASSERT_TRUE(Append(timed, "1,2\r\n"));
        ASSERT_TRUE(QFile::remove(folder + "/TIMED2.CSV"));
        if (c.madeAnew) Write(folder + "/" + c.madeAnew, "another program's\r\n");
        for (const char* spelling : {"/TIMED2.CSV", "/timed2.csv", "/Timed2.Csv"}) {
            SCOPED_TRACE(spelling);
            EXPECT_FALSE(IsAppendTarget(folder + spelling));
            EXPECT_TRUE(Replace(folder + spelling, spelling));
            EXPECT_TRUE(SaveDatabase(folder + spelling));
        }
        EXPECT_FALSE(Append(timed, "3,4\r\n"));
        // Until the run lets it go, the driver keeps the deleted file under a hidden name.
        timed.end();
        EXPECT_EQ(Entries(folder).size(), 1) << Entries(folder).join('|').toStdString();
        EXPECT_TRUE(Contents(folder + "/timed2.csv").startsWith("SQLite format 3"));
    }
}

INSTANTIATE_TEST_SUITE_P(OnEach, Sticks, testing::ValuesIn(kStickKinds), [](const auto& info) {
    return info.param == FuseMount::Kind::Vfat ? "vfat" : "exFAT";
});

}  // namespace
