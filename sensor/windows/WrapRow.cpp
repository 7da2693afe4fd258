/*
 * Lays out items left to right at their size hints and starts a new row when the next item no
 * longer fits. rowsFor is the one packing routine; heightForWidth, sizeHint, minimumSize and
 * setGeometry each call it at their own width, and heightOf adds the rows' tallest items plus the
 * gaps between rows. The layout owns its items and deletes them when it is destroyed.
 */
#include "sensor/windows/WrapRow.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <limits>

// mostRows is raised to at least 1, so the search in minimumSize always has a row count it can
// reach.
WrapRow::WrapRow(int mostRows, int spacing) : mostRows_(std::max(mostRows, 1)) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

WrapRow::~WrapRow() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrapRow::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

int WrapRow::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* WrapRow::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* WrapRow::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations WrapRow::expandingDirections() const {
    return {};
}

bool WrapRow::hasHeightForWidth() const {
    return true;
}

int WrapRow::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return heightOf(rowsFor(width - m.left() - m.right())) + m.top() + m.bottom();
}

QSize WrapRow::sizeHint() const {
    // All in one row.
    const Rows rows = rowsFor(std::numeric_limits<int>::max());
    int width = 0;
    // rowsFor always returns at least one row, which is empty when no item is shown; the width
    // then stays 0.
    if (!rows.front().empty()) {
        for (const QLayoutItem* item : rows.front())
            width += item->sizeHint().width();
        width += gap() * static_cast<int>(rows.front().size() - 1);
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), heightOf(rows) + m.top() + m.bottom());
}

QSize WrapRow::minimumSize() const {
    // The narrowest width at which the items take no more than mostRows_ rows: between the widest
    // item and all of them in one row; the rows never grow in number as the width grows.
    int narrow = 0;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) narrow = std::max(narrow, item->sizeHint().width());
    const QMargins m = contentsMargins();
    int wide = std::max(narrow, sizeHint().width() - m.left() - m.right());
    // Binary search for the least width whose packing needs no more than mostRows_ rows; wide
    // already fits them all in one row, so the loop ends at a width that fits.
    while (narrow < wide) {
        const int middle = narrow + (wide - narrow) / 2;
        if (static_cast<int>(rowsFor(middle).size()) <= mostRows_)
            wide = middle;
        else
            narrow = middle + 1;
    }
    return QSize(narrow + m.left() + m.right(), heightOf(rowsFor(narrow)) + m.top() + m.bottom());
}

void WrapRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    // The controls of a row stand centred on it.
    int y = inner.y();
    for (const std::vector<QLayoutItem*>& row : rowsFor(inner.width())) {
        int height = 0;
        for (const QLayoutItem* item : row)
            height = std::max(height, item->sizeHint().height());
        int x = inner.x();
        for (QLayoutItem* item : row) {
            const QSize hint = item->sizeHint();
            // The item is centred in its row's height: in a row 30 tall, an item 20 tall goes 5
            // below the row's top.
            item->setGeometry(QRect(QPoint(x, y + (height - hint.height()) / 2), hint));
            x += hint.width() + gap();
        }
        y += height + gap();
    }
}

WrapRow::Rows WrapRow::rowsFor(int width) const {
    Rows rows(1);
    int x = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const int w = item->sizeHint().width();
        // A row's first item is always placed, even when wider than width, so no row is left
        // empty. Example: width 100, items 50 and 60, gap 6: x is 56 after the first, and 60 > 44
        // starts a new row.
        if (!rows.back().empty() && w > width - x) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back(item);
        x += w + gap();
    }
    return rows;
}

int WrapRow::heightOf(const Rows& rows) const {
    int height = 0;
    for (const std::vector<QLayoutItem*>& row : rows) {
        int tallest = 0;
        for (const QLayoutItem* item : row)
            tallest = std::max(tallest, item->sizeHint().height());
        height += tallest;
    }
    // rows is never empty, so the count of gaps is never negative.
    return height + gap() * static_cast<int>(rows.size() - 1);
}

int WrapRow::gap() const {
    // A negative spacing means the style's horizontal spacing, or 6 when there is no parent
    // widget.
    if (spacing() >= 0) return spacing();
    const QWidget* parent = parentWidget();
    return parent
               ? parent->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, parent)
               : 6;
}
