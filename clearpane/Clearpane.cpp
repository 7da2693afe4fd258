#include "clearpane/Clearpane.h"

#include "clearpane/WindowManager.h"

#include <QApplication>
#include <QBitmap>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// How far an arrow key moves the host in a move from the system menu, as window managers move a
// window by the keys.
constexpr int kKeyStep = 8;

// Commands of the system menu, in the menu's order.
enum SysCommand { Restore = 1, Move, Size, Minimize, Maximize, Close };

// The entries are those of the system menu Qt gives its own sub-windows. Worded through Qt's
// translations of that menu, they speak the language the host program gave Qt's texts, as the
// host's own sub-windows and standard dialogs do.
const char* const kSysMenuContext = "QMdiSubWindow";
const std::pair<SysCommand, const char*> kSysMenu[] = {
    {Restore, "&Restore"},   {Move, "&Move"},         {Size, "&Size"},
    {Minimize, "Mi&nimize"}, {Maximize, "Ma&ximize"}, {Close, "&Close"}};

const char* const kAutoDrag = "AutoDrag";
const char* const kTransparent = "Transparent";
const char* const kMaskColor = "MaskColor";

// The control's own picture in a designer: a small window pane on the see-through grey.
QImage DesignPicture() {
    QImage image(Clearpane::DesignSize, Clearpane::DesignSize, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(Clearpane::DefaultMaskColor));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0, 0, 96));
    p.setBrush(QColor(200, 230, 255));
    p.drawRect(3, 6, 25, 21);
    p.fillRect(4, 7, 24, 4, QColor(0, 64, 160));
    p.setPen(QColor(0, 64, 160));
    p.drawLine(15, 11, 15, 26);
    p.drawLine(4, 18, 27, 18);
    return image;
}

}  // namespace

