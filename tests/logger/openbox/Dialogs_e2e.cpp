// Tarnwick's dialogs on an 800 x 600 desktop under openbox, twm or no window manager, as a user
// meets them: Qt places each over the main window, and once the window manager has framed it the
// dialog stands with its frame, its title bar included, within the screen, in English and in
// Chinese, each time it is shown.

#include "logger/app/MainModule.h"
#include "logger/app/frmMain.h"
#include "logger/core/DataDefine.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/tasks/EditTskFrm.h"
#include "logger/ui/ConfigureFrm.h"
#include "logger/ui/RegeditModule.h"
#include "platform/meter/SimMeterKinds.h"
#include "tests/logger/support/LinkFixtures.h"
#include "tests/logger/ui/WizardScript.h"
#include "tests/support/Desktop.h"
#include "tests/support/RealUi.h"
#include "tests/support/TestEnvironment.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

enum Language : std::int16_t { Chinese = 0, English = 1 };

// A dialog as it stood when the wait for it to settle ended, its frame included.
struct Seen {
    QString title;
    QRect framed;
    bool onTheScreen = false;
};

class DialogsOnTheDesktop : public desktop::OnTheDesktop {
protected:
    void TearDown() override {
        EditTskFrm::Unload();
        window.reset();
    }

    // A first start on one meter, in English, the main window where a first start puts it; then
    // switched to `language` as the Options dialog switches it, with a new scan project's task list
    // open.
    void Start(Language language) {
        EditTskFrm::Unload();
        window.reset();
        testenv::ResetForTest();
        ResetGlobalState();
        InitGlobalDefaults();
        linkfixtures::InstallMeters({platform::meter::MakeSimMeter("qt7700", 1)});
        testenv::Ui().expectBox(QStringLiteral("USB connected! "));
        wizardscript::ExpectWizardCancelled();
        window = std::make_unique<frmMain>();
        window->MDIForm_Load();
        LanguageIndex = language;
        ApplyLanguageToAllForms();
        ProjectType = ProjectModeScan;
        InitProjectWindows();
        ASSERT_NE(BaseFrm::Loaded(), nullptr);
    }

    // Opens a dialog as `open` does, the program's real dialogs in their own modal loops, and
    // tells where each dialog it showed stood once it had settled on the screen.
    static std::vector<Seen> Open(const std::function<void()>& open) {
        std::vector<Seen> seen;
        testenv::RealDialogs real([&](QDialog& dialog) {
            const bool settled = desktop::SettlesWithinTheScreen(dialog);
            seen.push_back({dialog.windowTitle(), desktop::FramedArea(dialog), settled});
            dialog.reject();
        });
        open();
        return seen;
    }

    static void ExpectOnTheScreen(const std::vector<Seen>& seen, std::size_t dialogs) {
        ASSERT_EQ(seen.size(), dialogs);
        for (const Seen& s : seen)
            EXPECT_TRUE(s.onTheScreen)
                << s.title.toStdString() << " framed " << s.framed.x() << "," << s.framed.y() << " "
                << s.framed.width() << "x" << s.framed.height();
    }

    std::unique_ptr<frmMain> window;
};

TEST_F(DialogsOnTheDesktop, TheScanConfigurationStandsWithinTheScreenInBothLanguages) {
    for (const Language language : {English, Chinese}) {
        SCOPED_TRACE(language == English ? "English" : "Chinese");
        Start(language);
        ExpectOnTheScreen(Open([&] { ShowConfigureFrm(window.get()); }), 1);
        // Shown again, a new dialog is placed anew.
        ExpectOnTheScreen(Open([&] { ShowConfigureFrm(window.get()); }), 1);
    }
}

TEST_F(DialogsOnTheDesktop, TheTaskEditorStandsWithinTheScreenFromItsFirstShowingOn) {
    for (const Language language : {English, Chinese}) {
        SCOPED_TRACE(language == English ? "English" : "Chinese");
        Start(language);
        ASSERT_EQ(EditTskFrm::Loaded(), nullptr);
        // Its first showing in the session, then shown again after it was hidden.
        for (int showing = 0; showing < 2; ++showing) {
            SCOPED_TRACE(showing);
            ExpectOnTheScreen(
                Open([] { QTest::mouseClick(BaseFrm::Loaded()->AddTskButton, Qt::LeftButton); }),
                1);
        }
    }
}

}  // namespace
