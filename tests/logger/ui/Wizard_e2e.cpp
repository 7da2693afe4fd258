// From start-up on the simulated meter: a datalog project made in the wizard, set in its
// settings dialog, run, saved and opened again; then a recent scan project opened in the wizard,
// its loop rule changed in the run configuration, and a run that follows it.

#include "logger/core/DataDefine.h"
#include "logger/core/ProjectFile.h"
#include "logger/ui/ConfigureFrm.h"
#include "logger/ui/DataLogFrm.h"
#include "logger/ui/FolderList.h"
#include "logger/ui/ProjectFrm.h"
#include "logger/ui/RecentProjects.h"
#include "logger/views/BrowserFrm.h"
#include "logger/views/TextFrm.h"
#include "platform/meter/SimRuns.h"
#include "tests/logger/support/RunFixtures.h"
#include "tests/support/RealUi.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>

namespace {

using platform::ui::Answer;

class WizardE2e : public runfixtures::RunWindowTest {
protected:
    void SetUp() override {
        ForgetRecentProjectsRead();
        RunWindowTest::SetUp();
    }

    // The open project has a run's 20 readings in the ring and edits not yet saved.
    void RunAndEditTheProject() {
        Datalog(5, StopCount, 20);
        Click("Start");
        EXPECT_LT(TickWhileRunning(100), 100);
        ExpectDatalogReadings(20);
        ProjectModified = FlagTrue;
    }

    // The texts of every row of a tree, one level below another.
    static QStringList Rows(const QTreeWidget* tree) {
        QStringList rows;
        std::function<void(const QTreeWidgetItem*, const QString&)> add =
            [&](const QTreeWidgetItem* item, const QString& indent) {
                QStringList cells;
                for (int column = 0; column < item->columnCount(); ++column)
                    cells << item->text(column);
                rows << indent + cells.join('|');
                for (int child = 0; child < item->childCount(); ++child)
                    add(item->child(child), indent + ' ');
            };
        for (int row = 0; row < tree->topLevelItemCount(); ++row)
            add(tree->topLevelItem(row), QString());
        return rows;
    }

    // The project tree and the text list as shown.
    QStringList ProjectWindows() const {
        QStringList rows;
        for (const QTreeWidget* tree : window->browserFrm()->InfoTreeView)
            rows << Rows(tree);
        rows << Rows(window->textFrm()->TextListView);
        return rows;
    }

    // The open project's 20 readings are still there: Save Data As writes them, one line each,
    // and Start runs the project again.
    void SavesAndRunsAgain(const QString& saved) {
        testenv::Ui().expectBox("Save data? ", Answer::Yes);
        testenv::Ui().expectFile(saved, 1);
        ExpectProgressJob();
        testenv::Ui().expectBox("Save data successfully!");
        window->mnuDataSaveAs_Click();
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().count("\r\n"), 20);

        Click("Start");
        EXPECT_TRUE(AcquisitionRunning);
        EXPECT_LT(TickWhileRunning(100), 100);
        ExpectDatalogReadings(20);
    }

    // A scan project with two Auto tasks, written as an earlier run of the program left it.
    static QString WriteScanProject(const QString& path) {
        ProjectFileRecord record;
        record.ProjectType = ProjectModeScan;
        record.ScanRun = {ScanStartByButton, 0,           ScanEndAfterLoops, 0, 1, 1,
                          ExecOneItem,       ExecOneItem, EdgeFalling,       0};
        const std::pair<std::int16_t, std::int16_t> tasks[] = {{1, FuncDCV}, {2, FuncFREQ}};
        for (std::int16_t row = 0; row < 2; ++row) {
            TaskRecord& task = record.Tasks[KindAuto][row];
            task = {FlagTrue, row, tasks[row].first, tasks[row].second, 0, 0, KindAuto, {}, 0};
            task.Params.SampleCount = 2;
            task.Params.SampleInterval = 1;
            task.Params.LastInterval = 1;
        }
        record.TaskCount[KindAuto] = 2;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(EncodeProjectFile(record));
        return path;
    }
};

