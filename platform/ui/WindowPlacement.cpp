/*
 * Rectangle arithmetic for placing windows: it picks the free screen area a window belongs to,
 * centres or clamps a window with its frame inside that area, and divides an area among tiled
 * windows. No function keeps state; each works only on the areas, frame and sizes it is given.
 */
#include "platform/ui/WindowPlacement.h"

#include <algorithm>

namespace platform::ui {

QRect OpeningScreen(const QRect& placed, const QList<QRect>& freeAreas, const QRect& fallback) {
    for (const QRect& free : freeAreas)
        if (free.contains(placed.center())) return free;
    QRect best = fallback;
    // The overlap must exceed zero and ties keep the earlier area, so a window that touches no
    // area gets fallback. The product is taken in long long so that large areas cannot overflow
    // int.
    long long most = 0;
    for (const QRect& free : freeAreas) {
        const QRect common = free.intersected(placed);
        const long long area = static_cast<long long>(common.width()) * common.height();
        if (area > most) {
            most = area;
            best = free;
        }
    }
    return best;
}

QRect CentredInScreen(QSize size, const QMargins& frame, const QRect& free) {
    const QRect framed(QPoint(0, 0), size.grownBy(frame));
    QRect window = QRect(QPoint(0, 0), size).translated(frame.left(), frame.top());
    window.translate(free.center() - framed.center());
    return window;
}

QRect FitIntoScreen(const QRect& window, const QMargins& frame, const QRect& free, QSize minimum) {
    if (free.isEmpty()) return window;
    const QRect inner = free.marginsRemoved(frame);
    // The minimum wins over the screen: a 2000-wide minimum on a 1920-wide inner area stays 2000
    // wide, and the left clamp below then puts it at inner.left().
    const QSize size = window.size().boundedTo(inner.size()).expandedTo(minimum);
    // Right and bottom first, so that a window larger than the screen ends at its top left.
    const int left =
        std::max(std::min(window.left(), inner.right() + 1 - size.width()), inner.left());
    const int top =
        std::max(std::min(window.top(), inner.bottom() + 1 - size.height()), inner.top());
    return QRect(QPoint(left, top), size);
}

std::vector<QRect> TiledPlaces(const QRect& area, const std::vector<QSize>& least, bool sideBySide,
                               int scrollBar) {
    const int count = static_cast<int>(least.size());
    const int span = sideBySide ? area.width() : area.height();
    std::vector<int> shares;
    int total = 0;
    int leastAcross = 0;
    for (int i = 0; i < count; ++i) {
        const QSize& smallest = least[static_cast<std::size_t>(i)];
        // Each share is the difference of rounded-down cumulative positions, so the shares sum
        // exactly to span: 1000 over three gives 333, 333 and 334.
        const int share = span * (i + 1) / count - span * i / count;
        shares.push_back(std::max(share, sideBySide ? smallest.width() : smallest.height()));
        total += shares.back();
        leastAcross = std::max(leastAcross, sideBySide ? smallest.height() : smallest.width());
    }
    int across = sideBySide ? area.height() : area.width();
    if (total > span) across -= scrollBar;
    across = std::max(across, leastAcross);
    std::vector<QRect> places;
    int from = 0;
    for (const int share : shares) {
        places.push_back(sideBySide ? QRect(area.left() + from, area.top(), share, across)
                                    : QRect(area.left(), area.top() + from, across, share));
        from += share;
    }
    return places;
}

}  // namespace platform::ui
