#include "platform/ui/KeepOnScreen.h"

#include "platform/ui/WindowPlacement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace platform::ui {

namespace {

const char* const kAwaitingFrame = "platform_ui_awaitingFrame";

bool FrameKnown(const QWidget& window) {
    return window.frameGeometry() != window.geometry();
}

void FitWithFrame(QWidget& window) {
    constexpr Qt::WindowStates leftToTheSystem =
        Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    if (!window.isVisible() || (window.windowState() & leftToTheSystem)) return;
    const QScreen* screen = window.screen();
    if (!screen) return;
    const QRect framed = window.frameGeometry();
    const QSize frame = framed.size() - window.size();
    const QRect fitted =
        FitIntoScreen(framed, {}, screen->availableGeometry(), window.minimumSize() + frame);
    if (fitted == framed) return;
    // A window's position is its frame's; its size is its own.
    window.move(fitted.topLeft());
    window.resize(fitted.size() - frame);
}

// Fits its window once the window manager has framed it, then goes. The frame arrives with the
// move (and, for some window managers, the resize) the window manager makes as it puts the window
// into its frame.
class FrameWatch final : public QObject {
public:
    explicit FrameWatch(QWidget& window) : QObject(&window), window_(window) {
        setObjectName(QLatin1String(kAwaitingFrame));
        window.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Move || type == QEvent::Resize) && FrameKnown(window_)) {
            window_.removeEventFilter(this);
            deleteLater();
            FitWithFrame(window_);
        }
        return false;
    }

private:
    QWidget& window_;
};

}  // namespace

void KeepOnScreen(QWidget& window) {
    FitWithFrame(window);
    if (FrameKnown(window) ||
        window.findChild<FrameWatch*>(QLatin1String(kAwaitingFrame), Qt::FindDirectChildrenOnly))
        return;
    new FrameWatch(window);
}

}  // namespace platform::ui