TEST_F(WizardE2e, ADatalogAndAScanProjectFromTheWizardToTheirRuns) {
    const QString datalogPath = testenv::TempFolder() + "/run.mpj";
    ASSERT_EQ(ProjectPath, datalogPath);
    ASSERT_EQ(ProjectType, ProjectModeDatalog);
    EXPECT_TRUE(window->windowTitle().startsWith("Kestrelview - " + datalogPath));

    // The datalog settings, opened from the text list: 10 readings a second, 35 readings, timed
    // saving every 2 s.
    testenv::Ui().expectModal([](QDialog& dialog) {
        auto& form = static_cast<DataLogFrm&>(dialog);
        form.ResolutionCombo->setCurrentIndex(form.ResolutionCombo->findText("10Sa/s"));
        form.ResolutionCombo_Click();
        form.DataLogEndOption[1]->click();
        form.DataLogEndCountCombo->setEditText("35");
        form.DataLogEndCountCombo_Change();
        form.TimerSaveOption->click();
        form.SecondList->setValue(2);
        form.OkButton_Click();
        return dialog.result();
    });
    window->textFrm()->TextListView_DblClick();
    EXPECT_EQ(DataLogConfig.RateIndex, 5);
    EXPECT_EQ(DataLogConfig.StopMode, StopCount);
    EXPECT_EQ(DataLogConfig.EndCount, 35);
    EXPECT_EQ(DataLogSave, (SaveConfig{FlagTrue, 2}));
    EXPECT_EQ(ProjectModified, FlagTrue);
    // The project tree shows the committed settings.
    const QTreeWidgetItem* stop = window->browserFrm()->Node(0, "StopCounter");
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->text(0), "Stop Mode:Count");
    ASSERT_EQ(stop->childCount(), 1);
    EXPECT_EQ(stop->child(0)->text(0), "35");

    // The run ends by its count, appending to its timed-save file as it goes.
    ChooseTimedFile(testenv::TempFolder() + "/timed.txt");
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    EXPECT_TRUE(window->TimerSaveTimer->isActive());
    EXPECT_EQ(window->TimerSaveTimer->interval(), 2000);
    testenv::Ui().expectBox("Data have been saved!");
    EXPECT_LT(TickWhileRunning(300), 300);
    EXPECT_FALSE(AcquisitionRunning);
    ASSERT_EQ(SampleRingCount, 35);
    for (std::int32_t k = 0; k < SampleRingCount; ++k)
        ASSERT_EQ(SampleRing[k].Value, DatalogValue(k)) << k;

    // Saved, then opened again: the same settings.
    testenv::Ui().expectBox("Save successfully! ");
    window->mnuFileSave_Click();
    const DataLogConfigRecord saved = DataLogConfig;
    const SaveConfig savedTimer = DataLogSave;
    InitGlobalDefaults();
    testenv::Ui().expectFile(datalogPath);
    window->mnuFileOpen_Click();
    EXPECT_EQ(DataLogConfig, saved);
    EXPECT_EQ(DataLogSave, savedTimer);
    EXPECT_EQ(ProjectPath, datalogPath);

    // A scan project from an earlier run, reopened from the wizard's Recent page.
    const QString scanPath = WriteScanProject(testenv::TempFolder() + "/scan.mpj");
    RecentProjectArrayAddProc(scanPath);
    testenv::Ui().expectModal([&](QDialog& dialog) {
        auto& wizard = static_cast<ProjectFrm&>(dialog);
        wizard.Project_TabStrip->setCurrentIndex(2);
        wizard.Project_TabStrip_Click();
        EXPECT_EQ(wizard.RecentProjectListView->topLevelItem(0)->text(0), "scan.mpj");
        EXPECT_EQ(wizard.RecentProjectListView->topLevelItem(1)->text(0), "run.mpj");
        wizard.FinishButton_Click();
        return dialog.result();
    });
    window->mnuFileNew_Click();
    EXPECT_EQ(ProjectPath, scanPath);
    EXPECT_EQ(ProjectType, ProjectModeScan);
    EXPECT_EQ(TaskCount[KindAuto], 2);
    EXPECT_TRUE(window->windowTitle().startsWith("Kestrelview - " + scanPath));

    // Three passes through the Auto table, 2 s apart.
    testenv::Ui().expectModal([](QDialog& dialog) {
        auto& form = static_cast<ConfigureFrm&>(dialog);
        EXPECT_EQ(form.AutoEndCombo->currentText(), "1");
        form.AutoEndCombo->setEditText("3");
        form.AutoEndCombo_LostFocus();
        form.AutoInterCombo[2]->setValue(2);
        form.OkButton_Click();
        return dialog.result();
    });
    ShowConfigureFrm(window.get());
    EXPECT_EQ(ScanRunConfig.AutoLoopCount, 3);
    EXPECT_EQ(ScanRunConfig.TableLoopInterval, 2);

    meter->clearLog();
    Click("Start");
    ASSERT_TRUE(AcquisitionRunning);
    EXPECT_LT(TickWhileRunning(1000), 1000);
    EXPECT_FALSE(AcquisitionRunning);
    EXPECT_EQ(SampleRingCount, 3 * (2 + 2));
    EXPECT_EQ(runs->scan()->results().size(), 12u);
}

