// Tarnwick's shut-down and the reset of its windows for a newly opened project.

#include "logger/app/MainModule.h"
#include "logger/app/frmMain.h"
#include "logger/core/DataDefine.h"
#include "logger/core/ProjectFile.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/ui/RegeditModuleSettings.h"
#include "logger/views/GraphFrm.h"
#include "logger/views/TextFrm.h"
#include "platform/meter/SimMeterKinds.h"
#include "platform/settings/SettingsStore.h"
#include "platform/visa/visa.h"
#include "tests/logger/support/LinkFixtures.h"
#include "tests/logger/ui/WizardScript.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>

using platform::meter::MakeSimMeter;
using platform::ui::Answer;

namespace {

// Asked on close whenever ProjectModified is set. The trailing space is part of the expected text,
// and the same string is expected again in the exit-failure cases.
constexpr char kSaveQuestion[] = "Present project has been edited,save? ";
constexpr char kSaved[] = "Project have been saved! ";

// Returns an empty array when the file cannot be opened. The before/after check in the exit test
// therefore treats a missing file and an unreadable one alike.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pixels to twips at 1440 per inch of the screen's logical DPI. At 96 dpi, 50 px gives 50*1440/96
// = 750 twips, and 700 px gives 10500. This matches how the stored main-window placement is
// expressed.
float Twips(int pixels) {
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    return static_cast<float>(pixels * 1440 / dpi);
}

// Each test starts with one simulated meter installed and a window already loaded and connected,
// with the wizard cancelled. The meter's log is then cleared so that checks see only what closing
// sends.
class ShutdownTest : public linkfixtures::LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        meter = MakeSimMeter("qt7700", 1);
        linkfixtures::InstallMeters({meter});
        window = std::make_unique<frmMain>();
        testenv::Ui().expectBox("USB connected! ");
        wizardscript::ExpectWizardCancelled();
        window->MDIForm_Load();
        meter->clearLog();
    }
    // Destroys the window at the end of every test, including a window that a test replaced.
    void TearDown() override { window.reset(); }

    std::shared_ptr<platform::meter::SimMeter> meter;
    std::unique_ptr<frmMain> window;
};

TEST_F(ShutdownTest, ClosingStoresThePlacementAndLetsGoOfTheMeter) {
    window->move(50, 40);
    window->resize(700, 500);
    // Taken before closing, because the test then shows that this old session is no longer usable:
    // a print on it must fail with VI_ERROR_INV_OBJECT.
    const std::uint32_t session = InstrumentSession;
    window->close();

    // The window's pixel geometry is stored in twips, so the expectation converts the same pixel
    // values with Twips.
    EXPECT_EQ(LoadMainPlacement(), (WindowPlacement{Twips(50), Twips(40), Twips(700), Twips(500)}));
    EXPECT_EQ(viVPrintf(session, "*IDN?\n"), VI_ERROR_INV_OBJECT);
    EXPECT_TRUE(meter->vendorRequests().empty());  // no run, no stop request
    EXPECT_FALSE(window->TimerCheckUSB->isActive());
    EXPECT_EQ(window->baseFrm(false), nullptr);

    // The next start puts the window back there.
    auto next = std::make_unique<frmMain>();
    testenv::Ui().expectBox("USB connected! ");
    wizardscript::ExpectWizardCancelled();
    next->MDIForm_Load();
    EXPECT_EQ(next->pos(), QPoint(50, 40));
    EXPECT_EQ(next->size(), QSize(700, 500));
}

TEST_F(ShutdownTest, AMinimisedWindowKeepsTheStoredPlacement) {
    // The stored values are already twips. Closing while minimised must leave them exactly as they
    // were.
    SaveMainPlacement({2000, 2100, 7000, 7100});
    window->showMinimized();
    window->close();
    EXPECT_EQ(LoadMainPlacement(), (WindowPlacement{2000, 2100, 7000, 7100}));
}

// With the text list open, closing during a run is refused by it. No stop request reaches the
// meter, and the run and its read timer go on.
TEST_F(ShutdownTest, ClosingDuringARunIsRefusedByTheTextList) {
    // A run needs a project, and an open project has its text list.
    ProjectType = ProjectModeDatalog;
    InitProjectWindows();
    ASSERT_NE(window->textFrm(false), nullptr);
    AcquisitionRunning = FlagTrue;
    window->USBReadTime->start();
    testenv::Ui().expectBox("You can't close this form when the tasks are running!");
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(meter->vendorRequests().empty());
    EXPECT_TRUE(AcquisitionRunning);
    EXPECT_TRUE(window->USBReadTime->isActive());
    EXPECT_NE(window->textFrm(false), nullptr);
}

