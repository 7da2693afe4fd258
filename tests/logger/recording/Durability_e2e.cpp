// What makes a save last: every writer replaces its file synced, in a way a power cut cannot
// undo, writes through a link to its target and keeps the file's mode; the temporary files of
// saves that never finished go with the next save into their folder; a timed append adds whole
// lines only, and never after a line it did not write.

#include "platform/files/FileOutput.h"
#include "tests/logger/recording/Writers.h"
#include "tests/support/FileChecks.h"
#include "tests/support/FuseMount.h"
#include "tests/support/KilledSaves.h"
#include "tests/support/OpenHooks.h"
#include "tests/support/SyncLog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using filechecks::Contents;
using filechecks::Entries;
using filechecks::Mode;
using filechecks::Write;
using platform::ui::Answer;
using writers::WriterTest;

TEST_F(WriterTest, EveryWriterReplacesItsFileDurablyThroughALinkAndKeepsItsMode) {
    for (const writers::Writer& writer : writers::Writers()) {
        SCOPED_TRACE(writer.file);
        const QString folder = testenv::TempFolder() + "/saves/" + writer.file;
        const QString file = folder + "/real/" + writer.file;
        const QString link = folder + "/" + writer.file;
        ASSERT_TRUE(QDir().mkpath(folder + "/real"));
        Write(file, "the old file");
        ASSERT_TRUE(QFile::setPermissions(
            file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        ASSERT_TRUE(QFile::link(file, link));
        writer.prepare(*this, writer.sizes.empty() ? 0 : writer.sizes.front());
        const SyncLog log;
        EXPECT_TRUE(Saved(*this, writer, link));
        EXPECT_TRUE(log.DurablyReplaced(file));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_NE(Contents(file), "the old file");
        EXPECT_EQ(Mode(file), 0640u);
        EXPECT_EQ(Entries(folder + "/real"), QStringList{writer.file});
    }
}

// On every kind of file system a user saves to (USB sticks, network shares): a save takes away
// what killed saves left, leaves nothing of its own beside its file (no database journal either),
// and takes none of the user's files, however alike their names.
TEST_F(WriterTest, EveryWriterSavesOnEveryFileSystemAndRemovesOnlyWhatKilledSavesLeft) {
    for (const FileSystemKind& fs : FileSystemKinds()) {
        for (const writers::Writer& writer : writers::Writers()) {
            SCOPED_TRACE(testing::Message() << writer.file << " on " << fs.what);
            const QString folder = testenv::TempFolder() + "/" + fs.what + "/" + writer.file;
            ASSERT_TRUE(QDir().mkpath(folder));
            killedsaves::LeaveKilledSave(folder + "/run.db", QByteArray(100000, 'x'));
            killedsaves::LeaveKilledSave(folder + "/old.csv", "a torn save");
            Write(folder + "/results.backup.talvo-save", "the user's");
            Write(folder + "/run.db.Ab12Cd.talvo-save", "the user's");
            OpenHooks hooks;
            hooks.model(fs);
            writer.prepare(*this, writer.sizes.empty() ? 0 : writer.sizes.back());
            const std::size_t before = hooks.made().size();
            EXPECT_TRUE(Saved(*this, writer, folder + "/" + writer.file));
            // Saved again, over the first.
            EXPECT_TRUE(Saved(*this, writer, folder + "/" + writer.file));
            QStringList expected = {writer.file, "results.backup.talvo-save",
                                    "run.db.Ab12Cd.talvo-save"};
            expected.sort();
            EXPECT_EQ(Entries(folder), expected);
            const std::vector<std::string> made = hooks.made();
            for (std::size_t k = before; k < made.size(); ++k)
                EXPECT_FALSE(made[k].ends_with("-journal")) << made[k];
        }
    }
}

// A picture is saved under the name as typed, which may look like one of ours.
TEST_F(WriterTest, AFileSavedUnderANameLikeOursStays) {
    const QString folder = testenv::TempFolder() + "/pictures";
    ASSERT_TRUE(QDir().mkpath(folder));
    Ring(true, 10);
    SaveGraph(folder + "/trend.bmp.aBcDeF.talvo-save");
    SaveJob(SaveScanCsv, folder + "/scan.csv");
    EXPECT_EQ(Entries(folder), (QStringList{"scan.csv", "trend.bmp.aBcDeF.talvo-save"}));
}

// A torn line the run did not write (another program's) makes the file no longer the run's: the
// append fails, and leaves it as it is.
TEST_F(WriterTest, ATimedAppendSyncsWhatItAddedAndNeverGoesOnAfterATornLineNotTheRuns) {
    const QString path = testenv::TempFolder() + "/timed.csv";
    Datalog(6, StopCount, 3000, FuncDCV);  // 50 readings a second
    DataLogSave.TimerSave = FlagTrue;
    SaveTimerMinutes = 0;
    SaveTimerMs = 2000;
    ChooseTimedFile(path, 2);
    Click("Start");
    for (int i = 0; i < 20; ++i)
        Tick();
    window->TimerSaveTimer_Timer();
    const QByteArray whole = Contents(path);
    ASSERT_TRUE(whole.endsWith("\r\n"));

    for (int i = 0; i < 20; ++i)
        Tick();
    const SyncLog log;
    window->TimerSaveTimer_Timer();
    EXPECT_TRUE(log.Synced(path));
    const QByteArray after = Contents(path);
    ASSERT_TRUE(after.startsWith(whole));
    const QList<QByteArray> added = after.mid(whole.size()).split('\n');
    ASSERT_GT(added.size(), 2);
    EXPECT_TRUE(added.back().isEmpty());
    for (qsizetype k = 0; k + 1 < added.size(); ++k)
        EXPECT_TRUE(added[k].startsWith("Item101,") && added[k].count("Item") == 1)
            << added[k].toStdString();
    EXPECT_EQ(added.size() - 1, SavedSampleCount - whole.count('\n'));

    const QByteArray torn = after + "Item101,2024-05-06 07:0";
    Write(path, torn);
    for (int i = 0; i < 20; ++i)
        Tick();
    testenv::Ui().expectBox("Timer save failed,please save data by manual!");
    window->TimerSaveTimer_Timer();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_FALSE(window->TimerSaveTimer->isActive());
    EXPECT_EQ(Contents(path), torn);
}

// Onto a USB stick (FAT or exFAT through FUSE): every writer makes and replaces its file with
// nothing beside it, and timed saving appends every reading of a run.
TEST_F(WriterTest, EveryWriterAndTimedSavingWorkOnAStick) {
    for (const FuseMount::Kind kind : kStickKinds) {
        SCOPED_TRACE(FuseMount::Name(kind));
        FuseMount stick(kind);
        SKIP_WITHOUT_MOUNT(stick);
        QStringList files;
        for (const writers::Writer& writer : writers::Writers()) {
            SCOPED_TRACE(writer.file);
            const QString path = stick.folder() + "/" + writer.file;
            for (int k = 0; k < 2; ++k) {
                writer.prepare(*this, writer.sizes.empty() ? 0 : writer.sizes.back());
                EXPECT_TRUE(Saved(*this, writer, path));
            }
            if (!writer.sizes.empty()) {
                EXPECT_GT(QFileInfo(path).size(), 0);
            }
            files << writer.file;
        }
        files.sort();
        EXPECT_EQ(Entries(stick.folder()), files);

        const QString timed = stick.folder() + "/run timed.csv";
        testenv::Ui().allowBox("Data have been saved!");
        Datalog(6, StopCount, 300, FuncDCV);  // 50 readings a second
        DataLogSave.TimerSave = FlagTrue;
        SaveTimerMinutes = 0;
        SaveTimerMs = 2000;
        ChooseTimedFile(timed, 2);
        Click("Start");
        // The poll and the save timer tick while the run lasts.
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 20 && window->USBReadTime->isActive(); ++k)
                Tick();
            if (window->TimerSaveTimer->isActive()) window->TimerSaveTimer_Timer();
        }
        const QByteArray written = Contents(timed);
        EXPECT_GT(SavedSampleCount, 0);
        EXPECT_EQ(written.count("\r\n"), SavedSampleCount);
    }
}

}  // namespace
