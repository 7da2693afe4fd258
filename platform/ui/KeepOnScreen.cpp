#include "platform/ui/KeepOnScreen.h"

#include "platform/ui/ManagedPlace.h"
#include "platform/ui/WindowPlacement.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <optional>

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

// `size`: the size last asked for, which the window manager may not have made yet; else the one
// Qt knows.
Place PlaceOf(const QWidget& window, std::optional<QSize> size = std::nullopt) {
    if (const auto managed = PlaceByWindowManager(window))
        return {QRect(managed->area.topLeft(), size.value_or(window.size())), managed->area,
                managed->frame, true, true};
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

// `ask`: the place is asked for even where it stands within the screen, so that it wins over what
// Qt asked for just before (a size), whichever corner Qt gave. True where the place was asked for
// knowing the frame the window manager gave: of the window manager itself where it can be asked,
// else through Qt alone.
bool FitWithFrame(QWidget& window, bool ask = false, std::optional<QSize> size = std::nullopt) {
    if (LeftToTheSystem(window)) return false;
    const Place place = PlaceOf(window, size);
    const QRect framed = place.area.marginsAdded(place.frame);
    const QRect fitted = Fitted(window, framed, place.frame);
    if (fitted == framed && !ask) return false;
    const QRect area = fitted.marginsRemoved(place.frame);
    if (area != window.geometry()) window.setGeometry(area);
    // Qt may ask for a place by the frame's corner where it means the window's, or the other way
    // round, while its idea of the frame lags behind; this request says which, and comes after.
    if (place.byWindowManager) AskWindowManagerToPlace(window, fitted.topLeft(), area.size());
    return place.byWindowManager;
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

// The window manager answers each request with a notice, which brings the watch back: one that
// never shows Qt the place it gives is not asked again without end.
constexpr int kMostAsksAgain = 8;

// Watches the window until its frame is known and its place has settled within the screen, and
// fits it again whenever it stands beyond the screen meanwhile.
//
// Under an X11 window manager only the place the X server shows counts (PlaceByWindowManager),
// read whenever it tells of a change to the window: Qt learns of the frame from notices that come
// before the window manager has placed the window, its idea of the place and of the frame may lag
// behind, and it reports no move that lands where it last asked. The window manager frames a window
// only after it is shown, and takes Qt's and our requests in turn, some of them made before the
// frame was known and from an older idea of the place: once it has framed the window the fitted
// place is asked for once more, so that the last request it takes is ours. Elsewhere Qt learns the
// frame itself and places the window by it.
class PlaceWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    PlaceWatch(QWidget& window, QWindow& handle, Framer framer)
        : QObject(&handle), window_(window), handle_(handle), framer_(framer) {
        setObjectName(QLatin1String(kWatching));
        handle.installEventFilter(this);
        if (framer_ == Framer::WindowManager)
            QCoreApplication::instance()->installNativeEventFilter(this);
    }

    // The size last asked for, which the window manager may not have made yet.
    void askedFor(QSize size) { size_ = size; }
    // The window manager, having framed the window, was just asked for its place.
    void askedWindowManager() { asked_ = true; }

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Expose:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::UpdateRequest:
                if (framer_ == Framer::Platform) checkByQt();
                break;
            case QEvent::Hide:
                stop();
                break;
            default:
                break;
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (!checkDue_ && TellsOfPlace(window_, eventType, message)) {
            // Once Qt has taken the notice in too.
            checkDue_ = true;
            QTimer::singleShot(0, this, [this] {
                checkDue_ = false;
                checkByWindowManager();
            });
        }
        return false;
    }

private:
    void checkByWindowManager() {
        if (LeftToTheSystem(window_)) return;
        const Place place = PlaceOf(window_, size_);
        if (!place.byWindowManager) return;
        if (asked_ && Settled(window_, place)) {
            stop();
            return;
        }
        // Asked again where the place fits but Qt does not know it, the window manager tells Qt.
        if (asked_ && asksAgain_ == kMostAsksAgain) return;
        if (asked_) ++asksAgain_;
        asked_ = true;
        FitWithFrame(window_, true, size_);
    }

    void checkByQt() {
        if (LeftToTheSystem(window_) || !PlaceOf(window_).framed) return;
        stop();
        FitWithFrame(window_);
    }

    void stop() {
        setObjectName(QString());
        handle_.removeEventFilter(this);
        QCoreApplication::instance()->removeNativeEventFilter(this);
        deleteLater();
    }

    QWidget& window_;
    QWindow& handle_;
    const Framer framer_;
    std::optional<QSize> size_;
    bool asked_ = false;  // since the window manager framed the window
    int asksAgain_ = 0;
    bool checkDue_ = false;
};

// `size`: the size just asked for, if any; `asked`: whether the window manager was just asked for
// the place.
void Watch(QWidget& window, std::optional<QSize> size, bool asked) {
    QWindow* handle = window.windowHandle();
    if (!handle || LeftToTheSystem(window)) return;
    auto* watch =
        handle->findChild<PlaceWatch*>(QLatin1String(kWatching), Qt::FindDirectChildrenOnly);
    if (!watch) {
        const Framer framer = FramerOf(window);
        // Fitted at once only.
        if (framer == Framer::Nobody) return;
        if (framer == Framer::Platform &&
            (PlaceOf(window).framed || window.windowFlags().testFlag(Qt::FramelessWindowHint)))
            return;
        // A window manager that has framed the window may still take requests Qt made before:
        // asked now, it answers with the place it gives in the end.
        if (framer == Framer::WindowManager && !asked && PlaceByWindowManager(window))
            asked = FitWithFrame(window, true, size);
        watch = new PlaceWatch(window, *handle, framer);
    }
    if (size) watch->askedFor(*size);
    if (asked) watch->askedWindowManager();
}

}  // namespace

void KeepOnScreen(QWidget& window) {
    const bool asked = FitWithFrame(window);
    Watch(window, std::nullopt, asked);
}

void ResizeOnScreen(QWidget& window, QSize size) {
    window.resize(size);
    const bool asked = FitWithFrame(window, true, size);
    Watch(window, size, asked);
}

int ExecOnScreen(QDialog& dialog) {
    // Once the loop runs, the dialog has been shown and placed.
    QTimer::singleShot(0, &dialog, [&dialog] { KeepOnScreen(dialog); });
    return dialog.exec();
}

}  // namespace platform::ui
