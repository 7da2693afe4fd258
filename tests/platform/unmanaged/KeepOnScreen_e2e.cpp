// Windows kept on an 800 x 600 screen of an X server that no window manager runs on: no frame
// ever comes, so such a window is fitted once and then costs the X server no more than any other.

#include "platform/ui/KeepOnScreen.h"
#include "tests/support/Desktop.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <functional>

namespace {

xcb_connection_t* QtConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Requests are numbered in the order a connection sends them; an empty request of our own tells
// the number reached.
unsigned RequestsSent(xcb_connection_t* c) {
    const unsigned reached = xcb_no_operation(c).sequence;
    xcb_flush(c);
    return reached;
}

// What the window costs the X server while the user moves it about and it is drawn again: the
// requests Qt sends for `rounds` moves and repaints, each move seen by Qt before the repaint. Qt
// sometimes draws with fewer requests than it usually takes: the most of a few runs counts.
unsigned RequestsForMovesAndRepaints(QWidget& window, int rounds) {
    const auto moveAndRepaint = [&](QPoint to) {
        window.move(to);
        EXPECT_TRUE(QTest::qWaitFor([&] { return desktop::Area(window).topLeft() == to; }));
        window.repaint();
        QCoreApplication::processEvents();
    };
    xcb_connection_t* c = QtConnection();
    unsigned most = 0;
    for (int run = 0; run < 3; ++run) {
        // From the same place every time: what the window system shows first costs the most.
        moveAndRepaint(QPoint(30, 30));
        const unsigned before = RequestsSent(c);
        for (int round = 0; round < rounds; ++round)
            moveAndRepaint(QPoint(40 + 10 * (round % 2), 60 + 10 * (round % 3)));
        // Less our own two counting requests.
        most = std::max(most, RequestsSent(c) - before - 1);
    }
    return most;
}

class WithoutAWindowManager : public desktop::OnTheDesktop {
protected:
    void SetUp() override {
        desktop::OnTheDesktop::SetUp();
        if (IsSkipped()) return;
        // No frame to wait for.
        ASSERT_FALSE(desktop::WindowManagerRuns());
    }
};

TEST_F(WithoutAWindowManager, AWindowKeptOnTheScreenIsFittedOnceAndThenLeftAlone) {
    const QRect screen(0, 0, 800, 600);
    const struct {
        const char* what;
        std::function<void(QWidget&)> keep;
        QSize size;  // what the window has then
    } cases[] = {
        {"kept on the screen", [](QWidget& w) { platform::ui::KeepOnScreen(w); }, {300, 220}},
        {"given a size on the screen",
         [](QWidget& w) { platform::ui::ResizeOnScreen(w, QSize(340, 260)); },
         {340, 260}},
    };
    constexpr int rounds = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned plainCost = 0;
        {
            // Gone before the other comes, so that neither draws what the other uncovers.
            QWidget plain;
            plain.setGeometry(QRect(QPoint(100, 100), c.size));
            plain.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
            plainCost = RequestsForMovesAndRepaints(plain, rounds);
        }

        QWidget kept;
        // Partly beyond the screen's right and bottom edges.
        kept.setGeometry(600, 450, 300, 220);
        kept.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&kept));
        c.keep(kept);
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(desktop::Area(kept)); }));
        EXPECT_EQ(kept.size(), c.size);
        const unsigned keptCost = RequestsForMovesAndRepaints(kept, rounds);

        EXPECT_LE(keptCost, plainCost + 8) << "plain window: " << plainCost;
    }
}

}  // namespace
