// The project wizard: creating, opening and reopening projects, and its refusals.

#include "logger/ui/ProjectFrm.h"
#include "logger/app/frmMain.h"
#include "logger/core/DataDefine.h"
#include "logger/core/ProjectFile.h"
#include "logger/ui/FolderBrowserFrm.h"
#include "logger/ui/FolderList.h"
#include "logger/ui/RecentProjects.h"
#include "logger/ui/RegeditModule.h"
#include "tests/support/RealUi.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

// Lets gtest print QString values as quoted text in failure messages; argument-dependent lookup
// finds it in the global namespace.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The refusal for names with forbidden characters, matched whole by the cases that use it.
constexpr char kInvalidName[] = "Invalid file name,file name can not include\"/\\:*?<>|\"!";

// Each test makes a fresh main window and temporary folder, runs the wizard through
// ShowProjectWizard or the window's File menu, and checks the globals, the files on disk and the
// recent list.
class ProjectFrmTest : public testing::Test {
protected:
    // Language 1 gives the English texts expected below, and device model 3 leaves the scan mode
    // enabled. The recent list's read state and selection are cleared so no test sees another's.
    void SetUp() override {
        ResetGlobalState();
        InitGlobalDefaults();
        LanguageIndex = 1;
        DeviceModel = 3;
        ForgetRecentProjectsRead();
        SelectedPath.clear();
        RecentIndex = 0;
        window = std::make_unique<frmMain>();
        folder = testenv::TempFolder();
    }
    void TearDown() override { window.reset(); }

    // One showing of the wizard; act plays the user.
    void Show(std::function<void(ProjectFrm&)> act) {
        // Runs act when the wizard becomes modal; its result goes back to ShowProjectWizard.
        testenv::Ui().expectModal([act](QDialog& dialog) {
            act(static_cast<ProjectFrm&>(dialog));
            return dialog.result();
        });
        ShowProjectWizard(window.get());
    }

    // Fills the New page, where option 1 is the scan mode and option 0 the datalog mode.
    static void NewPage(ProjectFrm& form, const QString& folderText, const QString& name,
                        bool scan = false) {
        form.FolderText->setText(folderText);
        form.ProjectNameText->setText(name);
        form.ProjectModeOption[scan ? 1 : 0]->setChecked(true);
    }
    static void Tab(ProjectFrm& form, int index) {
        // Switches the tab and calls the tab handler directly, with no mouse event.
        form.Project_TabStrip->setCurrentIndex(index);
        form.Project_TabStrip_Click();
    }
    // A click on a tab, as the user gives it.
    static void ClickTab(ProjectFrm& form, int index) {
        // Clicks the tab's centre so the tab bar's own handling runs.
        QTest::mouseClick(form.Project_TabStrip, Qt::LeftButton, {},
                          form.Project_TabStrip->tabRect(index).center());
    }
    static void ClickFile(ProjectFrm& form, int row) {
        // Clicks the row's centre in the viewport, where item clicks arrive.
        QTest::mouseClick(form.FileList->viewport(), Qt::LeftButton, {},
                          form.FileList->visualItemRect(form.FileList->item(row)).center());
    }
    // The Existing page's files, as listed.
    static QStringList ListedFiles(const ProjectFrm& form) {
        QStringList names;
        for (int i = 0; i < form.FileList->count(); ++i)
            names << form.FileList->item(i)->text();
        return names;
    }

    // A project file of a kind written where the test says.
    void WriteProject(const QString& path, std::uint8_t type, std::int16_t rate = 0) {
        // Defaults are restored before and after the save, so the file differs from defaults only
        // in type and rate, and nothing of it stays in the globals.
        InitGlobalDefaults();
        ProjectType = type;
        DataLogConfig.RateIndex = rate;
        ASSERT_TRUE(SaveProjectFile(path));
        InitGlobalDefaults();
    }

    std::unique_ptr<frmMain> window;
    QString folder;
};

