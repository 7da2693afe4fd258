// What a run's record lets a sweep cut of the file it appends to: only what an append that never
// finished left of itself.

#include "platform/files/RunRecord.h"
#include "platform/files/Digest.h"
#include "platform/files/FileOutput.h"
#include "platform/files/SaveJournal.h"
#include "tests/platform/files/Saves.h"
#include "tests/support/CutWrite.h"
#include "tests/support/FileChecks.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <string>
#include <vector>

namespace {

using filechecks::Contents;
using filechecks::Entries;
using filechecks::Write;
using platform::files::DigestOf;
using platform::files::JournalEntry;
using platform::files::RemoveLeftovers;
using platform::files::UnfinishedAppend;
using saves::Replace;

// Leaves in the journal what a run killed in the middle of appending append after its bytes
// before leaves there: its record, saying that append was under way.
void RecordUnfinished(const QString& path, const QByteArray& before, const QByteArray& append) {
    UnfinishedAppend unfinished;
    unfinished.committed = before.size();
    unfinished.committedDigest = DigestOf(before.constData(), before.size());
    unfinished.add(append.constData(), append.size());
    JournalEntry record;
    ASSERT_TRUE(record.addRun(QFile::encodeName(path).toStdString()));
    ASSERT_TRUE(record.markAppend(unfinished));
    record.abandon();
}

// What stands at the name of a file whose run was killed in the middle of an append, at the next
// start or the next save into its folder. Only what the append itself left after the run's bytes
// is cut: its pieces as written, up to a sector's end, and zeros where a stick kept the length
// but not the data. The whole append, a save the user made or mended, another file, or the run's
// own bytes changed, stays byte for byte, and so does what cannot be told the append's: part of a
// sector. Either way the record goes.
TEST(Leftovers, ASweepCutsOnlyWhatARunsUnfinishedAppendLeft) {
    const QString folder = testenv::TempFolder();
    const QString path = folder + "/timed.csv";
    QByteArray before;
    for (int k = 0; k < 37; ++k)
        before += "2024-05-01 10:00:0" + QByteArray::number(k % 10) + ",1.5\r\n";
    QByteArray append;
    for (int k = 0; k < 400; ++k)
        append += "2024-05-01 10:01:00," + QByteArray::number(k) + ".25\r\n";
    const qsizetype run = before.size();
    ASSERT_NE(run % 512, 0);
    // The append up to the end of the n-th sector of the file it reaches into.
    const auto sectors = [&](qsizetype n) { return append.left((run / 512 + n) * 512 - run); };
    const QByteArray zeros(append.size(), '\0');
    const QByteArray torn = sectors(3);
    const QByteArray whole = torn.left(torn.lastIndexOf('\n') + 1);
    QByteArray otherByte = torn;
    otherByte[torn.size() - 700] = '9';
    QByteArray otherRun = before;
    otherRun[10] = '3';
    const struct {
        const char* what;
        QByteArray atTheName;
        bool cut;
    } cases[] = {
        {"its first sectors", before + torn, true},
        {"all but its last sector", before + sectors(append.size() / 512), true},
        {"nothing of it", before, true},
        {"zeros for all of it", before + zeros, true},
        {"its first sectors, then zeros", before + torn + zeros.mid(torn.size()), true},
        {"zeros, then its later sectors",
         before + zeros.left(torn.size()) + append.mid(torn.size(), 1024), true},
        {"the whole append", before + append, false},
        {"a complete save of the run", before + append + "2024-05-01 10:02:00,7.5\r\n", false},
        {"its torn line dropped and a note added", before + whole + "checked\r\n", false},
        {"its torn line dropped", before + whole, false},
        {"its first sectors, a byte of them other", before + otherByte, false},
        {"its first sectors after the run's bytes changed", otherRun + torn, false},
        {"part of a sector", before + torn.left(torn.size() - 100), false},
        {"zeros past its end", before + torn + QByteArray(append.size(), '\0'), false},
        {"shorter than the run's bytes", before.left(20), false},
    };
    bool byStart = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(path, c.atTheName);
        RecordUnfinished(path, before, append);
        byStart = !byStart;
        if (byStart) {
            RemoveLeftovers();
        } else {
            ASSERT_TRUE(Replace(folder + "/other", "saved"));
        }
        EXPECT_EQ(Contents(path), c.cut ? before : c.atTheName);
        EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
    }
}

// Reading the run back takes the sweep a while (half a second for 10 MB on a stick): a line
// another program adds meanwhile, after the sweep found the file's length, is never cut away with
// what the append left. The file stays as that program made it, and the sweep tells of it.
TEST(Leftovers, ASweepNeverCutsALineAddedWhileItReadsTheRunBack) {
    const QString folder = testenv::TempFolder() + "/disk";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/timed.csv";
    QByteArray before;
    for (int k = 0; k < 37; ++k)
        before += "2024-05-01 10:00:0" + QByteArray::number(k % 10) + ",1.5\r\n";
    QByteArray append;
    for (int k = 0; k < 400; ++k)
        append += "2024-05-01 10:01:00," + QByteArray::number(k) + ".25\r\n";
    const QByteArray torn = append.left(2048 - before.size());
    const QByteArray note = "checked by hand\n";
    Write(path, before + torn);
    RecordUnfinished(path, before, append);
    std::vector<std::string> told;
    {
        const AfterLengthAsked asked(folder, 1, [&] { filechecks::AppendAsShell(path, note); });
        told = RemoveLeftovers();
        ASSERT_TRUE(asked.called());
    }
    EXPECT_EQ(Contents(path), before + torn + note);
    EXPECT_EQ(told, std::vector<std::string>{QFile::encodeName(path).toStdString()});
    EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
}

}  // namespace
