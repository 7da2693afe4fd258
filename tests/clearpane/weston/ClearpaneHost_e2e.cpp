// A Clearpane host as a client of a Wayland compositor (weston), where only the compositor places
// windows: a drag on the badge is the compositor's move, asked with the press that starts it.

#include "clearpane/Clearpane.h"
#include "clearpane/demo/DemoHost.h"
#include "tests/support/Compositor.h"
#include "tests/support/Desktop.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <optional>
#include <vector>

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

// The demo's badge on the output: the place where the output shows its picture pixel for pixel,
// save under its close button and the pointer; empty while it shows nowhere.
std::optional<QPoint> FindDemo(const QImage& shown, const DemoHost& demo) {
    const QImage picture = demo.property("picture").value<QPixmap>().toImage();
    const QRgb see = Clearpane::DefaultMaskColor;
    QRect covered;
    for (const QWidget* child : demo.findChildren<QWidget*>())
        if (child != demo.pane()) covered |= child->geometry();
    std::vector<QPoint> body;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & RGB_MASK) != see && !covered.contains(x, y))
                body.emplace_back(x, y);
    // The pointer's sprite may hide a few pixels.
    const std::size_t hidden = body.size() / 100;
    const QPoint anchor = body[body.size() / 2];
    const QRgb mark = picture.pixel(anchor);
    for (int y = anchor.y(); y + picture.height() - anchor.y() <= shown.height(); ++y) {
        for (int x = anchor.x(); x + picture.width() - anchor.x() <= shown.width(); ++x) {
            if (shown.pixel(x, y) != mark) continue;
            const QPoint at(x - anchor.x(), y - anchor.y());
            std::size_t wrong = 0;
            for (const QPoint p : body)
                if (shown.pixel(at + p) != picture.pixel(p) && ++wrong > hidden) break;
            if (wrong <= hidden) return at;
        }
    }
    return std::nullopt;
}

// The demo's badge shows on the compositor as it does under X11: its see-through corners show what
// is behind it, not a window's background.
using WestonDemo = compositor::OnTheCompositor;

TEST_F(WestonDemo, ItsSeeThroughPartsShowWhatIsBehindIt) {
    const QImage behind = compositor::Output();
    DemoHost demo;
    demo.show();
    std::optional<QPoint> at;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (at = FindDemo(compositor::Output(), demo)).has_value(); }));
    const QImage shown = compositor::Output();
    const QImage picture = demo.property("picture").value<QPixmap>().toImage();
    int seeThrough = 0;
    int hidden = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if ((picture.pixel(x, y) & RGB_MASK) != Clearpane::DefaultMaskColor) continue;
            ++seeThrough;
            const QPoint p = *at + QPoint(x, y);
            if (shown.pixel(p) != behind.pixel(p)) ++hidden;
        }
    }
    ASSERT_GT(seeThrough, 0);
    EXPECT_LE(hidden, seeThrough / 100) << hidden << " of " << seeThrough << " hidden";
}

}  // namespace