TEST_F(ProjectFrmTest, FinishCreatesTheProjectFileAndOpensIt) {
    // Set first, so the later check that Finish clears it means something.
    ProjectModified = FlagTrue;
    Show([this](ProjectFrm& form) {
        EXPECT_EQ(form.windowTitle(), "New Project Wizard ");
        EXPECT_EQ(form.ProjectNameText->text(), "ScanWorld");
        EXPECT_TRUE(form.ProjectModeOption[1]->isEnabled());
        // Trailing separators are reduced: the file lands at bench/coil test.mpj, ProjectFolder
        // has no trailing separator, and the missing bench folder is created.
        NewPage(form, folder + "/bench///", "coil test", true);
        form.FinishButton_Click();
        EXPECT_FALSE(form.isVisible());
    });
    const QString path = folder + "/bench/coil test.mpj";
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(ProjectPath, path);
    EXPECT_EQ(ProjectFolder, folder + "/bench");
    EXPECT_EQ(ProjectType, ProjectModeScan);
    EXPECT_EQ(ProjectOpen, FlagTrue);
    EXPECT_EQ(ProjectModified, FlagFalse);
    // The new project heads the recent list, and a scan project loads the task list window.
    EXPECT_EQ(RecentProjectPath(0), path);
    ASSERT_NE(window->baseFrm(false), nullptr);

    // Hidden, not unloaded: New shows the same page and name, and asks before overwriting.
    ASSERT_NE(ProjectFrm::Loaded(), nullptr);
    // The kept wizard still shows the last name, so Finish meets the existing file and asks first;
    // the second button is the default, and answering No keeps the file.
    Show([](ProjectFrm& form) {
        EXPECT_EQ(form.ProjectNameText->text(), "coil test");
        testenv::Ui().expectBox("Write over the existed file? ", platform::ui::Answer::No);
        form.FinishButton_Click();
        EXPECT_EQ(testenv::Ui().boxes().back().focus, platform::ui::DefaultButton::Second);
        form.CancelButton_Click();
    });
    // A refused new project leaves the one just made open.
    EXPECT_EQ(ProjectOpen, FlagTrue);
    EXPECT_EQ(ProjectPath, path);
    EXPECT_EQ(ProjectType, ProjectModeScan);
    // Cancel unloads the wizard, unlike Finish, which only hides it.
    EXPECT_EQ(ProjectFrm::Loaded(), nullptr);
}

