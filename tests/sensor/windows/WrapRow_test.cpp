/*
 * Checks a wrapping row layout with five buttons in a host widget. Each layout pass asks
 * heightForWidth for the height at a width and sets that geometry. Every visible button must keep
 * its size hint, stay inside the area and overlap no earlier button. Rows are counted as distinct
 * button centres: one row at sizeHint, three at minimumSize, more one pixel narrower.
 */
#include "sensor/windows/WrapRow.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include <set>
#include <vector>

namespace {

// Buttons in a wrapping row, laid out at a width.
struct Row {
    QWidget host;
    // The host takes ownership of the layout through setLayout, and of each button as its parent.
    WrapRow* row = new WrapRow(3, 4);
    std::vector<QPushButton*> buttons;

    Row() {
        host.setLayout(row);
        for (const char* caption : {"Start", "End", "Replay", "Horizontal Zoomout", "× 2"}) {
            buttons.push_back(new QPushButton(QString::fromUtf8(caption), &host));
            row->addWidget(buttons.back());
        }
    }

    // Lays the row out in the height it asks for at width and returns that height.
    int LayOut(int width) {
        const int height = row->heightForWidth(width);
        row->setGeometry(QRect(0, 0, width, height));
        return height;
    }
};

TEST(WrapRow, ControlsKeepTheirSizeAndGoOnInRowsBelow) {
    Row r;
    const auto expectPlaced = [&](int width, int height) {
        for (std::size_t i = 0; i < r.buttons.size(); ++i) {
            // Hidden buttons are skipped both as subjects and in the overlap check.
            if (r.buttons[i]->isHidden()) continue;
            const QRect placed = r.buttons[i]->geometry();
            EXPECT_EQ(placed.size(), r.buttons[i]->sizeHint()) << width << " " << i;
            EXPECT_TRUE(QRect(0, 0, width, height).contains(placed)) << width << " " << i;
            for (std::size_t j = 0; j < i; ++j) {
                const bool overlaps =
                    !r.buttons[j]->isHidden() && placed.intersects(r.buttons[j]->geometry());
                EXPECT_FALSE(overlaps) << i << " " << j;
            }
        }
    };
    const auto rows = [&] {
        std::set<int> tops;
        for (QPushButton* b : r.buttons)
            if (!b->isHidden()) tops.insert(b->geometry().center().y());
        return tops.size();
    };
    // Wide enough: one row.
    const QSize wide = r.row->sizeHint();
    EXPECT_EQ(r.LayOut(wide.width()), wide.height());
    expectPlaced(wide.width(), wide.height());
    EXPECT_EQ(rows(), 1u);
    // The narrowest the row may be: the controls in three rows, in the height it asks for.
    const QSize narrow = r.row->minimumSize();
    EXPECT_EQ(r.LayOut(narrow.width()), narrow.height());
    expectPlaced(narrow.width(), narrow.height());
    EXPECT_EQ(rows(), 3u);
    // One pixel narrower than the minimum must push some control into a fourth row.
    r.LayOut(narrow.width() - 1);
    EXPECT_GT(rows(), 3u);
    // Hidden controls take no room.
    r.buttons[3]->hide();
    // The hint shrinks by more than the hidden button's own width, so the spacing beside it is
    // dropped too.
    EXPECT_LT(r.row->sizeHint().width(), wide.width() - r.buttons[3]->sizeHint().width());
}

}  // namespace
