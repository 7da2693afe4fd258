#include "platform/ui/KeepOnScreen.h"

#include "platform/ui/ManagedPlace.h"
#include "platform/ui/WindowPlacement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace platform::ui {

namespace {

const char* const kWatching = "platform_ui_keptOnScreen";

// The window's own area and its frame: the window manager's where it tells, else Qt's.
struct Place {
    QRect area;   // where the window stands, at the size last asked for
    QRect shown;  // where it stands, at the size it has
    QMargins frame;
    bool framed = false;           // the frame is known (it may be empty)
    bool byWindowManager = false;  // read from the window manager
};

Place PlaceOf(const QWidget& window) {
    if (const auto managed = PlaceByWindowManager(window))
        // The size last asked for may not be made yet.
        return {QRect(managed->area.topLeft(), window.size()), managed->area, managed->frame, true,
                true};
    const QRect area = window.geometry();
    const QRect framed = window.frameGeometry();
    const QMargins frame(area.left() - framed.left(), area.top() - framed.top(),
                         framed.right() - area.right(), framed.bottom() - area.bottom());
    return {area, area, frame, !frame.isNull(), false};
}

bool LeftToTheSystem(const QWidget& window) {
    constexpr Qt::WindowStates states =
        Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    return !window.isVisible() || (window.windowState() & states) || !window.screen();
}

// The window's place, frame included, as near to `framed` as fits into its screen.
QRect Fitted(const QWidget& window, const QRect& framed, const QMargins& frame) {
    return FitIntoScreen(framed, {}, window.screen()->availableGeometry(),
                         window.minimumSize().grownBy(frame));
}

// `ask`: the window manager is asked for the place even where it stands within the screen, so that
// it wins over what Qt asked for just before (a size), whichever corner Qt gave.
void FitWithFrame(QWidget& window, bool ask = false) {
    if (LeftToTheSystem(window)) return;
    const Place place = PlaceOf(window);
    const QRect framed = place.area.marginsAdded(place.frame);
    const QRect fitted = Fitted(window, framed, place.frame);
    if (fitted == framed && !ask) return;
    const QRect area = fitted.marginsRemoved(place.frame);
    if (area != window.geometry()) window.setGeometry(area);
    // Qt may ask for a place by the frame's corner where it means the window's, or the other way
    // round, while its idea of the frame lags behind; this request says which, and comes after.
    if (place.byWindowManager) AskWindowManagerToPlace(window, fitted.topLeft(), area.size());
}

// The window stands as fitted as it can be, and Qt knows where: no request of Qt's made from an
// older idea of the place can still move it.
bool Settled(const QWidget& window, const Place& place) {
    const QRect framed = place.shown.marginsAdded(place.frame);
    const auto near = [](QPoint a, QPoint b) {
        return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1;
    };
    const QRect known = window.geometry();
    return Fitted(window, framed, place.frame) == framed &&
           near(known.topLeft(), place.shown.topLeft()) &&
           near(QPoint(known.width(), known.height()),
                QPoint(place.shown.width(), place.shown.height()));
}

// Watches the window until its frame is known and its place has settled within the screen, and
// fits it again whenever the window manager shows it beyond the screen meanwhile: the window
// manager frames a window only after it is shown, and takes Qt's and our requests in turn, some
// of them made before the frame was known.
class PlaceWatch final : public QObject {
public:
    PlaceWatch(QWidget& window, QWindow& handle)
        : QObject(&handle), window_(window), handle_(handle) {
        setObjectName(QLatin1String(kWatching));
        handle.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Expose:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::UpdateRequest:
                check();
                break;
            case QEvent::Hide:
                stop();
                break;
            default:
                break;
        }
        return false;
    }

private:
    void check() {
        if (LeftToTheSystem(window_)) return;
        const Place place = PlaceOf(window_);
        if (!place.framed) return;
        if (!place.byWindowManager) {
            // Qt learnt the frame itself; it places the window by it.
            stop();
            FitWithFrame(window_);
            return;
        }
        if (Settled(window_, place)) {
            stop();
            return;
        }
        FitWithFrame(window_);
    }

    void stop() {
        setObjectName(QString());
        handle_.removeEventFilter(this);
        deleteLater();
    }

    QWidget& window_;
    QWindow& handle_;
};

void Watch(QWidget& window) {
    QWindow* handle = window.windowHandle();
    if (!handle || LeftToTheSystem(window) ||
        handle->findChild<PlaceWatch*>(QLatin1String(kWatching), Qt::FindDirectChildrenOnly))
        return;
    // Fitted at once only.
    if (FramerOf(window) == Framer::Nobody) return;
    const Place place = PlaceOf(window);
    if (place.framed && (!place.byWindowManager || Settled(window, place))) return;
    new PlaceWatch(window, *handle);
}

}  // namespace

void KeepOnScreen(QWidget& window) {
    FitWithFrame(window);
    Watch(window);
}

void ResizeOnScreen(QWidget& window, QSize size) {
    window.resize(size);
    FitWithFrame(window, true);
    Watch(window);
}

}  // namespace platform::ui
