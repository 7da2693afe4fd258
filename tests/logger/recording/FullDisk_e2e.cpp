// Saving onto a disk that runs full: every writer, a full save at the end of a run, a timed append
// and a project save each leave the file saved before as it was, and a message says that the save
// failed.

#include "logger/core/DataDefine.h"
#include "tests/logger/recording/Writers.h"
#include "tests/logger/support/RunFixtures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/FullDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

namespace {

using filechecks::Contents;
using filechecks::Entries;
using filechecks::Write;
using platform::ui::Answer;

class FullDiskE2e : public runfixtures::RunWindowTest {
protected:
    // Nothing but the one file is left in the disk's folder: no temporary file stays behind.
    static void ExpectOnly(const FullDisk& disk, const QString& name) {
        EXPECT_EQ(Entries(disk.folder()), QStringList{name});
    }
};

using FullDiskWriters = writers::WriterTest;

// Small files as well as large ones: a failed write is seen before the new file takes the old
// one's place, however little of it a buffer would have held back.
TEST_F(FullDiskWriters, EveryWriterReportsTheFailureAndKeepsTheOldFile) {
    FullDisk disk;
    for (const writers::Writer& writer : writers::Writers()) {
        for (int size : writer.sizes) {
            SCOPED_TRACE(std::string(writer.file) + " of " + std::to_string(size));
            const QString path = disk.folder() + "/" + writer.file;
            Write(path, "the old file");
            writer.prepare(*this, size);
            disk.fill();
            EXPECT_FALSE(Saved(*this, writer, path));
            disk.free();
            EXPECT_EQ(Contents(path), "the old file");
            EXPECT_EQ(Entries(disk.folder()), QStringList{writer.file});
            QFile::remove(path);
        }
    }
}

TEST_F(FullDiskE2e, AFullSaveAtTheEndOfARunKeepsTheOldFile) {
    FullDisk disk;
    const QString path = disk.folder() + "/run.csv";
    Write(path, "the last good save\r\n");
    Datalog(5, StopCount, 4000, FuncDCV);
    Click("Start");
    disk.fill();
    testenv::Ui().expectBox("Save data? ", Answer::Yes);
    testenv::Ui().expectFile(path, 2);
    testenv::Ui().expectBox("Write over the existed file? ", Answer::Yes);
    ExpectProgressJob();
    testenv::Ui().expectBox("Save data unsuccessfully!");
    EXPECT_LT(TickWhileRunning(5000), 5000);
    disk.free();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(Contents(path), "the last good save\r\n");
    ExpectOnly(disk, "run.csv");
    EXPECT_EQ(SampleRingCount, 4000);
}

TEST_F(FullDiskE2e, ATimedAppendOntoAFullDiskKeepsWhatWasSavedAndStopsTimedSaving) {
    FullDisk disk;
    const QString path = disk.folder() + "/timed.csv";
    Datalog(6, StopCount, 3000, FuncDCV);  // 50 readings a second
    DataLogSave.TimerSave = FlagTrue;
    SaveTimerMinutes = 0;
    SaveTimerMs = 2000;
    ChooseTimedFile(path, 2);
    Click("Start");
    ASSERT_TRUE(window->TimerSaveTimer->isActive());
    for (int i = 0; i < 20; ++i)
        Tick();
    window->TimerSaveTimer_Timer();
    const QByteArray saved = Contents(path);
    ASSERT_FALSE(saved.isEmpty());

    for (int i = 0; i < 20; ++i)
        Tick();
    disk.fill();
    testenv::Ui().expectBox("Timer save failed,please save data by manual!");
    window->TimerSaveTimer_Timer();
    disk.free();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_FALSE(window->TimerSaveTimer->isActive());
    EXPECT_EQ(Contents(path), saved);
    ExpectOnly(disk, "timed.csv");
}

TEST_F(FullDiskE2e, AProjectSavedOntoAFullDiskKeepsTheOldFile) {
    FullDisk disk;
    ProjectOpen = FlagTrue;
    ProjectPath = disk.folder() + "/run.mpj";
    DataLogConfig.RateIndex = 3;
    testenv::Ui().expectBox("Save successfully! ");
    window->mnuFileSave_Click();
    const QByteArray old = Contents(ProjectPath);
    ASSERT_EQ(old.size(), 20601);

    DataLogConfig.RateIndex = 7;
    disk.fill();
    testenv::Ui().expectBox("Save file unsuccessfully!");
    window->mnuFileSave_Click();
    disk.free();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(Contents(ProjectPath), old);
    ExpectOnly(disk, "run.mpj");
}

}  // namespace
