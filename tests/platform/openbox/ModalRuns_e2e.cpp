// The dialogs both programs show through the user-interaction layer, on an 800 x 600 desktop under
// openbox, twm or no window manager: Qt places each over the program's window, reckoning with a
// frame it can only guess, as a place the program chose; once framed, each stands with its frame,
// its title bar included, within the screen, and one that cannot be made as low as the screen with
// its title bar on it.

#include "platform/ui/Ui.h"
#include "tests/support/Desktop.h"
#include "tests/support/RealUi.h"

#include <QDialog>
#include <QMainWindow>
#include <QTest>

#include <functional>

namespace {

using ModalRunsOnTheDesktop = desktop::OnTheDesktop;

// A dialog of the program's, opening at `size`, run as every modal window is.
std::function<void(QWidget& program)> Dialog(QSize size, QSize minimum) {
    return [=](QWidget& program) {
        QDialog dialog(&program);
        dialog.setWindowTitle(QStringLiteral("Configure"));
        dialog.setMinimumSize(minimum);
        dialog.resize(size);
        platform::ui::RunModal(dialog);
    };
}

TEST_F(ModalRunsOnTheDesktop, EachDialogStandsWithinTheScreenWithItsFrame) {
    const struct {
        const char* what;
        QRect program;  // the program window's own area, which the dialog opens over
        std::function<void(QWidget& program)> open;
    } cases[] = {
        // Centred over the window, Qt puts the dialog's own corner at the screen's.
        {"a dialog over a window in the top-left corner", QRect(1, 20, 300, 200),
         Dialog({500, 420}, {})},
        {"a dialog taller than the screen", QRect(1, 20, 798, 575), Dialog({480, 700}, {480, 700})},
        {"a dialog opening taller than the screen, which it can be made to fit",
         QRect(1, 20, 798, 575), Dialog({480, 700}, {300, 200})},
        {"a message box over a window in the top-left corner", QRect(1, 20, 300, 120),
         [](QWidget&) {
             platform::ui::MsgBox(QStringLiteral("Item is running!Restart?"),
                                  platform::ui::Buttons::YesNo, platform::ui::Icon::Question);
         }},
        {"the colour dialog over a window in the top-left corner", QRect(1, 20, 300, 200),
         [](QWidget&) { platform::ui::ui().colour(Qt::red, QStringLiteral("Colour")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QMainWindow program;
        program.setWindowTitle(QStringLiteral("Kestrelview"));
        program.setGeometry(c.program);
        program.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&program));

        int shown = 0;
        testenv::RealDialogs real([&](QDialog& dialog) {
            ++shown;
            EXPECT_TRUE(desktop::SettlesWithinTheScreen(dialog))
                << "framed " << desktop::FramedArea(dialog).x() << ","
                << desktop::FramedArea(dialog).y() << " " << desktop::FramedArea(dialog).width()
                << "x" << desktop::FramedArea(dialog).height();
            dialog.reject();
        });
        c.open(program);
        EXPECT_EQ(shown, 1);
    }
}

}  // namespace
