// The File menu's project commands: New, Open, Save and Save As.

#include "logger/app/frmMain.h"
#include "logger/core/DataDefine.h"
#include "logger/core/ProjectFile.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/ui/FolderList.h"
#include "logger/ui/ProjectFrm.h"
#include "logger/ui/RecentProjects.h"
#include "tests/logger/ui/WizardScript.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTimer>

#include <memory>

#include <sys/stat.h>

namespace {

using platform::ui::Answer;

// Tests the File menu's New, Open, Save and Save As commands against a main window whose scripted
// UI answers each box and file dialog in the order the test queues them. The fixture starts every
// test with a freshly created main.mpj in a temporary folder and a device model that supports
// scanning. The tests check what stays unchanged when a command is refused or cancelled: the
// project path, type, edit flag, window title and the bytes on disk. They also check what a
// successful Open or Save changes. Bytes returns an empty array when the file cannot be opened, so
// a comparison against a missing file fails instead of throwing.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FileCommandsTest : public testing::Test {
protected:
    // The order matters: the global state is reset and given its defaults before the window is
    // built, and the recent list is forgotten so Open's head-of-list checks see only this test's
    // files. The wizard is scripted before the New click so that it finishes on main.mpj.
    void SetUp() override {
        ResetGlobalState();
        InitGlobalDefaults();
        LanguageIndex = 1;
        DeviceModel = 3;
        ForgetRecentProjectsRead();
        window = std::make_unique<frmMain>();
        folder = testenv::TempFolder();
        wizardscript::ExpectWizardNewProject(folder, "main");
        window->mnuFileNew_Click();
        ASSERT_EQ(ProjectPath, folder + "/main.mpj");
    }
    void TearDown() override { window.reset(); }

    std::unique_ptr<frmMain> window;
    QString folder;
};

// The separators in the menu show up as empty names between the command groups.
TEST_F(FileCommandsTest, TheFileMenuHoldsTheProjectAndDataCommandsAndExit) {
    const auto* file = window->findChild<QMenu*>("mnuFile");
    ASSERT_NE(file, nullptr);
    QStringList names;
    for (const QAction* item : file->actions())
        names << item->objectName();
    // Separators have no name.
    EXPECT_EQ(names, (QStringList{"mnuFileNew", "mnuFileOpen", "", "mnuFileSave", "mnuFileSaveAs",
                                  "mnuDataSaveAs", "", "mnuFileExit"}));
    EXPECT_EQ(window->windowTitle(), "Kestrelview - " + folder + "/main.mpj");
}

TEST_F(FileCommandsTest, NewAndOpenRefuseWhileARunIsActiveAndOfferToSaveAnEditedProject) {
    // Starting the read timer is enough to make both New and Open count a run as active, and each
    // one answers with the same box.
    window->USBReadTime->start();
    testenv::Ui().expectBox("Item is running! ");
    window->mnuFileNew_Click();
    testenv::Ui().expectBox("Item is running! ");
    window->mnuFileOpen_Click();
    window->USBReadTime->stop();
    EXPECT_EQ(testenv::Ui().boxes().back().title, "warning!");

    // Yes writes the project, then the open dialog is cancelled: nothing else changes.
    DataLogConfig.RateIndex = 6;
    // Marking the project as edited makes Open ask about saving first, and the Yes answer writes
    // the changed rate to the file before the cancelled dialog ends the command.
    ProjectModified = FlagTrue;
    testenv::Ui().expectBox("Present project has been edited,save? ", Answer::Yes);
    testenv::Ui().expectBox("Project have been saved! ");
    testenv::Ui().expectFile("");
    window->mnuFileOpen_Click();
    EXPECT_EQ(ProjectModified, FlagFalse);
    ProjectFileRecord record;
    ASSERT_TRUE(DecodeProjectFile(Bytes(ProjectPath), record));
    EXPECT_EQ(record.DataLog.RateIndex, 6);

    // A project that cannot be written stays open with its edits: the command ends there.
    ProjectModified = FlagTrue;
    // The missing folder makes the save fail, so New has to stop after the failure box while the
    // edit flag is still set.
    ProjectPath = folder + "/missing/main.mpj";
    testenv::Ui().expectBox("Present project has been edited,save? ", Answer::Yes);
    testenv::Ui().expectBox("Save file unsuccessfully!");
    window->mnuFileNew_Click();
    EXPECT_EQ(ProjectModified, FlagTrue);
    // A count of zero proves that every queued box was actually shown.
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

TEST_F(FileCommandsTest, ARefusedFileLeavesTheOpenProjectAsItWas) {
    const QString bad = folder + "/bad.mpj";
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a project");
    file.close();
    ProjectModified = FlagTrue;
    // Answering No skips the save, so the refused file has to leave the path, the edit flag and
    // the open state exactly as they were.
    testenv::Ui().expectBox("Present project has been edited,save? ", Answer::No);
    testenv::Ui().expectFile(bad);
    testenv::Ui().expectBox("The file is invalid! ");
    window->mnuFileOpen_Click();
    EXPECT_EQ(ProjectPath, folder + "/main.mpj");
    EXPECT_EQ(ProjectModified, FlagTrue);
    EXPECT_EQ(ProjectOpen, FlagTrue);

    // A scan project on a meter without scanning neither takes the path nor the type.
    InitGlobalDefaults();
    ProjectType = ProjectModeScan;
    ASSERT_TRUE(SaveProjectFile(folder + "/scan.mpj"));
    ProjectType = ProjectModeDatalog;
    ProjectOpen = FlagTrue;
    ProjectPath = folder + "/main.mpj";
    ProjectModified = FlagFalse;
    // A device model of 1 is the meter without scanning, so the scan project is refused after it
    // has been read.
    DeviceModel = 1;
    testenv::Ui().expectFile(folder + "/scan.mpj");
    testenv::Ui().expectBox("This DMM type can not support scan!");
    window->mnuFileOpen_Click();
    EXPECT_EQ(ProjectPath, folder + "/main.mpj");
    EXPECT_EQ(ProjectType, ProjectModeDatalog);
    EXPECT_EQ(ProjectOpen, FlagTrue);
    EXPECT_EQ(window->windowTitle(), "Kestrelview - " + folder + "/main.mpj");
}

TEST_F(FileCommandsTest, WhatIsNoRegularFileIsRefusedWithoutWaitingForIt) {
    const QString pipe = folder + "/pipe.mpj";
    // A FIFO, the zero device and a directory are all refused with the same box, and a FIFO that
    // was read before the check would block the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {pipe, QString("/dev/zero"), folder}) {
        testenv::Ui().expectFile(path);
        testenv::Ui().expectBox("The file is invalid! ");
        window->mnuFileOpen_Click();
        EXPECT_EQ(ProjectPath, folder + "/main.mpj") << path.toStdString();
    }
}

