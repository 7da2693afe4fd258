/*
 * Tests the geometry that places windows: fitting a client rectangle and its frame into a screen's
 * free area, choosing the screen a window opens on, and centring a first window together with its
 * frame. Screens are plain rectangles here, so no window system takes part.
 */
#include "platform/ui/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

using platform::ui::CentredInScreen;
using platform::ui::FitIntoScreen;
using platform::ui::OpeningScreen;

// Four pixels on the left, right and bottom, and 28 on top for the title bar, around the client
// rectangle.
const QMargins kFrame(4, 28, 4, 4);
// An 800 x 600 screen to the right of a desktop 1600 pixels wide.
const QRect kLaptop(1600, 0, 800, 600);

TEST(WindowPlacement, AWindowIsFittedWithItsFrameIntoTheFreeArea) {
    const struct {
        const char* what;
        QRect window;
        QSize minimum;
        QRect fitted;
    } cases[] = {
        {"fits: stays", QRect(1700, 100, 500, 400), QSize(300, 200), QRect(1700, 100, 500, 400)},
        {"larger than the screen: shrunk to it", QRect(1640, 30, 1400, 900), QSize(300, 200),
         QRect(1604, 28, 792, 568)},
        {"partly off the right foot: moved in", QRect(2200, 400, 500, 400), QSize(300, 200),
         QRect(1896, 196, 500, 400)},
        {"title bar above the screen: moved down", QRect(1700, 5, 500, 400), QSize(300, 200),
         QRect(1700, 28, 500, 400)},
        {"cannot shrink enough: its title bar stays on the screen", QRect(1500, 300, 900, 700),
         QSize(900, 700), QRect(1604, 28, 900, 700)},
    };
    // For example, 1400 x 900 shrinks to 800-8 by 600-32, which is 792 x 568 at 1604,28; off the
    // right edge, x = 2399-4-500+1 = 1896 and y = 599-4-400+1 = 196. A 900 x 700 minimum keeps its
    // size and is placed so its title bar stays on the screen.
    for (const auto& c : cases)
        EXPECT_EQ(FitIntoScreen(c.window, kFrame, kLaptop, c.minimum), c.fitted) << c.what;
}

TEST(WindowPlacement, AWindowOpensOnTheScreenThatHoldsItsCentreElseTheOneItOverlapsMost) {
    const QRect desktop(0, 0, 1600, 1000);
    const QList<QRect> screens = {desktop, kLaptop};
    const QRect fallback = desktop;
    // Its centre, about 1990,280, lies on the laptop screen.
    EXPECT_EQ(OpeningScreen(QRect(1640, 30, 700, 500), screens, fallback), kLaptop);
    // Its centre below the laptop's foot, most of it on the laptop.
    EXPECT_EQ(OpeningScreen(QRect(1700, 500, 600, 400), screens, fallback), kLaptop);
    // A window that overlaps no screen gets the fallback.
    EXPECT_EQ(OpeningScreen(QRect(5000, 5000, 600, 400), screens, fallback), fallback);
}

TEST(WindowPlacement, AFirstWindowStandsCentredWithItsFrame) {
    const QRect w = CentredInScreen(QSize(700, 500), kFrame, kLaptop);
    EXPECT_EQ(w.size(), QSize(700, 500));
    const QRect framed = w.marginsAdded(kFrame);
    // The framed width is 708, so 92 pixels are left over and split 46 on each side.
    EXPECT_EQ(framed.left() - kLaptop.left(), kLaptop.right() - framed.right());
    // Vertical gaps may differ by one where the leftover height is odd; here 600-532 = 68 splits
    // evenly.
    EXPECT_LE(std::abs((framed.top() - kLaptop.top()) - (kLaptop.bottom() - framed.bottom())), 1);
}

}  // namespace