TEST_F(ShutdownTest, ARunningRunWithoutTheTextListIsStoppedAtTheMeterByItsKind) {
    // Each case pairs a project kind with the vendor request number that stops a run of that kind:
    // 15 for a datalog, 5 for a scan.
    const std::pair<std::uint8_t, int> cases[] = {{ProjectModeDatalog, 15}, {ProjectModeScan, 5}};
    for (const auto& [type, request] : cases) {
        meter->clearLog();
        window = std::make_unique<frmMain>();
        testenv::Ui().expectBox("USB connected! ");
        wizardscript::ExpectWizardCancelled();
        window->MDIForm_Load();
        // Without the text list nothing refuses the close, so closing has to stop the run itself.
        frmMain::UnloadChild(window->textFrm(false));
        meter->clearLog();
        ProjectType = type;
        AcquisitionRunning = FlagTrue;
        window->USBReadTime->start();
        window->close();

        const auto requests = meter->vendorRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].setup.request, request);
        // 0x40 is a host-to-device vendor request with no data stage, matching the zero length.
        EXPECT_EQ(requests[0].setup.requestType, 0x40);
        EXPECT_EQ(requests[0].setup.length, 0);
        EXPECT_EQ(AcquisitionRunning, FlagFalse);
        EXPECT_FALSE(window->USBReadTime->isActive());
    }
}

TEST_F(ShutdownTest, AnEditedProjectIsSavedOnlyWhenAskedAndCalledSavedOnlyWhenItWas) {
    ProjectPath = QDir(testenv::TempFolder()).filePath("edited.mpj");
    ProjectModified = FlagTrue;
    // No writes nothing but still clears the edited flag, so the close goes ahead.
    testenv::Ui().expectBox(kSaveQuestion, Answer::No);
    window->close();
    EXPECT_FALSE(QFileInfo::exists(ProjectPath));
    EXPECT_EQ(ProjectModified, FlagFalse);
    EXPECT_EQ(testenv::Ui().boxes().back().title, "warning!");

    window = std::make_unique<frmMain>();
    testenv::Ui().expectBox("USB connected! ");
    wizardscript::ExpectWizardCancelled();
    window->MDIForm_Load();
    ProjectModified = FlagTrue;
    testenv::Ui().expectBox(kSaveQuestion, Answer::Yes);
    testenv::Ui().expectBox(kSaved);
    window->close();
    // Yes writes the project and then says it was saved. The written file has a fixed size of
    // 20601 bytes.
    EXPECT_EQ(QFileInfo(ProjectPath).size(), 20601);
}

