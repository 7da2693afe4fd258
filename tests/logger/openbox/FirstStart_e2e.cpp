// Tarnwick starting on an 800 x 600 desktop under openbox: once the window manager has framed the
// main window, the window and its frame stand within the screen, the status bar in sight.

#include "logger/app/frmMain.h"
#include "logger/core/DataDefine.h"
#include "logger/ui/RegeditModuleSettings.h"
#include "platform/meter/SimMeterKinds.h"
#include "tests/logger/support/LinkFixtures.h"
#include "tests/logger/ui/WizardScript.h"
#include "tests/support/Desktop.h"
#include "tests/support/TestEnvironment.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include <memory>
#include <optional>

namespace {

float Twips(int pixels) {
    return static_cast<float>(pixels * 1440.0 /
                              QGuiApplication::primaryScreen()->logicalDotsPerInch());
}

class StartOnTheDesktop : public desktop::OnTheDesktop {
protected:
    // A fresh start in English on one meter, with this placement in the settings store, if any.
    void Start(const std::optional<QRect>& stored) {
        window.reset();
        testenv::ResetForTest();
        ResetGlobalState();
        InitGlobalDefaults();
        LanguageIndex = 1;
        linkfixtures::InstallMeters({platform::meter::MakeSimMeter("qt7700", 1)});
        if (stored)
            SaveMainPlacement({Twips(stored->x()), Twips(stored->y()), Twips(stored->width()),
                               Twips(stored->height())});
        testenv::Ui().expectBox(QStringLiteral("USB connected! "));
        wizardscript::ExpectWizardCancelled();
        window = std::make_unique<frmMain>();
        window->MDIForm_Load();
    }

    std::unique_ptr<frmMain> window;
};

TEST_F(StartOnTheDesktop, TheFramedMainWindowStandsWithinTheScreen) {
    const QRect work = desktop::WorkArea();
    ASSERT_EQ(work, QRect(0, 0, 800, 600));
    const struct {
        const char* what;
        std::optional<QRect> stored;
    } starts[] = {
        {"a first start", std::nullopt},
        {"a place as large as the screen", QRect(0, 0, 800, 600)},
        {"a place in the corner that fits only without its frame", QRect(420, 330, 380, 270)},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.what);
        Start(start.stored);
        ASSERT_TRUE(desktop::WaitForFrame(*window));
        ASSERT_FALSE(desktop::Frame(*window).isNull());

        // Once Qt knows where the window stands, nothing it asked for from an older idea of the
        // place can still move it.
        const bool within = QTest::qWaitFor([&] {
            return window->geometry() == desktop::Area(*window) &&
                   work.contains(desktop::FramedArea(*window));
        });
        const QRect framed = desktop::FramedArea(*window);
        EXPECT_TRUE(within) << framed.x() << "," << framed.y() << " " << framed.width() << "x"
                            << framed.height();
        const QStatusBar* bar = window->statusBar();
        const QRect barArea(desktop::Area(*window).topLeft() + bar->mapTo(window.get(), QPoint()),
                            bar->size());
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(work.contains(barArea)) << barArea.x() << "," << barArea.y() << " "
                                            << barArea.width() << "x" << barArea.height();
    }
}

}  // namespace
