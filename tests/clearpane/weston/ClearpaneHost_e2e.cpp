// A Clearpane host as a client of a Wayland compositor (weston), where only the compositor places
// windows: a drag on the badge is the compositor's move, asked with the press that starts it.

#include "clearpane/Clearpane.h"
#include "tests/support/Compositor.h"
#include "tests/support/Desktop.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace {

constexpr int kLeft = 1;
constexpr int kRight = 3;
// The badge's body, a colour nothing else on the output has; its corners are see-through.
constexpr QRgb kBody = qRgb(30, 160, 90);
constexpr QSize kBadge(240, 160);

QPixmap BadgePicture() {
    QPixmap picture(kBadge);
    picture.fill(QColor::fromRgb(Clearpane::DefaultMaskColor));
    QPainter p(&picture);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(kBody));
    p.drawRoundedRect(QRect(QPoint(0, 0), kBadge), 24, 24);
    return picture;
}

// A frameless host, as a shaped window is, with a button on its badge.
class Badge : public QWidget {
public:
    Badge() : QWidget(nullptr, Qt::FramelessWindowHint) {
        setProperty("picture", BadgePicture());
        pane = new Clearpane(this);
        button = new QPushButton(QStringLiteral("OK"), this);
        button->setGeometry(160, 20, 60, 30);
    }
    Clearpane* pane;
    QPushButton* button;

protected:
    void contextMenuEvent(QContextMenuEvent*) override { pane->popupSysMenu(); }
};

void Click(int button) {
    desktop::PressButton(button);
    desktop::ReleaseButton(button);
}

class WestonClient : public compositor::OnTheCompositor {
protected:
    void SetUp() override {
        compositor::OnTheCompositor::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        badge.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return compositor::AreaOf(kBody).size() == kBadge; }));
    }

    static QPoint Where() { return compositor::AreaOf(kBody).topLeft(); }

    // Presses the left button and waits until the compositor has taken the move over, which it
    // shows by taking the pointer from the badge; false when it does not within a bound. The
    // compositor moves the badge by the pointer's way from where it took the move, so the pointer
    // stays put until then.
    bool PressAndWaitForTheMove() {
        struct Leaves : QObject {
            int count = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Leave) ++count;
                return false;
            }
        } leaves;
        badge.windowHandle()->installEventFilter(&leaves);
        desktop::PressButton(kLeft);
        const bool taken = QTest::qWaitFor([&] { return leaves.count > 0; });
        badge.windowHandle()->removeEventFilter(&leaves);
        return taken;
    }

    Badge badge;
};

TEST_F(WestonClient, TheBadgeFollowsThePointerWhileTheLeftButtonIsHeld) {
    const QPoint start = Where();
    const QPoint placed = badge.pos();
    const QPoint grip = start + QPoint(60, 100);
    const QPoint by(-90, 70);
    desktop::MovePointer(grip);
    ASSERT_TRUE(PressAndWaitForTheMove());
    for (int step = 1; step <= 4; ++step)
        desktop::MovePointer(grip + by * step / 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Where() == start + by; }))
        << Where().x() << "," << Where().y();
    desktop::ReleaseButton(kLeft);
    // Let go, the badge stays where it was carried.
    desktop::MovePointer(grip);
    EXPECT_FALSE(QTest::qWaitFor([&] { return Where() != start + by; }, 300));
    // The compositor placed it; the control moved nothing itself.
    EXPECT_EQ(badge.pos(), placed);

    // The click is over: the badge takes the next one, at its new place.
    int clicks = 0;
    QObject::connect(badge.button, &QPushButton::clicked, [&] { ++clicks; });
    desktop::MovePointer(start + by + badge.button->geometry().center());
    Click(kLeft);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }));
}

// The system menu's Move, chosen with the pointer, is asked of the compositor too: the control
// neither takes the pointer nor moves the window itself. (weston starts a move only while the
// press that asked for it is held, so here the badge stays where it is.)
TEST_F(WestonClient, TheSystemMenusMoveIsLeftToTheCompositor) {
    const QPoint start = Where();
    const QPoint placed = badge.pos();
    desktop::MovePointer(start + QPoint(30, 30));
    Click(kRight);
    QMenu* menu = badge.pane->systemMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction* move = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("&Move")) move = action;
    ASSERT_NE(move, nullptr);
    // Qt knows where the menu stands beside the badge, as the compositor placed it.
    const QPoint entry = start + menu->geometry().topLeft() - badge.geometry().topLeft() +
                         menu->actionGeometry(move).center();
    desktop::MovePointer(entry);
    Click(kLeft);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
    // The chosen command runs queued.
    QCoreApplication::sendPostedEvents(badge.pane, QEvent::MetaCall);
    for (const QPoint to : {start + QPoint(80, 60), start + QPoint(140, 110)})
        desktop::MovePointer(to);
    EXPECT_FALSE(QTest::qWaitFor([&] { return badge.pos() != placed; }, 300));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

}  // namespace