// With a project open and a run's readings in the ring, the wizard's Existing and Recent pages
// try a file before anything changes: a damaged file, one deleted after it was listed, and recent
// entries of both kinds are each told, and the project, its title, its edits and its readings stay
// as they were, with Save Data As and Start working on them. Only a file that is taken ends the
// project. The wizard runs in its real modal loop.
TEST_F(WizardE2e, AFileTheWizardRefusesChangesNothing) {
    const QString runPath = ProjectPath;
    RunAndEditTheProject();

    const QString folder = testenv::TempFolder() + "/projects";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString empty = folder + "/empty.mpj";
    ASSERT_TRUE(QFile(empty).open(QIODevice::WriteOnly));
    const QString gone = WriteScanProject(folder + "/gone.mpj");
    const QString lost = WriteScanProject(folder + "/lost.mpj");
    RecentProjectArrayAddProc(lost);
    RecentProjectArrayAddProc(empty);
    ASSERT_TRUE(QFile::remove(lost));
    const QString title = window->windowTitle();
    ASSERT_TRUE(title.startsWith("Kestrelview - " + runPath));
    const auto unchanged = [&] {
        EXPECT_EQ(ProjectOpen, FlagTrue);
        EXPECT_EQ(ProjectPath, runPath);
        EXPECT_EQ(ProjectType, ProjectModeDatalog);
        EXPECT_EQ(ProjectModified, FlagTrue);
        EXPECT_EQ(DataLogConfig.EndCount, 20);
        ExpectDatalogReadings(20);
    };

    window->show();
    testenv::Ui().expectBox("Present project has been edited,save? ", Answer::No);
    testenv::ExpectModalRun([&](QDialog& dialog) {
        auto& wizard = static_cast<ProjectFrm&>(dialog);
        const auto finish = [&](const char* told) {
            testenv::Ui().expectBox(told);
            QTest::mouseClick(wizard.FinishButton, Qt::LeftButton);
            EXPECT_EQ(testenv::Ui().pendingExpectations(), 0) << told;
            EXPECT_TRUE(wizard.isVisible()) << told;
            unchanged();
        };
        const auto clickTab = [&](int index) {
            QTest::mouseClick(wizard.Project_TabStrip, Qt::LeftButton, {},
                              wizard.Project_TabStrip->tabRect(index).center());
        };
        const auto clickFile = [&](const char* name) {
            const QList<QListWidgetItem*> rows = wizard.FileList->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(rows.size(), 1) << name;
            QTest::mouseClick(wizard.FileList->viewport(), Qt::LeftButton, {},
                              wizard.FileList->visualItemRect(rows[0]).center());
        };

        clickTab(1);
        ASSERT_TRUE(wizard.dirList->SetPath(folder));
        wizard.dirList_Change(folder);
        clickFile("empty.mpj");
        finish("The file is invalid! ");
        clickFile("gone.mpj");
        ASSERT_TRUE(QFile::remove(gone));
        finish("The project does not exist!");
        // The page lists the folder as it is now, and the gone file is chosen no more.
        EXPECT_TRUE(wizard.FileList->findItems("gone.mpj", Qt::MatchExactly).isEmpty());
        EXPECT_EQ(wizard.FileList->findItems("empty.mpj", Qt::MatchExactly).size(), 1);
        finish("Please choose a file of the right format!");

        const auto recentRows = [&] {
            QStringList names;
            for (int i = 0; i < wizard.RecentProjectListView->topLevelItemCount(); ++i)
                names << wizard.RecentProjectListView->topLevelItem(i)->text(0);
            return names;
        };
        // The Recent page chooses its first row, the damaged file.
        clickTab(2);
        ASSERT_EQ(recentRows(), (QStringList{"empty.mpj", "lost.mpj", "run.mpj"}));
        finish("The file is invalid! ");
        QTreeWidgetItem* lostRow = wizard.RecentProjectListView->topLevelItem(1);
        QTest::mouseClick(wizard.RecentProjectListView->viewport(), Qt::LeftButton, {},
                          wizard.RecentProjectListView->visualItemRect(lostRow).center());
        finish("The project does not exist!");
        EXPECT_EQ(recentRows(), (QStringList{"empty.mpj", "run.mpj"}));
        QTest::mouseClick(wizard.CancelButton, Qt::LeftButton);
    });
    window->mnuFileNew_Click();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    unchanged();
    EXPECT_EQ(window->windowTitle(), title);

    SavesAndRunsAgain(testenv::TempFolder() + "/readings.txt");

    // A file that is taken starts from a new project's state: the readings go with the old one.
    const QString scan = WriteScanProject(folder + "/scan.mpj");
    testenv::Ui().expectBox("Present project has been edited,save? ", Answer::No);
    testenv::Ui().expectModal([&](QDialog& dialog) {
        auto& wizard = static_cast<ProjectFrm&>(dialog);
        wizard.Project_TabStrip->setCurrentIndex(1);
        EXPECT_TRUE(wizard.dirList->SetPath(folder));
        wizard.dirList_Change(folder);
        const QList<QListWidgetItem*> rows =
            wizard.FileList->findItems("scan.mpj", Qt::MatchExactly);
        if (!rows.isEmpty()) {
            wizard.FileList->setCurrentItem(rows[0]);
            wizard.FileList_DblClick();
        }
        return dialog.result();
    });
    window->mnuFileNew_Click();
    EXPECT_EQ(ProjectPath, scan);
    EXPECT_EQ(ProjectType, ProjectModeScan);
    EXPECT_EQ(TaskCount[KindAuto], 2);
    EXPECT_EQ(ProjectModified, FlagFalse);
    EXPECT_EQ(SampleRingCount, 0);
    EXPECT_TRUE(window->windowTitle().startsWith("Kestrelview - " + scan));
}

