// The Clearpane demo on a desktop under openbox, placed and shown as the demo starts: the badge
// follows the pointer from its very first drag on, and from its system menu's Move, and the menu
// opens at the point of the badge it is asked for.

#include "clearpane/Clearpane.h"
#include "clearpane/demo/DemoHost.h"
#include "tests/support/Desktop.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <X11/keysym.h>

#include <optional>
#include <vector>

namespace {

// Where the demo places its badge before showing it.
constexpr QPoint kPlaced(200, 150);
constexpr int kLeft = 1;
constexpr int kRight = 3;

class FreshDemo : public desktop::OnTheDesktop {
protected:
    void SetUp() override {
        desktop::OnTheDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        host.move(kPlaced);
        host.show();
        ASSERT_TRUE(desktop::WaitForFrame(host));
        ASSERT_EQ(desktop::Area(host).topLeft(), kPlaced);
    }

    // Moves the pointer to `to`, a pixel to and fro until the badge starts to move (the window
    // manager takes a move over a moment after it is asked to, and the pointer's moves before that
    // are lost on it), then waits for the badge to stand at `expected`. Returns where it stands
    // then, or when the wait ends.
    QPoint CarryTo(QPoint to, QPoint expected) {
        const QPoint start = desktop::Area(host).topLeft();
        (void)QTest::qWaitFor([&] {
            desktop::MovePointer(to + QPoint(1, 0));
            desktop::MovePointer(to);
            return desktop::Area(host).topLeft() != start;
        });
        (void)QTest::qWaitFor([&] { return desktop::Area(host).topLeft() == expected; });
        return desktop::Area(host).topLeft();
    }

    // Clicks where the pointer is.
    static void Click(int button) {
        desktop::PressButton(button);
        desktop::ReleaseButton(button);
    }

    // Opens the system menu with the right button on the badge and chooses Move with the left.
    // Returns where the pointer chose it.
    QPoint ChooseMove() {
        const QPoint at = desktop::Area(host).topLeft() + QPoint(90, 130);
        desktop::MovePointer(at);
        Click(kRight);
        QMenu* menu = host.pane()->systemMenu();
        [&] {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return menu->isVisible() && desktop::Shown(*menu); }));
        }();
        QAction* move = MenuEntry(QStringLiteral("&Move"));
        if (!move) {
            ADD_FAILURE() << "the menu has no Move";
            return at;
        }
        const QPoint entry = desktop::Area(*menu).topLeft() + menu->actionGeometry(move).center();
        desktop::MovePointer(entry);
        Click(kLeft);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
        // The chosen command runs queued; it starts before the pointer moves on, as a user's hand
        // is slower than that.
        QCoreApplication::sendPostedEvents(host.pane(), QEvent::MetaCall);
        return entry;
    }

    QAction* MenuEntry(const QString& text) {
        for (QAction* action : host.pane()->systemMenu()->actions())
            if (action->text() == text) return action;
        return nullptr;
    }

    DemoHost host;
};

TEST_F(FreshDemo, TheFirstDragCarriesTheBadgeWithThePointer) {
    const QPoint grip = kPlaced + QPoint(180, 120);
    const QPoint by(100, 80);
    desktop::MovePointer(grip);
    desktop::PressButton(kLeft);
    EXPECT_EQ(CarryTo(grip + by, kPlaced + by), kPlaced + by);
    desktop::ReleaseButton(kLeft);
    // Let go, the badge stays, and Qt learns where.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.geometry().topLeft() == kPlaced + by; }))
        << host.geometry().x() << "," << host.geometry().y();
    EXPECT_EQ(desktop::Area(host).topLeft(), kPlaced + by);
}

// Move, chosen from the menu the right button opened, carries the badge from where the pointer
// chose it until the next click.
TEST_F(FreshDemo, TheSystemMenusMoveCarriesTheBadgeFromWhereItWasChosen) {
    const QPoint entry = ChooseMove();
    if (HasFatalFailure()) return;

    const QPoint by(-70, 90);
    EXPECT_EQ(CarryTo(entry + by, kPlaced + by), kPlaced + by);
    // The next click ends the move: the pointer then goes without the badge.
    Click(kLeft);
    ASSERT_TRUE(desktop::WaitUntilThePointerIsFree());
    desktop::MovePointer(entry);
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.geometry().topLeft() == kPlaced + by; }))
        << host.geometry().x() << "," << host.geometry().y();
    EXPECT_EQ(desktop::Area(host).topLeft(), kPlaced + by);
}

// In a move from the system menu each arrow key moves the badge 8 pixels; Enter ends the move
// there and Escape takes it back. The pointer then goes without the badge, which stays open.
TEST_F(FreshDemo, TheSystemMenusMoveTakesArrowKeysAndEndsAtEnterOrEscape) {
    const struct {
        std::vector<std::uint32_t> arrows;
        QPoint by;
        std::uint32_t end;
    } cases[] = {
        {{XK_Right, XK_Right, XK_Right, XK_Down, XK_Down}, {24, 16}, XK_Return},
        {{XK_Left, XK_Up, XK_Up}, {-8, -16}, XK_Escape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end == XK_Return ? "Enter" : "Escape");
        const QPoint start = desktop::Area(host).topLeft();
        const QPoint entry = ChooseMove();
        if (HasFailure()) return;
        // The badge follows the pointer first, so the move has begun before the keys come.
        const QPoint pulled(10, 10);
        ASSERT_EQ(CarryTo(entry + pulled, start + pulled), start + pulled);
        for (std::uint32_t arrow : c.arrows)
            desktop::TypeKey(arrow);
        const QPoint keyed = start + pulled + c.by;
        EXPECT_TRUE(QTest::qWaitFor([&] { return desktop::Area(host).topLeft() == keyed; }))
            << desktop::Area(host).x() << "," << desktop::Area(host).y();

        desktop::TypeKey(c.end);
        const QPoint ended = c.end == XK_Return ? keyed : start;
        EXPECT_TRUE(QTest::qWaitFor([&] { return desktop::Area(host).topLeft() == ended; }))
            << desktop::Area(host).x() << "," << desktop::Area(host).y();
        ASSERT_TRUE(desktop::WaitUntilThePointerIsFree());
        desktop::MovePointer(entry + QPoint(60, 40));
        EXPECT_EQ(desktop::Area(host).topLeft(), ended);
        EXPECT_TRUE(host.isVisible());
        EXPECT_TRUE(desktop::Shown(host));
    }
}

TEST_F(FreshDemo, TheSystemMenuOpensAtThePointOfTheBadgeItIsAskedFor) {
    const struct {
        std::optional<int> x, y;
        QPoint at;
    } cases[] = {{20, std::nullopt, {20, 0}}, {40, 30, {40, 30}}, {std::nullopt, 25, {0, 25}}};
    QMenu* menu = host.pane()->systemMenu();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        host.pane()->popupSysMenu(0, c.x, c.y);
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop::Shown(*menu); }));
        EXPECT_EQ(desktop::Area(*menu).topLeft(), kPlaced + c.at);
        menu->hide();
    }
}

}  // namespace