Clearpane::Clearpane(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

Clearpane::~Clearpane() {
    if (parent_) parent_->removeEventFilter(this);
}

void Clearpane::setMaskColor(const QColor& colour) {
    maskColor_ = colour;
}

void Clearpane::setTransparent(bool on) {
    transparent_ = on;
    applyParentRegion();
}

void Clearpane::setAutoDrag(int mode) {
    autoDrag_ = mode;
}

void Clearpane::setDesignMode(bool on) {
    designMode_ = on;
    if (designMode_) {
        setMask(PictureRegion(DesignPicture(), QColor::fromRgb(DefaultMaskColor)));
        snapDesignSize();
    } else {
        clearMask();
    }
    update();
}

void Clearpane::readProperties(const PropertyBag& bag) {
    auto value = [&bag](const char* name, const QVariant& fallback) {
        for (const auto& [key, v] : bag)
            if (key == QLatin1String(name)) return v;
        return fallback;
    };
    autoDrag_ = value(kAutoDrag, int(WhenTransparent)).toInt();
    transparent_ = value(kTransparent, true).toBool();
    maskColor_ = value(kMaskColor, QColor::fromRgb(DefaultMaskColor)).value<QColor>();
    if (designMode_) return;
    attach();
    applyParentRegion();
}

Clearpane::PropertyBag Clearpane::writeProperties() const {
    PropertyBag bag;
    if (autoDrag_ != WhenTransparent) bag.append({kAutoDrag, autoDrag_});
    if (!transparent_) bag.append({kTransparent, transparent_});
    if (maskColor_.rgb() != QColor::fromRgb(DefaultMaskColor).rgb())
        bag.append({kMaskColor, maskColor_});
    return bag;
}

void Clearpane::refresh() {
    applyParentRegion();
}

QWidget* Clearpane::host() const {
    return parentWidget() ? parentWidget()->window() : nullptr;
}

Clearpane::HostPicture Clearpane::hostPicture() const {
    HostPicture held;
    QWidget* form = host();
    if (!form) return held;
    const QVariant picture = form->property("picture");
    if (picture.typeId() == QMetaType::QImage)
        held.image = picture.value<QImage>();
    else if (picture.canConvert<QPixmap>())
        held.pixmap = picture.value<QPixmap>();
    return held;
}

bool Clearpane::HostPicture::isNull() const {
    return image.isNull() && pixmap.isNull();
}

Clearpane::ShapeKey Clearpane::HostPicture::key(const QColor& mask) const {
    const bool isImage = !image.isNull();
    return {isImage ? image.cacheKey() : pixmap.cacheKey(), isImage,
            isImage ? image.size() : pixmap.size(),
            isImage ? image.devicePixelRatio() : pixmap.devicePixelRatio(), mask.rgb() & RGB_MASK};
}

QImage Clearpane::HostPicture::toImage() const {
    return image.isNull() ? pixmap.toImage() : image;
}

// Hooks the host once: its activation reshapes it, its left button drags it.
void Clearpane::attach() {
    if (parent_ || designMode_) return;
    parent_ = host();
    if (!parent_) return;
    parent_->installEventFilter(this);
    lower();
    checkAlone();
}

void Clearpane::checkAlone() {
    int found = 0;
    for (QObject* child : parent_->findChildren<QObject*>()) {
        if (!qobject_cast<Clearpane*>(child)) continue;
        if (++found < 2) continue;
        disabled_ = true;
        auto* box = new QMessageBox(
            QMessageBox::Warning, QStringLiteral("Multiple Clearpane Controls"),
            QStringLiteral("Only one Clearpane control is allowed or ") +
                QStringLiteral("needed on a single form.") + QStringLiteral("\n\n") +
                QStringLiteral("All Clearpane functionality will be disabled ") +
                QStringLiteral("for this form."),
            QMessageBox::Ok, parent_);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
}

QSize Clearpane::PictureSize(const QImage& picture) {
    return drawnSize(picture.size(), picture.devicePixelRatio());
}

QSize Clearpane::drawnSize(const QSize& pixels, qreal ratio) {
    return QSize(static_cast<int>(std::ceil(pixels.width() / ratio)),
                 static_cast<int>(std::ceil(pixels.height() / ratio)));
}

QRegion Clearpane::PictureRegion(const QImage& picture, const QColor& mask) {
    if (picture.isNull()) return {};
    const QImage rgb = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb see = mask.rgb() & RGB_MASK;
    const QSize size = PictureSize(picture);
    const qreal ratio = picture.devicePixelRatio();
    // The device pixels a logical pixel covers, along one axis: from `first` to before `end`.
    const auto span = [ratio](int logical, int device) {
        const int first = std::min(static_cast<int>(std::floor(logical * ratio)), device - 1);
        const int end =
            std::clamp(static_cast<int>(std::ceil((logical + 1) * ratio)), first + 1, device);
        return std::pair{first, end};
    };
    // A logical pixel stays when any of its device pixels is seen: not the mask colour and not
    // wholly transparent. So no part of the picture is cut away at any pixel ratio, and the
    // see-through parts of a picture with alpha are neither drawn nor clickable. Bit 1 of a bitmap
    // is the opaque colour.
    QImage bits(size, QImage::Format_MonoLSB);
    bits.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    bits.fill(0);
    std::vector<std::pair<int, int>> columns(static_cast<std::size_t>(size.width()));
    for (int x = 0; x < size.width(); ++x)
        columns[static_cast<std::size_t>(x)] = span(x, rgb.width());
    for (int y = 0; y < size.height(); ++y) {
        const auto [top, bottom] = span(y, rgb.height());
        uchar* out = bits.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const auto [left, right] = columns[static_cast<std::size_t>(x)];
            bool stays = false;
            for (int dy = top; dy < bottom && !stays; ++dy) {
                const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(dy));
                for (int dx = left; dx < right && !stays; ++dx)
                    stays = qAlpha(line[dx]) != 0 && (line[dx] & RGB_MASK) != see;
            }
            if (stays) out[x >> 3] |= uchar(1u << (x & 7));
        }
    }
    return QRegion(QBitmap::fromImage(bits));
}

// Every activation of the host comes here. The shape is read from the picture's pixels only when
// the picture, its size or the mask colour changed since it was last read, since a large picture
// takes long to read; the same holds for drawing it again.
void Clearpane::applyParentRegion() {
    if (designMode_ || !parent_) return;
    const HostPicture picture = hostPicture();
    if (picture.isNull()) {
        removeParentRegion();
        return;
    }
    const ShapeKey key = picture.key(maskColor_);
    // The picture is drawn at its size in logical pixels (a "@2x" picture at half its pixels),
    // and the host takes that size and shape.
    const QSize size = drawnSize(key.pixels, key.ratio);
    resize(size);
    if (!(key == drawnKey_)) {
        drawnKey_ = key;
        update();
    }
    if (disabled_ || !transparent_) {
        removeParentRegion();
        return;
    }
    if (!(key == shapeKey_)) {
        shape_ = PictureRegion(picture.toImage(), maskColor_);
        shapeKey_ = key;
    }
    if (shape_.isEmpty()) {
        removeParentRegion();
        return;
    }
    setMask(shape_);
    // Qt sizes a window by its client area, so the host becomes exactly the picture.
    parent_->resize(size);
    parent_->setMask(shape_);
    shaped_ = true;
}

void Clearpane::removeParentRegion() {
    clearMask();
    if (parent_) parent_->clearMask();
    shaped_ = false;
}

