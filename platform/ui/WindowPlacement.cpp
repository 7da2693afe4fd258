#include "platform/ui/WindowPlacement.h"

#include <algorithm>

namespace platform::ui {

QRect OpeningScreen(const QRect& placed, const QList<QRect>& freeAreas, const QRect& fallback) {
    for (const QRect& free : freeAreas)
        if (free.contains(placed.center())) return free;
    QRect best = fallback;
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
    const QSize size = window.size().boundedTo(inner.size()).expandedTo(minimum);
    // Right and bottom first, so that a window larger than the screen ends at its top left.
    const int left =
        std::max(std::min(window.left(), inner.right() + 1 - size.width()), inner.left());
    const int top =
        std::max(std::min(window.top(), inner.bottom() + 1 - size.height()), inner.top());
    return QRect(QPoint(left, top), size);
}

}  // namespace platform::ui
