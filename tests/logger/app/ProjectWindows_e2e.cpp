// The child windows of the open project's kind, whatever project was open before: a datalog
// project never shows the scan task list, whatever the user does in it, and a scan project opened
// again shows it as it did the first time.

#include "logger/app/MainModule.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/ui/DataLogFrm.h"
#include "logger/ui/OptionFrm.h"
#include "logger/views/GraphFrm.h"
#include "tests/logger/support/RunFixtures.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

namespace {

class ProjectWindowsE2e : public runfixtures::RunWindowTest {
protected:
    // Whether the scan task list stands in the main window's area.
    bool TaskListShown() {
        const BaseFrm* list = window->baseFrm(false);
        return list && list->isVisibleTo(window.get());
    }
    QMdiSubWindow* TaskListFrame() {
        return qobject_cast<QMdiSubWindow*>(window->baseFrm(false)->parentWidget());
    }
    void Choose(const char* menuItem) { window->findChild<QAction*>(menuItem)->trigger(); }
    void ChooseLanguage(int language) {
        testenv::Ui().expectModal([language](QDialog& dialog) {
            auto& options = static_cast<OptionFrm&>(dialog);
            options.Language_Option[language]->click();
            options.OkButton->click();
            return dialog.result();
        });
        Choose("mnuToolsOptions");
    }
    void NewProject(const QString& name, bool scan) {
        wizardscript::ExpectWizardNewProject(testenv::TempFolder(), name, scan);
        Choose("mnuFileNew");
    }
};

// The user leaves the scan task list as it was opened (maximised), arranged by the Window menu,
// or closed by its close box, and then opens a datalog project: there it never shows, whatever
// window comes forward or whatever arranges them.
TEST_F(ProjectWindowsE2e, ADatalogProjectNeverShowsTheScanTaskListWhateverTheUserDoesThere) {
    struct Before {
        const char* what;
        std::function<void(QMdiSubWindow&)> leave;
    };
    const Before befores[] = {
        {"maximised", [](QMdiSubWindow&) {}},
        {"cascaded", [this](QMdiSubWindow&) { Choose("mnuWindowCascade"); }},
        {"closed",
         [](QMdiSubWindow& frame) {
             frame.close();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }},
    };
    for (const Before& before : befores) {
        SCOPED_TRACE(before.what);
        const QString scanName = QStringLiteral("scan ") + QString::fromLatin1(before.what);
        NewProject(scanName, true);
        ASSERT_EQ(ProjectType, ProjectModeScan);
        ASSERT_TRUE(TaskListShown());
        QPointer<BaseFrm> list = window->baseFrm(false);
        QPointer<QMdiSubWindow> frame = TaskListFrame();
        ASSERT_TRUE(frame->isMaximized());
        before.leave(*frame);

        NewProject(QStringLiteral("dl ") + QString::fromLatin1(before.what), false);
        ASSERT_EQ(ProjectType, ProjectModeDatalog);
        EXPECT_FALSE(TaskListShown());

        // A run of five readings, ended by its count; its data are not saved.
        Datalog(5, StopCount, 5);
        Click("Start");
        ASSERT_TRUE(AcquisitionRunning);
        TickWhileRunning(100);
        ASSERT_FALSE(AcquisitionRunning);

        const std::pair<const char*, std::function<void()>> steps[] = {
            {"Graph", [this] { window->FormToolbar_ButtonClick("Graph"); }},
            {"Cascade", [this] { Choose("mnuWindowCascade"); }},
            {"Tile horizontally", [this] { Choose("mnuWindowTileHorizontal"); }},
            {"Tile vertically", [this] { Choose("mnuWindowTileVertical"); }},
            {"Text", [this] { window->FormToolbar_ButtonClick("Text"); }},
            {"Graph again", [this] { window->FormToolbar_ButtonClick("Graph"); }},
            {"the next window", [this] { window->mdiArea()->activateNextSubWindow(); }},
            {"the graph maximised", [] { GraphWindows[0]->parentWidget()->showMaximized(); }},
            {"Task",
             [this] {
                 testenv::Ui().expectModal([](QDialog& dialog) {
                     static_cast<DataLogFrm&>(dialog).CancelButton->click();
                     return dialog.result();
                 });
                 window->FormToolbar_ButtonClick("Task");
             }},
            {"Chinese", [this] { ChooseLanguage(0); }},
            {"English", [this] { ChooseLanguage(1); }},
            {"the graph closed", [] { GraphWindows[0]->parentWidget()->close(); }},
        };
        for (const auto& [what, act] : steps) {
            act();
            // What the windows do once the main window has been laid out again.
            QCoreApplication::processEvents();
            EXPECT_FALSE(TaskListShown()) << what;
        }
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);

        // The scan project opened again shows its task list maximised and in front: the same
        // one, hidden meanwhile, unless the user closed it.
        testenv::Ui().expectFile(testenv::TempFolder() + "/" + scanName + ".mpj");
        Choose("mnuFileOpen");
        ASSERT_EQ(ProjectType, ProjectModeScan);
        ASSERT_TRUE(TaskListShown());
        EXPECT_EQ(list.isNull(), frame.isNull());
        if (list) {
            EXPECT_EQ(window->baseFrm(false), list.data());
        }
        EXPECT_TRUE(TaskListFrame()->isMaximized());
        EXPECT_EQ(window->mdiArea()->activeSubWindow(), TaskListFrame());
    }
}

}  // namespace
