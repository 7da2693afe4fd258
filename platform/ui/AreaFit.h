#pragma once

#include <QPointer>
#include <QRect>

#include <vector>

class QMdiArea;
class QMdiSubWindow;

namespace platform::ui {

// The windows of an MDI area that stand wholly within its view when this is made, with their
// places. A change that gives them and the main window other room (a language switch: captions of
// the other language are wider or taller) may then push them past the view, and with them its
// scroll bars, which cover their edges. FitBackLater brings each back within the view once the main
// window has been laid out again, at its place as near as the view holds it and never smaller than
// it may be. Windows hidden, maximised or minimised, and tiles the area scrolled to, are left as
// they are.
class AreaPlaces {
public:
    explicit AreaPlaces(QMdiArea& area);

    void FitBackLater();

private:
    struct Place {
        QPointer<QMdiSubWindow> frame;
        QRect wanted;
    };

    QPointer<QMdiArea> area_;
    std::vector<Place> places_;
};

}  // namespace platform::ui
