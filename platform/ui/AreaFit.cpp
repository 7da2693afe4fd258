#include "platform/ui/AreaFit.h"

#include "platform/ui/WindowPlacement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace platform::ui {

namespace {

// Fittings while the view keeps changing its size.
constexpr int kMostFitPasses = 4;

bool LeftAsItIs(const QMdiSubWindow& frame) {
    return frame.isHidden() || frame.isMaximized() || frame.isMinimized();
}

}  // namespace

AreaPlaces::AreaPlaces(QMdiArea& area) : area_(&area) {
    for (QMdiSubWindow* frame : area.subWindowList())
        if (!LeftAsItIs(*frame) && area.viewport()->rect().contains(frame->geometry()))
            places_.push_back({frame, frame->geometry()});
}

// Each layout asks the one above it to lay out again by a posted request, the view takes its size
// from the main window's, and its scroll bars come and go with the windows' places: the windows are
// fitted again until the view keeps its size, a few times at most.
void AreaPlaces::FitBackLater() {
    if (!area_ || places_.empty()) return;
    QTimer::singleShot(0, area_, [area = area_, places = places_] {
        for (int pass = 0; pass < kMostFitPasses; ++pass) {
            const QSize was = area->viewport()->size();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (const Place& place : places) {
                if (!place.frame || place.frame->mdiArea() != area || LeftAsItIs(*place.frame))
                    continue;
                const QSize least =
                    place.frame->minimumSizeHint().expandedTo(place.frame->minimumSize());
                const QRect fitted = FitIntoScreen(
                    QRect(place.wanted.topLeft(), place.wanted.size().expandedTo(least)), {},
                    area->viewport()->rect(), least);
                if (fitted != place.frame->geometry()) place.frame->setGeometry(fitted);
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (area->viewport()->size() == was) return;
        }
    });
}

}  // namespace platform::ui
