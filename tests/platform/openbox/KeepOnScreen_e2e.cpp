// Windows kept on an 800 x 600 desktop under a window manager. A program's main window shown at
// the screen's top edge, as a place stored without its frame puts it: once framed, its title bar
// stands within the screen. A dialog given its size before the window manager has framed it, as a
// file dialog fitting its columns is: whichever the window manager takes first, Qt's place, the
// size or the frame, the dialog ends within the screen with its frame, at the size asked for, and
// Qt knows where it stands.

#include "platform/ui/KeepOnScreen.h"
#include "tests/support/Desktop.h"

#include <QDialog>
#include <QMainWindow>
#include <QTest>

namespace {

using KeptOnTheScreen = desktop::OnTheDesktop;

TEST_F(KeptOnTheScreen, AMainWindowShownAtTheTopEdgeEndsWithItsFrameWithinTheScreen) {
    const QRect work = desktop::WorkArea();
    const struct {
        const char* what;
        QRect place;  // the window's own area
    } cases[] = {
        {"at the top edge", QRect(100, 0, 600, 400)},
        {"as large as the screen", QRect(0, 0, 800, 600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Tallowprobe"));
        window.setGeometry(c.place);
        window.show();
        platform::ui::KeepOnScreen(window);
        ASSERT_TRUE(desktop::WaitForFrame(window));
        const bool within = QTest::qWaitFor([&] {
            return window.geometry() == desktop::Area(window) &&
                   work.contains(desktop::FramedArea(window));
        });
        const QRect framed = desktop::FramedArea(window);
        EXPECT_TRUE(within) << "framed " << framed.x() << "," << framed.y() << " " << framed.width()
                            << "x" << framed.height();
        // A title bar: what stood at the top edge moved down.
        EXPECT_GT(desktop::Frame(window).top(), 0);
    }
}

using SizedBeforeItIsFramed = desktop::OnTheDesktop;

TEST_F(SizedBeforeItIsFramed, EndsWithinTheScreenAtTheSizeAskedFor) {
    const QRect work = desktop::WorkArea();
    const struct {
        const char* what;
        QRect program;  // the program window's own area, which the dialog opens over
    } cases[] = {
        // Qt puts the dialog's own corner at the screen's, its title bar above the screen.
        {"over a window in the top-left corner", QRect(1, 20, 300, 200)},
        {"over a window in the bottom-right corner", QRect(460, 330, 330, 260)},
        {"over a window filling the screen", QRect(1, 20, 798, 575)},
    };
    const QSize asked(700, 400);
    // The window manager takes the requests as it comes to them: each order shows in some runs.
    constexpr int runs = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QMainWindow program;
        program.setWindowTitle(QStringLiteral("Kestrelview"));
        program.setGeometry(c.program);
        program.show();
        ASSERT_TRUE(desktop::WaitForFrame(program));
        for (int run = 0; run < runs; ++run) {
            SCOPED_TRACE(run);
            QDialog dialog(&program);
            dialog.setWindowTitle(QStringLiteral("Save"));
            dialog.resize(600, 400);
            // As the file dialog is made: placed by its own corner.
            dialog.winId();
            dialog.show();
            platform::ui::ResizeOnScreen(dialog, asked);
            const bool settled = QTest::qWaitFor([&] {
                return dialog.geometry() == desktop::Area(dialog) &&
                       desktop::Area(dialog).size() == asked &&
                       work.contains(desktop::FramedArea(dialog));
            });
            const QRect framed = desktop::FramedArea(dialog);
            const QRect known = dialog.geometry();
            EXPECT_TRUE(settled) << "framed " << framed.x() << "," << framed.y() << " "
                                 << framed.width() << "x" << framed.height() << ", Qt's "
                                 << known.x() << "," << known.y() << " " << known.width() << "x"
                                 << known.height();
        }
    }
}

}  // namespace
