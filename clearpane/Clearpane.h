#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <utility>

#define CLEARPANE_EXPORT __attribute__((visibility("default")))

class QMenu;

// A control that shapes its host window to a picture.
//
// Contract with the host (the control's parent widget, a top-level window):
// - The host carries its picture in a property named "picture" (a Q_PROPERTY or a dynamic property
//   set with setProperty("picture", ...)) holding a QPixmap or a QImage. A null or missing picture
//   means the host has none.
// - The control draws that picture at its own top-left corner, so the host paints nothing of its
//   own; place the control at the host's (0, 0). Other child widgets of the host stay above it.
// - Shaping makes the pixels of the picture that differ from maskColor the host's visible and
//   clickable area, and sizes the host so that it is exactly the picture. An X11 window manager
//   draws its frame outside the host: a host that wants no frame sets Qt::FramelessWindowHint.
//   A Wayland compositor cuts no window to a shape: there the host shows only its shape, and what
//   is behind through the rest, when it is translucent. A host that is always shaped sets
//   Qt::WA_TranslucentBackground before it is shown (under X11 the shape hides the rest anyway).
// - The host is shaped when the control is first shown or its properties are read (whichever comes
//   first), at every activation of the host, at every refresh() and every assignment of
//   transparent. A new maskColor or picture takes effect at the next of these.
// - A picture with a device pixel ratio (a "shape@2x.png" loaded by Qt) is drawn, sized and shaped
//   at its logical size, as Qt draws any such picture.
// - While shaped, the host keeps its picture's size: the system menu offers no Size or Maximize.
// - The system menu's Move carries the host by the pointer and by the arrow keys (8 pixels a
//   press), its Size by the pointer, until the next click, Enter or Escape; Escape takes them back.
//   Where the window system does not carry the host, the control does, and holds the keyboard
//   meanwhile: no key reaches the host during the move.
// - Place every Clearpane of a host before the host is shown: each control checks once that it is
//   alone, and more than one on a host disables all of them.
class CLEARPANE_EXPORT Clearpane : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor maskColor READ maskColor WRITE setMaskColor)
    Q_PROPERTY(bool transparent READ transparent WRITE setTransparent)
    Q_PROPERTY(int autoDrag READ autoDrag WRITE setAutoDrag)
    Q_PROPERTY(bool designMode READ designMode WRITE setDesignMode)

public:
    // When a left-button press on the host drags the window; any other value acts as Never.
    enum AutoDragConstants { Never = 0, Always = 1, WhenTransparent = 2 };
    Q_ENUM(AutoDragConstants)

    // Popup-menu flags accepted by popupSysMenu (alignment of the menu to the point).
    enum PopupFlag {
        LeftAlign = 0x0,
        CenterAlign = 0x4,
        RightAlign = 0x8,
        TopAlign = 0x0,
        VCenterAlign = 0x10,
        BottomAlign = 0x20
    };

    // Stored properties in their stored order, each left out while it holds its default.
    using PropertyBag = QList<std::pair<QString, QVariant>>;

    static constexpr QRgb DefaultMaskColor = 0xC0C0C0;
    static constexpr int DesignSize = 32;

    explicit Clearpane(QWidget* parent = nullptr);
    ~Clearpane() override;

    QColor maskColor() const { return maskColor_; }
    // Reshapes nothing by itself: the colour is used at the next refresh() or activation.
    void setMaskColor(const QColor& colour);
    bool transparent() const { return transparent_; }
    // Shapes or unshapes the host at once.
    void setTransparent(bool on);
    int autoDrag() const { return autoDrag_; }
    void setAutoDrag(int mode);

    // In design mode (a form designer) the control keeps a fixed small size, shows its own
    // picture and never touches the host. Set it before the control is shown.
    bool designMode() const { return designMode_; }
    void setDesignMode(bool on);

    // Reads the properties (missing ones take their defaults); outside design mode it then hooks
    // the host, checks that the control is alone on it, and shapes it.
    void readProperties(const PropertyBag& bag);
    PropertyBag writeProperties() const;

    // Shapes the host again from its current picture and the mask colour.
    void refresh();
    // Pops up the host's system menu at (x, y) in host coordinates, or at the mouse pointer when
    // both are missing (a missing one of the two counts as 0). The chosen command runs queued. The
    // menu speaks the language the host installed for Qt's own texts (a QTranslator).
    void popupSysMenu(int flags = 0, std::optional<int> x = std::nullopt,
                      std::optional<int> y = std::nullopt);

    // Set when another Clearpane sits on the same host; it stays set.
    bool isDisabled() const { return disabled_; }
    // The size a picture is drawn at: its pixels over its device pixel ratio, rounded up.
    static QSize PictureSize(const QImage& picture);
    // The pixels of `picture` that are seen: whose colour differs from `mask` and that are not
    // wholly transparent. A region at (0, 0), in the picture's logical pixels: a pixel of a "@2x"
    // picture's region stands for two by two of its pixels, and is in it when any of them is seen.
    static QRegion PictureRegion(const QImage& picture, const QColor& mask);
    // The menu popupSysMenu shows (created on first use).
    QMenu* systemMenu();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // What a shape is built from: one picture (its cache key, and whether it is held as an image
    // or a pixmap), its size in pixels and pixel ratio, and the mask colour.
    struct ShapeKey {
        qint64 picture = 0;
        bool image = false;
        QSize pixels;
        qreal ratio = 1;
        QRgb mask = 0;
        bool operator==(const ShapeKey&) const = default;
    };
    // The host's picture as the host holds it, converted only when its pixels are read.
    struct HostPicture {
        QImage image;
        QPixmap pixmap;
        bool isNull() const;
        ShapeKey key(const QColor& mask) const;
        QImage toImage() const;
    };
    static QSize drawnSize(const QSize& pixels, qreal ratio);

    QWidget* host() const;
    HostPicture hostPicture() const;
    void attach();
    void checkAlone();
    void applyParentRegion();
    void removeParentRegion();
    // `receiver` took the press: the host, or the control on it.
    bool startDrag(QWidget* receiver, QMouseEvent* e);
    void dragTo(const QPoint& globalPos);
    // A key pressed during a move or size from the system menu.
    void carryKey(int key);
    void endDrag();
    void runSysCommand(int command);
    // The host's top-left corner on the screen, as the window system has it.
    QPoint hostOrigin() const;
    // The system menu's entries in the language of Qt's texts as they stand.
    void wordSysMenu();
    void snapDesignSize();

    QColor maskColor_{QColor::fromRgb(DefaultMaskColor)};
    bool transparent_ = true;
    int autoDrag_ = WhenTransparent;
    bool designMode_ = false;
    bool disabled_ = false;
    bool shaped_ = false;  // the host has the picture's shape
    QRegion shape_;        // the shape last built, from shapeKey_
    ShapeKey shapeKey_;
    ShapeKey drawnKey_;          // the picture the control was last asked to draw
    QWidget* parent_ = nullptr;  // the hooked host, set once the control runs on it
    QMenu* menu_ = nullptr;
    // How the host follows the pointer when the window system does not move it.
    enum DragMode { NoDrag, PressDrag, MenuMove, MenuSize };
    DragMode drag_ = NoDrag;
    bool hostTracked_ = false;  // the host's own mouse tracking, put back after a menu move
    QPoint dragOffset_;         // pointer relative to the host's top-left, in screen pixels
    QRect carriedFrom_;         // the host's place and size as a move or size from the menu began
};