bool Clearpane::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::Show:
            if (!designMode_ && !parent_) {
                attach();
                applyParentRegion();
            }
            break;
        case QEvent::ParentAboutToChange:
            if (parent_) {
                parent_->removeEventFilter(this);
                parent_ = nullptr;
            }
            break;
        default:
            break;
    }
    return QWidget::event(e);
}

bool Clearpane::eventFilter(QObject* watched, QEvent* e) {
    if (watched != parent_) return false;
    switch (e->type()) {
        case QEvent::WindowActivate:
            applyParentRegion();
            break;
        case QEvent::MouseButtonPress:
            // A move or size from the system menu ends at the next click.
            if (drag_ == MenuMove || drag_ == MenuSize) {
                endDrag();
                return true;
            }
            return startDrag(parent_, static_cast<QMouseEvent*>(e));
        case QEvent::MouseMove:
            if (drag_ != NoDrag) {
                dragTo(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (drag_ == PressDrag) {
                endDrag();
                return true;
            }
            break;
        case QEvent::KeyPress:
            // The keyboard is the move's while it lasts, as a window manager's move holds it: no
            // key reaches the host then.
            if (drag_ == MenuMove || drag_ == MenuSize) {
                carryKey(static_cast<QKeyEvent*>(e)->key());
                return true;
            }
            break;
        default:
            break;
    }
    return false;
}

void Clearpane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (designMode_) {
        p.drawImage(0, 0, DesignPicture());
        return;
    }
    // Drawn as the host holds it, with no conversion at every paint.
    const QVariant picture = parent_ ? parent_->property("picture") : QVariant();
    if (picture.typeId() == QMetaType::QImage)
        p.drawImage(0, 0, picture.value<QImage>());
    else if (picture.canConvert<QPixmap>())
        p.drawPixmap(0, 0, picture.value<QPixmap>());
}

void Clearpane::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (designMode_) snapDesignSize();
}

void Clearpane::snapDesignSize() {
    if (size() != QSize(DesignSize, DesignSize)) resize(DesignSize, DesignSize);
}

void Clearpane::mousePressEvent(QMouseEvent* e) {
    if (!startDrag(this, e)) QWidget::mousePressEvent(e);
}

void Clearpane::mouseMoveEvent(QMouseEvent* e) {
    if (drag_ == PressDrag)
        dragTo(e->globalPosition().toPoint());
    else
        QWidget::mouseMoveEvent(e);
}

void Clearpane::mouseReleaseEvent(QMouseEvent* e) {
    if (drag_ == PressDrag)
        endDrag();
    else
        QWidget::mouseReleaseEvent(e);
}

// A left press drags the host: through the window system where it can (the X11 window manager, a
// Wayland compositor), by following the pointer ourselves where it cannot.
bool Clearpane::startDrag(QWidget* receiver, QMouseEvent* e) {
    if (designMode_ || !parent_ || disabled_ || e->button() != Qt::LeftButton) return false;
    const bool drags = autoDrag_ == Always || (autoDrag_ == WhenTransparent && transparent_);
    if (!drags) return false;
    QWindow* window = parent_->windowHandle();
    if (window && clearpane::StartCarry(*window, clearpane::Carry::Drag, e->globalPosition())) {
        // The window system keeps the release, so the widget that took the press is told the click
        // is over.
        QCoreApplication::postEvent(
            receiver,
            new QMouseEvent(QEvent::MouseButtonRelease, e->position(), e->globalPosition(),
                            Qt::LeftButton, Qt::NoButton, e->modifiers()));
        return true;
    }
    drag_ = PressDrag;
    // The pointer's place on the host, from the press itself: right even where Qt's idea of the
    // host's place on the screen lags behind.
    const QPoint frame = parent_->geometry().topLeft() - parent_->pos();
    dragOffset_ = receiver->mapTo(parent_, e->position().toPoint()) + frame;
    return true;
}

void Clearpane::dragTo(const QPoint& globalPos) {
    if (drag_ == MenuSize) {
        const QPoint span = globalPos - parent_->geometry().topLeft();
        parent_->resize(std::max(span.x(), 1), std::max(span.y(), 1));
    } else {
        parent_->move(globalPos - dragOffset_);
    }
}

void Clearpane::carryKey(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            endDrag();
            return;
        case Qt::Key_Escape:
            // Escape takes the move or size back, as window managers do.
            if (drag_ == MenuMove)
                parent_->move(carriedFrom_.topLeft());
            else
                parent_->resize(carriedFrom_.size());
            endDrag();
            return;
        default:
            break;
    }
    if (drag_ != MenuMove) return;
    QPoint step;
    switch (key) {
        case Qt::Key_Left:
            step = {-kKeyStep, 0};
            break;
        case Qt::Key_Right:
            step = {kKeyStep, 0};
            break;
        case Qt::Key_Up:
            step = {0, -kKeyStep};
            break;
        case Qt::Key_Down:
            step = {0, kKeyStep};
            break;
        default:
            return;
    }
    parent_->move(parent_->pos() + step);
    // The pointer carries the host on from where the keys put it.
    dragOffset_ -= step;
}

