// Windows kept on an 800 x 600 screen of an X server that no window manager runs on: no frame
// ever comes, so such a window is fitted once and then costs the X server no more than it did
// before.

#include "platform/ui/KeepOnScreen.h"
#include "tests/support/Desktop.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <functional>
#include <limits>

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

// Counts the moves Qt has taken in for a window: those the window system told it of.
class MovesTakenIn final : public QObject {
public:
    explicit MovesTakenIn(QWindow& window) { window.installEventFilter(this); }
    int count() const { return count_; }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Move) ++count_;
        return false;
    }

private:
    int count_ = 0;
};

// What the window costs the X server while the user moves it about and it is drawn again: the
// requests Qt sends for `rounds` moves and repaints. Each move is taken in by Qt before the
// repaint, so that what Qt sends for a move falls within that move's round however late the X
// server answers. What the window system shows first costs the most: every run starts from the
// same place, and the least of a few runs counts.
unsigned RequestsForMovesAndRepaints(QWidget& window, int rounds) {
    MovesTakenIn moves(*window.windowHandle());
    const auto moveAndRepaint = [&](QPoint to) {
        const int before = moves.count();
        window.move(to);
        EXPECT_TRUE(QTest::qWaitFor([&] { return moves.count() > before; }));
        window.repaint();
        QCoreApplication::processEvents();
    };
    xcb_connection_t* c = QtConnection();
    unsigned least = std::numeric_limits<unsigned>::max();
    for (int run = 0; run < 3; ++run) {
        moveAndRepaint(QPoint(30, 30));
        const unsigned before = RequestsSent(c);
        for (int round = 0; round < rounds; ++round)
            moveAndRepaint(QPoint(40 + 10 * (round % 2), 60 + 10 * (round % 3)));
        // Less our own two counting requests.
        least = std::min(least, RequestsSent(c) - before - 1);
    }
    return least;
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
        // Partly beyond the screen's right and bottom edges.
        const QRect beyond(600, 450, 300, 220);
        QWidget window;
        window.setGeometry(beyond);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Like with like: the same window before it is kept on the screen.
        const unsigned plainCost = RequestsForMovesAndRepaints(window, rounds);

        window.setGeometry(beyond);
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop::Area(window) == beyond; }));
        c.keep(window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(desktop::Area(window)); }));
        EXPECT_EQ(window.size(), c.size);
        const unsigned keptCost = RequestsForMovesAndRepaints(window, rounds);

        EXPECT_LE(keptCost, plainCost) << "before it was kept on the screen: " << plainCost;
    }
}

}  // namespace