// Yes to the question on Exit, and the project cannot be written: in a folder that is gone, or
// under a name with no project ending, which File > Open takes when a project is inside. The
// failure is told in the user's language and the program stays open with the project and its
// edits; No then leaves.
TEST_F(ShutdownTest, AProjectThatCannotBeSavedOnExitKeepsTheProgramOpen) {
    const QString folder = testenv::TempFolder();
    ProjectType = ProjectModeDatalog;
    // A real project saved and renamed to .dat, so that File > Open accepts it as a project even
    // though its ending is not a project ending.
    ASSERT_TRUE(SaveProjectFile(folder + "/run.mpj"));
    ASSERT_TRUE(QFile::rename(folder + "/run.mpj", folder + "/run.dat"));
    struct Case {
        const char* path;
        bool opened;  // by File > Open
        std::uint8_t language;
        const char* failure;
    } const cases[] = {{"/missing/edited.mpj", false, 1, "Save file unsuccessfully!"},
                       {"/run.dat", true, 1, "Save file unsuccessfully!"},
                       {"/run.dat", true, 0, "文件保存失败！"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        const QString path = folder + c.path;
        window = std::make_unique<frmMain>();
        testenv::Ui().expectBox("USB connected! ");
        wizardscript::ExpectWizardCancelled();
        window->MDIForm_Load();
        window->show();
        ProjectPath = path;
        if (c.opened) {
            testenv::Ui().expectFile(path);
            window->mnuFileOpen_Click();
            ASSERT_EQ(ProjectPath, path);
        }
        // Holds the file's bytes before the failed save, or an empty array when no file exists, so
        // the check after the close shows the file was not touched.
        const QByteArray before = QFileInfo::exists(path) ? ReadAll(path) : QByteArray();
        LanguageIndex = c.language;
        // An edit that must survive the refused close.
        DataLogConfig.RateIndex = 7;
        ProjectModified = FlagTrue;
        testenv::Ui().expectBox(c.language == 1 ? kSaveQuestion : "当前工程已被修改，是否保存？",
                                Answer::Yes);
        testenv::Ui().expectBox(c.failure);
        // Yes with an unwritable path makes close return false. The program stays visible with the
        // path, the edit and the edited flag unchanged.
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(ProjectModified, FlagTrue);
        EXPECT_EQ(ProjectPath, path);
        EXPECT_EQ(DataLogConfig.RateIndex, 7);
        EXPECT_EQ(QFileInfo::exists(path) ? ReadAll(path) : QByteArray(), before);

        testenv::Ui().expectBox(c.language == 1 ? kSaveQuestion : "当前工程已被修改，是否保存？",
                                Answer::No);
        // No on the second question lets the program close. No box in either round may say the
        // project was saved.
        EXPECT_TRUE(window->close());
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
        for (const auto& box : testenv::Ui().boxes())
            EXPECT_NE(box.text, kSaved);
    }
}

TEST_F(ShutdownTest, TheLockCarriesTheTitleAndASecondCopyStartsAnyway) {
    // The lock file sits in the settings folder under AppTitle. While it is held, a second
    // QLockFile cannot take it; after the close it can, and AppMutexHandle is cleared.
    CreateAppMutex();
    ASSERT_TRUE(AppMutexHandle);
    EXPECT_TRUE(AppMutexHandle->isLocked());
    const QString lockPath =
        QDir(platform::settings::StoreFolder()).filePath(QString(AppTitle) + ".lock");
    EXPECT_TRUE(QFileInfo::exists(lockPath));
    QLockFile second(lockPath);
    EXPECT_FALSE(second.tryLock(0));
    window->close();
    EXPECT_FALSE(AppMutexHandle);
    EXPECT_TRUE(second.tryLock(0));
}

TEST_F(ShutdownTest, OpeningAProjectClosesTheGraphsAndShowsTheWindowsOfItsType) {
    // Three graphs are registered in GraphWindows and GraphCount. Opening a project must close
    // them all, leaving each entry null and the count at zero.
    for (int i = 0; i < 3; ++i) {
        GraphWindows[i] = new GraphFrm(i);
        window->mdiArea()->addSubWindow(GraphWindows[i])->show();
        ++GraphCount;
    }
    ProjectType = ProjectModeDatalog;
    InitProjectWindows();
    EXPECT_EQ(ProjectOpen, FlagTrue);
    EXPECT_EQ(GraphCount, 0);
    for (const auto& graph : GraphWindows)
        EXPECT_TRUE(graph.isNull());
    ASSERT_NE(window->textFrm(false), nullptr);
    EXPECT_EQ(window->mdiArea()->activeSubWindow()->widget(), window->textFrm(false));
    EXPECT_TRUE(window->mdiArea()->activeSubWindow()->isMaximized());
    EXPECT_EQ(window->baseFrm(false), nullptr);

    // Task counts left over from before. Opening a scan project resets them and shows the task
    // list maximised as the active child window.
    TaskCount = {3, 2, 1, 4, 0};
    TotalTaskCount = 10;
    ProjectType = ProjectModeScan;
    InitProjectWindows();
    EXPECT_EQ(TotalTaskCount, 0);
    EXPECT_EQ(TaskCount, (TaskCountTable{0, 0, 0, 0, 0}));
    ASSERT_NE(window->baseFrm(false), nullptr);
    const QMdiSubWindow* frame = window->mdiArea()->activeSubWindow();
    EXPECT_EQ(frame->widget(), window->baseFrm(false));
    EXPECT_TRUE(frame->isMaximized());

    // Back to a datalog project: the task list is hidden, not closed.
    ProjectType = ProjectModeDatalog;
    // Returning to a datalog hides the task list's frame without destroying it. Only closing the
    // main window releases both the task list and the text list.
    InitProjectWindows();
    EXPECT_FALSE(window->baseFrm(false)->parentWidget()->isVisible());
    window->close();
    EXPECT_EQ(window->baseFrm(false), nullptr);
    EXPECT_EQ(window->textFrm(false), nullptr);
}

}  // namespace