// With a project open, edited, and a run's readings in the ring, every refusal of the wizard's
// New page leaves it all as it was: the name of a project that exists and the overwrite declined,
// a name with a forbidden character, an empty name, a folder text that is no folder, a folder that
// cannot be made, and a project file that cannot be written. The project, its title, its tree
// and text list, its edits and readings stay, with Save Data As and Start working on them. The
// wizard runs in its real modal loop.
TEST_F(WizardE2e, ANewProjectTheWizardRefusesChangesNothing) {
    const QString runPath = ProjectPath;
    const QString runFolder = ProjectFolder;
    RunAndEditTheProject();

    QFile runFile(runPath);
    ASSERT_TRUE(runFile.open(QIODevice::ReadOnly));
    const QByteArray runBytes = runFile.readAll();
    runFile.close();
    const QString folder = testenv::TempFolder();
    ASSERT_TRUE(QDir(folder).mkdir("taken.mpj"));
    const QString title = window->windowTitle();
    ASSERT_TRUE(title.startsWith("Kestrelview - " + runPath));
    const QStringList shown = ProjectWindows();
    ASSERT_FALSE(shown.isEmpty());
    const auto unchanged = [&] {
        EXPECT_EQ(ProjectOpen, FlagTrue);
        EXPECT_EQ(ProjectPath, runPath);
        EXPECT_EQ(ProjectFolder, runFolder);
        EXPECT_EQ(ProjectType, ProjectModeDatalog);
        EXPECT_EQ(ProjectModified, FlagTrue);
        EXPECT_EQ(DataLogConfig.RateIndex, 5);
        EXPECT_EQ(DataLogConfig.EndCount, 20);
        EXPECT_EQ(ProjectWindows(), shown);
        EXPECT_EQ(window->windowTitle(), title);
        ExpectDatalogReadings(20);
        EXPECT_TRUE(runFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(runFile.readAll(), runBytes);
        runFile.close();
    };

    struct Refusal {
        QString folderText;
        QString name;
        std::vector<std::pair<const char*, Answer>> boxes;
    };
    const Refusal refusals[] = {
        {folder, "run", {{"Write over the existed file? ", Answer::No}}},
        {folder, "run*2", {{"Invalid file name,file name can not include", Answer::OK}}},
        {folder, "", {{"File name error!", Answer::OK}}},
        {"relative", "other", {{"Folder path error!", Answer::OK}}},
        {folder + "/missing/child", "other", {{"Folder name is invalid!", Answer::OK}}},
        {folder,
         "taken",
         {{"Write over the existed file? ", Answer::Yes}, {"Folder name is invalid!", Answer::OK}}},
    };

    window->show();
    testenv::Ui().expectBox("Present project has been edited,save? ", Answer::No);
    testenv::ExpectModalRun([&](QDialog& dialog) {
        auto& wizard = static_cast<ProjectFrm&>(dialog);
        const auto type = [](QLineEdit* box, const QString& text) {
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClicks(box, text);
        };
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(refusal.boxes.front().first);
            type(wizard.FolderText, refusal.folderText);
            type(wizard.ProjectNameText, refusal.name);
            for (const auto& [text, answer] : refusal.boxes)
                testenv::Ui().expectBox(text, answer);
            QTest::mouseClick(wizard.FinishButton, Qt::LeftButton);
            EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
            EXPECT_TRUE(wizard.isVisible());
            unchanged();
        }
        QTest::mouseClick(wizard.CancelButton, Qt::LeftButton);
    });
    window->mnuFileNew_Click();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    unchanged();
    EXPECT_EQ(QDir(folder).entryList({"*.mpj"}, QDir::AllEntries),
              (QStringList{"run.mpj", "taken.mpj"}));

    SavesAndRunsAgain(folder + "/readings.txt");
}

}  // namespace