TEST_F(ProjectFrmTest, RefusalsKeepTheWizardOpenAndWriteNothing) {
    struct Case {
        QString folderText;
        QString name;
        const char* message;
    };
    // Empty and relative folder texts are path errors, and an empty name is a name error. Names
    // holding a separator are invalid, and a folder below a missing folder is an invalid folder.
    const Case cases[] = {
        {"", "a", "Folder path error!"},
        {"relative/folder", "a", "Folder path error!"},
        {folder, "", "File name error!"},
        {folder, "../a", kInvalidName},
        {folder, "a\\b", kInvalidName},
        {folder + "/missing/child", "a", "Folder name is invalid!"},
    };
    const QString startFolder = ProjectFolder;
    // All cases run in one showing, so each refusal must leave the wizard ready for the next try.
    Show([&](ProjectFrm& form) {
        for (const Case& c : cases) {
            NewPage(form, c.folderText, c.name);
            testenv::Ui().expectBox(QString::fromLatin1(c.message));
            form.FinishButton_Click();
            EXPECT_EQ(ProjectOpen, FlagFalse) << c.message;
            // A refused folder text is not taken as the project's folder.
            EXPECT_EQ(ProjectFolder, startFolder) << c.message;
        }
        form.CancelButton_Click();
    });
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    // The temporary folder stays empty, so no refused case made a folder or a file.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

// A project file the wizard cannot write is a failing file-system step like the others.
TEST_F(ProjectFrmTest, AProjectFileThatCannotBeWrittenIsReportedAsAnInvalidFolder) {
    // A directory with the project file's name makes the path exist without being writable as a
    // file, so Finish asks to overwrite and then fails with an error box.
    ASSERT_TRUE(QDir(folder).mkdir("taken.mpj"));
    Show([this](ProjectFrm& form) {
        NewPage(form, folder, "taken");
        testenv::Ui().expectBox("Write over the existed file? ", platform::ui::Answer::Yes);
        testenv::Ui().expectBox("Folder name is invalid!");
        form.FinishButton_Click();
        form.CancelButton_Click();
    });
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(testenv::Ui().boxes().back().title, "Error");
    EXPECT_EQ(testenv::Ui().boxes().back().icon, platform::ui::Icon::Exclamation);
    EXPECT_EQ(ProjectOpen, FlagFalse);
}

TEST_F(ProjectFrmTest, AnOverwriteKeepsTheOldFileUntilTheNewOneIsWhole) {
    const QString path = folder + "/p.mpj";
    WriteProject(path, ProjectModeScan);
    // Afterwards the read-only old file decodes whole as the new datalog project, so the new file
    // has taken its place.
    QFile(path).setPermissions(QFileDevice::ReadOwner);  // the folder stays writable
    Show([this](ProjectFrm& form) {
        NewPage(form, folder, "p");
        testenv::Ui().expectBox("Write over the existed file? ", platform::ui::Answer::Yes);
        form.FinishButton_Click();
    });
    ProjectFileRecord record;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(DecodeProjectFile(file.readAll(), record));
    EXPECT_EQ(record.ProjectType, ProjectModeDatalog);
}

TEST_F(ProjectFrmTest, AMeterWithoutScanningRefusesScanProjects) {
    // Model 1 cannot scan. On showing, the stored scan type is refused with a box, the scan option
    // is disabled and datalog is checked, so Finish makes a datalog project.
    DeviceModel = 1;
    ProjectType = ProjectModeScan;
    testenv::Ui().expectBox("This DMM type can not support scan!");
    Show([this](ProjectFrm& form) {
        EXPECT_FALSE(form.ProjectModeOption[1]->isEnabled());
        EXPECT_TRUE(form.ProjectModeOption[0]->isChecked());
        NewPage(form, folder, "d");
        form.FinishButton_Click();
    });
    EXPECT_EQ(ProjectType, ProjectModeDatalog);
    EXPECT_EQ(ProjectPath, folder + "/d.mpj");
}

TEST_F(ProjectFrmTest, TheExistingPageOpensTheFileItShowsChosen) {
    const QString path = folder + "/existing.mpj";
    // Rate 7 shows later that the opened file was read. other.MPJ checks that an upper-case
    // extension is listed, and notes.txt that other files are not.
    WriteProject(path, ProjectModeDatalog, 7);
    QFile::copy(path, folder + "/other.MPJ");
    QFile(folder + "/notes.txt").open(QIODevice::WriteOnly);
    RecentProjectArrayAddProc(path);
    Show([&](ProjectFrm& form) {
        // A row chosen on the Recent page is not what the Existing page opens.
        Tab(form, 2);
        // Visiting the Recent page sets SelectedPath to its first row, yet Finish on the Existing
        // page still asks for a file.
        EXPECT_EQ(SelectedPath, path);
        Tab(form, 1);
        // Finish with no file chosen asks for one, in the user's language.
        testenv::Ui().expectBox(QStringLiteral("Please choose a file of the right format!"));
        form.FinishButton_Click();
        // The refusal text follows LanguageIndex as it is at the moment of Finish.
        LanguageIndex = 0;
        testenv::Ui().expectBox(QStringLiteral("请选择正确格式的文件！"));
        form.FinishButton_Click();
        LanguageIndex = 1;
        EXPECT_TRUE(form.dirList->SetPath(folder));
        form.dirList_Change(folder);
        ASSERT_EQ(form.FileList->count(), 2);
        EXPECT_EQ(form.FileList->item(0)->text(), "existing.mpj");
        form.FileList->setCurrentRow(0);
        // A double click opens the chosen row, and both the committed and the edit record take its
        // rate.
        form.FileList_DblClick();
    });
    EXPECT_EQ(ProjectPath, path);
    EXPECT_EQ(DataLogConfig.RateIndex, 7);
    EXPECT_EQ(DataLogConfigEdit.RateIndex, 7);
    EXPECT_EQ(ProjectOpen, FlagTrue);
    EXPECT_EQ(RecentProjectPath(0), path);
}

TEST_F(ProjectFrmTest, TheRecentPageOpensItsFirstRowAndDropsOnlyAMissingProject) {
    const QString kept = folder + "/kept.mpj";
    WriteProject(kept, ProjectModeDatalog, 3);
    // Each add goes to the head, so the list runs gone1, gone2, kept.
    for (const QString& p : {kept, folder + "/gone2.mpj", folder + "/gone1.mpj"})
        RecentProjectArrayAddProc(p);
    RecentProjectList.fill({});  // the page reads the store
    RecentProjectCount = 0;

    Show([&](ProjectFrm& form) {
        Tab(form, 2);
        ASSERT_EQ(form.RecentProjectListView->topLevelItemCount(), 3);
        EXPECT_EQ(form.RecentProjectListView->headerItem()->text(1), "Path");
        // The page chooses its first row when it comes on show.
        EXPECT_EQ(SelectedPath, folder + "/gone1.mpj");
        testenv::Ui().expectBox("The project does not exist!");
        // Finish on a missing project removes only that row and opens nothing.
        form.FinishButton_Click();
        EXPECT_EQ(form.RecentProjectListView->topLevelItemCount(), 2);
        // Nothing is chosen now: the row that moved up is not taken for the removed one.
        testenv::Ui().expectBox("Please choose a project!");
        form.FinishButton_Click();
        EXPECT_EQ(RecentProjectCount, 2);

        // The rows now run gone2, kept; clicking row 1, kept, sets RecentIndex to 2, one more than
        // the row.
        form.RecentProjectListView_ItemClick(form.RecentProjectListView->topLevelItem(1));
        EXPECT_EQ(RecentIndex, 2);
        form.FinishButton_Click();
    });
    EXPECT_EQ(ProjectPath, kept);
    EXPECT_EQ(DataLogConfig.RateIndex, 3);
    // Opening kept moves it to the head, and gone2, never chosen, stays.
    EXPECT_EQ(RecentProjectPath(0), kept);
    EXPECT_EQ(RecentProjectPath(1), folder + "/gone2.mpj");
}

// The wizard stays loaded after a Finish; when File > New shows it again its Recent page shows the
// list as it is now, after File > Open moved another project to the head, and a click on a
// missing project removes exactly that entry. The wizard runs in its real modal loop.
TEST_F(ProjectFrmTest, TheRecentPageShowsTheListAsItIsAtEveryShowing) {
    const QString a = folder + "/a.mpj";
    const QString b = folder + "/b.mpj";
    const QString gone = folder + "/gone.mpj";
    WriteProject(a, ProjectModeDatalog);
    WriteProject(b, ProjectModeDatalog);
    // Added as b, gone, a, the list runs a, gone, b.
    for (const QString& p : {b, gone, a})
        RecentProjectArrayAddProc(p);
    // The window is shown so the wizard runs in a real modal loop over it.
    window->show();
    const auto rows = [](const ProjectFrm& form) {
        QStringList names;
        for (int i = 0; i < form.RecentProjectListView->topLevelItemCount(); ++i)
            names << form.RecentProjectListView->topLevelItem(i)->text(0);
        return names;
    };

    testenv::ExpectModalRun([&](QDialog& dialog) {
        auto& form = static_cast<ProjectFrm&>(dialog);
        QTest::mouseClick(form.Project_TabStrip, Qt::LeftButton, {},
                          form.Project_TabStrip->tabRect(2).center());
        EXPECT_EQ(rows(form), (QStringList{"a.mpj", "gone.mpj", "b.mpj"}));
        QTest::mouseClick(form.FinishButton, Qt::LeftButton);
    });
    window->mnuFileNew_Click();
    ASSERT_EQ(ProjectPath, a);
    testenv::Ui().expectFile(b);
    // File > Open of b moves b to the head before the wizard shows again.
    window->mnuFileOpen_Click();
    ASSERT_EQ(RecentProjectPath(0), b);

    testenv::ExpectModalRun([&](QDialog& dialog) {
        auto& form = static_cast<ProjectFrm&>(dialog);
        // The kept wizard reopens on the Recent page it was left on.
        ASSERT_EQ(form.Project_TabStrip->currentIndex(), 2);
        EXPECT_EQ(rows(form), (QStringList{"b.mpj", "a.mpj", "gone.mpj"}));
        const QList<QTreeWidgetItem*> missing =
            form.RecentProjectListView->findItems("gone.mpj", Qt::MatchExactly);
        ASSERT_EQ(missing.size(), 1);
        QTest::mouseClick(form.RecentProjectListView->viewport(), Qt::LeftButton, {},
                          form.RecentProjectListView->visualItemRect(missing[0]).center());
        testenv::Ui().expectBox("The project does not exist!");
        QTest::mouseClick(form.FinishButton, Qt::LeftButton);
        // Only the clicked missing entry goes, and b and a keep their order.
        EXPECT_EQ(rows(form), (QStringList{"b.mpj", "a.mpj"}));
        QTest::mouseClick(form.CancelButton, Qt::LeftButton);
    });
    window->mnuFileNew_Click();
    EXPECT_EQ(RecentProjectCount, 2);
    EXPECT_EQ(RecentProjectPath(0), b);
    EXPECT_EQ(RecentProjectPath(1), a);
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

// Every showing of the kept wizard, and every time the Existing page comes on show within one,
// lists the page's folder as it is then: projects made since, by the wizard, by Save As or by
// another program, each once, and none that is gone. The file chosen stays chosen while it is
// there. The wizard runs in its real modal loop.
TEST_F(ProjectFrmTest, TheExistingPageListsTheFolderAsItIsEachTimeItComesOnShow) {
    const QString dl1 = folder + "/dl1.mpj";
    // dl1 is the only project in the folder when the Existing page first lists it.
    WriteProject(dl1, ProjectModeDatalog);
    window->show();

    testenv::ExpectModalRun([&](QDialog& dialog) {
        auto& form = static_cast<ProjectFrm&>(dialog);
        ClickTab(form, 1);
        ASSERT_TRUE(form.dirList->SetPath(folder));
        form.dirList_Change(folder);
        EXPECT_EQ(ListedFiles(form), QStringList{"dl1.mpj"});
        ClickFile(form, 0);
        QTest::mouseClick(form.FinishButton, Qt::LeftButton);
    });
    window->mnuFileNew_Click();
    ASSERT_EQ(ProjectPath, dl1);
    testenv::Ui().expectFile(folder + "/dl2.mpj");
    // Save As makes dl2 in the same folder.
    window->mnuFileSaveAs_Click();
    ASSERT_EQ(ProjectPath, folder + "/dl2.mpj");

    testenv::ExpectModalRun([&](QDialog& dialog) {
        auto& form = static_cast<ProjectFrm&>(dialog);
        EXPECT_EQ(form.Project_TabStrip->currentIndex(), 1);
        // The page lists dl2 as well, and dl1, chosen last time, is still chosen.
        EXPECT_EQ(ListedFiles(form), (QStringList{"dl1.mpj", "dl2.mpj"}));
        EXPECT_EQ(SelectedPath, dl1);
        ClickTab(form, 0);
        NewPage(form, folder, "dl3");
        QTest::mouseClick(form.FinishButton, Qt::LeftButton);
    });
    window->mnuFileNew_Click();
    ASSERT_EQ(ProjectPath, folder + "/dl3.mpj");
    // dl1 is deleted outside the wizard before the next showing.
    ASSERT_TRUE(QFile::remove(dl1));

    // Within one showing too: each time the page comes on show again.
    testenv::ExpectModalRun([&](QDialog& dialog) {
        auto& form = static_cast<ProjectFrm&>(dialog);
        ClickTab(form, 1);
        ASSERT_EQ(ListedFiles(form), (QStringList{"dl2.mpj", "dl3.mpj"}));
        ClickFile(form, 0);
        ClickTab(form, 0);
        // The folder changes while the New page is on show: dl3 goes and dl4 appears.
        ASSERT_TRUE(QFile::remove(folder + "/dl3.mpj"));
        ASSERT_TRUE(QFile::copy(folder + "/dl2.mpj", folder + "/dl4.mpj"));

        ClickTab(form, 1);
        // Coming back lists the folder afresh and keeps dl2 chosen, since it is still there.
        EXPECT_EQ(ListedFiles(form), (QStringList{"dl2.mpj", "dl4.mpj"}));
        ASSERT_NE(form.FileList->currentItem(), nullptr);
        EXPECT_EQ(form.FileList->currentItem()->text(), "dl2.mpj");
        EXPECT_EQ(SelectedPath, folder + "/dl2.mpj");
        ClickTab(form, 2);
        // dl2 is deleted while the Recent page is on show.
        ASSERT_TRUE(QFile::remove(folder + "/dl2.mpj"));

        ClickTab(form, 1);
        EXPECT_EQ(ListedFiles(form), QStringList{"dl4.mpj"});
        // With the chosen file gone the choice is cleared, so Finish asks for a file.
        EXPECT_EQ(SelectedPath, QString());
        testenv::Ui().expectBox("Please choose a file of the right format!");
        QTest::mouseClick(form.FinishButton, Qt::LeftButton);
        QTest::mouseClick(form.CancelButton, Qt::LeftButton);
    });
    window->mnuFileNew_Click();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

TEST_F(ProjectFrmTest, AnEmptyRecentPageAndCancelChangeNothing) {
    ProjectPath = "/before.mpj";
    Show([](ProjectFrm& form) {
        Tab(form, 2);
        testenv::Ui().expectBox("There is no recent project!");
        form.FinishButton_Click();
        form.CancelButton_Click();
    });
    EXPECT_EQ(ProjectPath, "/before.mpj");
    EXPECT_EQ(ProjectFrm::Loaded(), nullptr);
}

TEST_F(ProjectFrmTest, TheFolderChooserGivesTheClickedFolderWithOneSeparator) {
    QDir(folder).mkdir("chosen");
    Show([&](ProjectFrm& form) {
        form.FolderText->setText("/typed");
        // With no click, the typed folder is kept even though the chooser's own text was changed.
        // A clicked folder comes back with one trailing separator, and the root stays a single
        // separator.
        const std::pair<QString, QString> cases[] = {
            {QString(), "/typed"}, {folder + "/chosen", folder + "/chosen/"}, {"/", "/"}};
        for (const auto& [clicked, expected] : cases) {
            testenv::Ui().expectModal([clicked = clicked](QDialog& dialog) {
                auto& chooser = static_cast<FolderBrowserFrm&>(dialog);
                EXPECT_EQ(chooser.windowTitle(), "Floder Path");
                chooser.Text1->setText("/ignored");
                if (!clicked.isEmpty()) chooser.dirList_Click(clicked);
                chooser.Command1_Click(0);
                return dialog.result();
            });
            form.Command1_Click();
            EXPECT_EQ(ProjectFolder, expected);
            EXPECT_EQ(form.FolderText->text(), expected);
        }
        testenv::Ui().expectModal([](QDialog& dialog) {
            // Button 1 leaves the folder text as the last case set it.
            static_cast<FolderBrowserFrm&>(dialog).Command1_Click(1);
            return dialog.result();
        });
        form.Command1_Click();
        EXPECT_EQ(form.FolderText->text(), "/");
        form.CancelButton_Click();
    });
}

}  // namespace

namespace {

TEST_F(ProjectFrmTest, CaptionsFollowTheLanguageAndAnUnknownOneKeepsTheDesignedTexts) {
    // Language 0 captions the wizard in Chinese when it is shown.
    LanguageIndex = 0;
    Show([](ProjectFrm& form) {
        EXPECT_EQ(form.ProjectModeOption[0]->text(), QStringLiteral("高速采集"));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("新建工程向导"));
        EXPECT_EQ(form.Project_TabStrip->tabText(2), QStringLiteral("最近"));
        EXPECT_EQ(form.RecentProjectListView->headerItem()->text(1), QStringLiteral("路径"));
        LanguageIndex = 1;
        // SetProjectFrmCaptions recaptions the loaded wizard at once in the new language.
        SetProjectFrmCaptions();
        EXPECT_EQ(form.windowTitle(), "New Project Wizard ");
        EXPECT_EQ(form.Project_TabStrip->tabText(2), "Recent");
        EXPECT_EQ(form.FinishButton->text(), "Finish");
        EXPECT_EQ(form.ProjectModeOption[0]->text(), "Datalog");
        // An unknown index makes the next showing keep the texts the form was designed with, which
        // are in English.
        LanguageIndex = 7;
        form.CancelButton_Click();
    });
    Show([](ProjectFrm& form) {
        EXPECT_EQ(form.FinishButton->text(), "Finish");
        EXPECT_EQ(form.WorkDirectory_Label->text(), "The working directory for this project:");
        form.CancelButton_Click();
    });
    // Nothing is loaded, so nothing is captioned or created.
    SetProjectFrmCaptions();
    // With no wizard loaded, captioning creates none.
    EXPECT_EQ(ProjectFrm::Loaded(), nullptr);
}

}  // namespace