void Clearpane::endDrag() {
    if (drag_ == MenuMove || drag_ == MenuSize) {
        parent_->releaseMouse();
        parent_->releaseKeyboard();
        parent_->setMouseTracking(hostTracked_);
    }
    drag_ = NoDrag;
}

QMenu* Clearpane::systemMenu() {
    if (menu_) return menu_;
    menu_ = new QMenu(this);
    for (const auto& [command, text] : kSysMenu) {
        if (command == Close) menu_->addSeparator();
        QAction* action = menu_->addAction(QString());
        action->setData(int(command));
        if (command == Close) action->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    }
    wordSysMenu();
    connect(menu_, &QMenu::triggered, this, [this](QAction* action) {
        QMetaObject::invokeMethod(
            this, [this, command = action->data().toInt()] { runSysCommand(command); },
            Qt::QueuedConnection);
    });
    return menu_;
}

void Clearpane::wordSysMenu() {
    for (QAction* action : menu_->actions()) {
        for (const auto& [command, text] : kSysMenu)
            if (action->data().toInt() == command)
                action->setText(QCoreApplication::translate(kSysMenuContext, text));
    }
}

QPoint Clearpane::hostOrigin() const {
    if (QWindow* window = parent_->windowHandle())
        if (const auto origin = clearpane::ScreenOrigin(*window)) return *origin;
    return parent_->mapToGlobal(QPoint(0, 0));
}

void Clearpane::popupSysMenu(int flags, std::optional<int> x, std::optional<int> y) {
    if (disabled_ || designMode_ || !parent_) return;
    QPoint at = (!x && !y) ? QCursor::pos() : hostOrigin() + QPoint(x.value_or(0), y.value_or(0));
    QMenu* menu = systemMenu();
    // The host may have changed its language since the menu was last shown.
    wordSysMenu();
    const Qt::WindowStates state = parent_->windowState();
    const bool normal = !(state & (Qt::WindowMinimized | Qt::WindowMaximized));
    for (QAction* action : menu->actions()) {
        switch (action->data().toInt()) {
            case Restore:
                action->setEnabled(!normal);
                break;
            case Move:
                action->setEnabled(normal);
                break;
            // A shaped host is its picture: any other size would show it in a corner of an
            // invisible window.
            case Size:
                action->setEnabled(normal && !shaped_);
                break;
            case Minimize:
                action->setEnabled(!(state & Qt::WindowMinimized));
                break;
            case Maximize:
                action->setEnabled(!(state & Qt::WindowMaximized) && !shaped_);
                break;
            default:
                break;
        }
    }
    const QSize size = menu->sizeHint();
    if (flags & RightAlign)
        at.rx() -= size.width();
    else if (flags & CenterAlign)
        at.rx() -= size.width() / 2;
    if (flags & BottomAlign)
        at.ry() -= size.height();
    else if (flags & VCenterAlign)
        at.ry() -= size.height() / 2;
    menu->popup(at);
}

void Clearpane::runSysCommand(int command) {
    if (!parent_) return;
    QWindow* window = parent_->windowHandle();
    switch (command) {
        case Restore:
            parent_->showNormal();
            break;
        case Minimize:
            parent_->showMinimized();
            break;
        case Maximize:
            parent_->showMaximized();
            break;
        case Close:
            parent_->close();
            break;
        case Move:
        case Size: {
            // From the pointer as it is now, on the menu's entry, not where the menu was opened.
            const QPoint pointer = QCursor::pos();
            const auto carry = command == Move ? clearpane::Carry::Move : clearpane::Carry::Size;
            if (window && clearpane::StartCarry(*window, carry, pointer)) break;
            // Without the window system's help the window follows the pointer, and the arrow
            // keys, until the next click, Enter or Escape. The keyboard is held for the move, as a
            // window manager holds it.
            drag_ = command == Move ? MenuMove : MenuSize;
            dragOffset_ = pointer - parent_->pos();
            carriedFrom_ = QRect(parent_->pos(), parent_->size());
            hostTracked_ = parent_->hasMouseTracking();
            parent_->setMouseTracking(true);  // no button is down while it follows
            parent_->grabMouse();
            parent_->grabKeyboard();
            break;
        }
        default:
            break;
    }
}