// A file the wizard refuses leaves the open project as File > Open does, its title and Save
// included, and so does a new project it refuses: the title never names the refused name.
TEST_F(FileCommandsTest, AFileTheWizardRefusesLeavesTheOpenProjectAsItWas) {
    ProjectType = ProjectModeScan;
    ASSERT_TRUE(SaveProjectFile(folder + "/scan.mpj"));
    ProjectType = ProjectModeDatalog;
    DeviceModel = 1;
    // The modal script opens the wizard's second tab, lists the folder, double-clicks scan.mpj to
    // get the scan refusal, and then cancels.
    testenv::Ui().expectModal([this](QDialog& dialog) {
        auto& wizard = static_cast<ProjectFrm&>(dialog);
        wizard.Project_TabStrip->setCurrentIndex(1);
        wizard.Project_TabStrip_Click();
        EXPECT_TRUE(wizard.dirList->SetPath(folder));
        wizard.dirList_Change(folder);
        const auto rows = wizard.FileList->findItems("scan.mpj", Qt::MatchExactly);
        EXPECT_EQ(rows.size(), 1);
        if (!rows.isEmpty()) {
            wizard.FileList->setCurrentItem(rows.front());
            testenv::Ui().expectBox("This DMM type can not support scan!");
            wizard.FileList_DblClick();
        }
        wizard.CancelButton_Click();
        return dialog.result();
    });
    window->mnuFileNew_Click();
    EXPECT_EQ(ProjectOpen, FlagTrue);
    EXPECT_EQ(ProjectPath, folder + "/main.mpj");
    EXPECT_EQ(ProjectType, ProjectModeDatalog);
    EXPECT_EQ(window->windowTitle(), "Kestrelview - " + folder + "/main.mpj");
    // Saving afterwards shows that Save still targets main.mpj and succeeds.
    testenv::Ui().expectBox("Save successfully! ");
    window->mnuFileSave_Click();

    testenv::Ui().expectModal([this](QDialog& dialog) {
        auto& wizard = static_cast<ProjectFrm&>(dialog);
        wizard.FolderText->setText(folder);
        wizard.ProjectNameText->setText("scan");
        // The name scan already exists in the folder, so Finish asks about overwriting. The No
        // answer keeps the wizard open until Cancel closes it.
        testenv::Ui().expectBox("Write over the existed file? ", Answer::No);
        wizard.FinishButton_Click();
        wizard.CancelButton_Click();
        return dialog.result();
    });
    window->mnuFileNew_Click();
    EXPECT_EQ(ProjectOpen, FlagTrue);
    EXPECT_EQ(ProjectPath, folder + "/main.mpj");
    EXPECT_EQ(window->windowTitle(), "Kestrelview - " + folder + "/main.mpj");
    testenv::Ui().expectBox("Save successfully! ");
    window->mnuFileSave_Click();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

TEST_F(FileCommandsTest, OpenTakesTheProjectOverAndPutsItAtTheHeadOfTheRecentList) {
    const QString other = folder + "/other.mpj";
    ProjectType = ProjectModeScan;
    // Two enabled Auto tasks are saved into other.mpj, and the kind and selection are then set to
    // something else, so the later checks only pass if Open resets them from the file.
    for (std::int16_t row = 0; row < 2; ++row) {
        TaskRecord& task = Tasks[KindAuto][row];
        task = {FlagTrue, row, static_cast<std::int16_t>(row + 1), FuncDCV, 0, 0, KindAuto, {}, 0};
        task.Params.SampleCount = 1;
    }
    TaskCount[KindAuto] = 2;
    ASSERT_TRUE(SaveProjectFile(other));
    ProjectType = ProjectModeDatalog;
    CurrentKind = KindTimer;
    SelectedIndex = 255;
    testenv::Ui().expectFile(other);
    window->mnuFileOpen_Click();
    EXPECT_EQ(testenv::Ui().fileRequests().back().filter, "All Files (*.mpj)");
    EXPECT_EQ(testenv::Ui().fileRequests().back().folder, folder);
    EXPECT_EQ(ProjectPath, other);
    EXPECT_EQ(ProjectType, ProjectModeScan);
    EXPECT_EQ(RecentProjectPath(0), other);
    // The project that was open before is pushed to the second place in the recent list.
    EXPECT_EQ(RecentProjectPath(1), folder + "/main.mpj");
    EXPECT_EQ(window->windowTitle(), "Kestrelview - " + other);
    // The first Auto task is selected, on the Auto tab of the task list.
    EXPECT_EQ(CurrentKind, KindAuto);
    EXPECT_EQ(SelectedIndex, 1);
    ASSERT_NE(window->baseFrm(false), nullptr);
    EXPECT_EQ(window->baseFrm(false)->TaskTabStrip->currentIndex(), KindAuto);
    EXPECT_EQ(SelectedItemCaption, "Item200");
}

TEST_F(FileCommandsTest, SaveWritesTheProjectAndSaysSoOnlyWhenItWasWritten) {
    DataLogConfig.EndCount = 777;
    ProjectModified = FlagTrue;
    testenv::Ui().expectBox("Save successfully! ");
    window->mnuFileSave_Click();
    EXPECT_EQ(testenv::Ui().boxes().back().title, "Info");
    EXPECT_EQ(ProjectModified, FlagFalse);
    ProjectFileRecord record;
    ASSERT_TRUE(DecodeProjectFile(Bytes(ProjectPath), record));
    EXPECT_EQ(record.DataLog.EndCount, 777);

    // Once no project is open, Save and Save As both stop at the same box.
    ProjectOpen = FlagFalse;
    testenv::Ui().expectBox("There is no project! ");
    window->mnuFileSave_Click();
    testenv::Ui().expectBox("There is no project! ");
    window->mnuFileSaveAs_Click();
}

TEST_F(FileCommandsTest, SaveAsMovesTheProjectOnlyForAProjectFile) {
    // A name typed without an ending takes the chosen file type's.
    testenv::Ui().expectFile(folder + "/copy", 1);
    window->mnuFileSaveAs_Click();
    EXPECT_EQ(testenv::Ui().fileRequests().back().filter, "(*.mpj);;(*.clt);;(*.cst)");
    EXPECT_EQ(ProjectPath, folder + "/copy.mpj");
    EXPECT_EQ(ProjectFolder, folder);
    // The written file has exactly the project file's fixed size.
    EXPECT_EQ(QFileInfo(ProjectPath).size(), static_cast<qint64>(ProjectFileSize));
    EXPECT_EQ(window->windowTitle(), "Kestrelview - " + folder + "/copy.mpj");

    // An exported image leaves the project on its .mpj file, still waiting to be saved there.
    ProjectModified = FlagTrue;
    testenv::Ui().expectFile(folder + "/settings", 2);
    window->mnuFileSaveAs_Click();
    EXPECT_TRUE(QFileInfo::exists(folder + "/settings.clt"));
    EXPECT_EQ(ProjectPath, folder + "/copy.mpj");
    EXPECT_EQ(ProjectModified, FlagTrue);
    EXPECT_EQ(window->windowTitle(), "Kestrelview - " + folder + "/copy.mpj");
    testenv::Ui().expectBox("Save successfully! ");
    window->mnuFileSave_Click();
    EXPECT_EQ(QFileInfo(folder + "/copy.mpj").size(), static_cast<qint64>(ProjectFileSize));

    // No at the overwrite question leaves path, folder and file alone.
    const QByteArray before = Bytes(folder + "/main.mpj");
    DataLogConfig.EndCount = 5;
    testenv::Ui().expectFile(folder + "/main.mpj");
    testenv::Ui().expectBox("Write over the existed file? ", Answer::No);
    window->mnuFileSaveAs_Click();
    EXPECT_EQ(ProjectPath, folder + "/copy.mpj");
    EXPECT_EQ(Bytes(folder + "/main.mpj"), before);
}

}  // namespace
