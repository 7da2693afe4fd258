#include "clearpane/WindowManager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace clearpane {

namespace {

// _NET_WM_MOVERESIZE's directions, and the source of a request made by an application.
constexpr std::uint32_t kSizeKeyboard = 9;
constexpr std::uint32_t kMove = 8;
constexpr std::uint32_t kMoveKeyboard = 10;
constexpr std::uint32_t kFromApplication = 1;
// The first button; a move from a menu holds none, and ends at the next click.
constexpr std::uint32_t kLeftButton = 1;
constexpr std::uint32_t kNoButton = 0;
// More atoms than any window manager announces.
constexpr std::uint32_t kMostSupported = 4096;

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
Owned<Reply> Own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

bool IsX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

xcb_connection_t* Connection() {
    // Other platforms may offer the X11 interface too (offscreen, for its OpenGL) without windows
    // on an X server.
    if (!IsX11()) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const auto reply = Own(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_window_t RootOf(xcb_connection_t* c, xcb_window_t window) {
    const auto reply = Own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    return reply ? reply->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

// Whether the running window manager announces `wanted` on the root window.
bool Announced(xcb_connection_t* c, xcb_window_t root, xcb_atom_t wanted) {
    const xcb_atom_t supported = Atom(c, "_NET_SUPPORTED");
    if (supported == XCB_ATOM_NONE || wanted == XCB_ATOM_NONE) return false;
    const auto reply = Own(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, kMostSupported), nullptr));
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i)
        if (atoms[i] == wanted) return true;
    return false;
}

// The window system counts in device pixels, scaled about the screen's corner; Qt in logical ones.
QPointF ScreenCorner(const QWindow& window) {
    const QScreen* screen = window.screen();
    return screen ? QPointF(screen->geometry().topLeft()) : QPointF();
}

QPoint ToDevice(const QWindow& window, QPointF logical) {
    const QPointF corner = ScreenCorner(window);
    return ((logical - corner) * window.devicePixelRatio() + corner).toPoint();
}

QPoint FromDevice(const QWindow& window, QPoint device) {
    const QPointF corner = ScreenCorner(window);
    return ((QPointF(device) - corner) / window.devicePixelRatio() + corner).toPoint();
}

// Qt asks the window system itself with the serial of the latest press, which is what a Wayland
// compositor needs to know which press carries the window.
bool StartCarryByQt(QWindow& window, Carry carry) {
    if (carry == Carry::Size) return window.startSystemResize(Qt::RightEdge | Qt::BottomEdge);
    return window.startSystemMove();
}

}  // namespace

bool StartCarry(QWindow& window, Carry carry, QPointF pointer) {
    if (!IsX11()) return window.handle() && StartCarryByQt(window, carry);
    xcb_connection_t* c = Connection();
    if (!c || !window.handle()) return false;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = RootOf(c, id);
    const xcb_atom_t moveResize = Atom(c, "_NET_WM_MOVERESIZE");
    if (root == XCB_WINDOW_NONE || !Announced(c, root, moveResize)) return false;

    const QPoint at = ToDevice(window, pointer);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = moveResize;
    message.data.data32[0] = static_cast<std::uint32_t>(at.x());
    message.data.data32[1] = static_cast<std::uint32_t>(at.y());
    message.data.data32[2] = carry == Carry::Drag   ? kMove
                             : carry == Carry::Move ? kMoveKeyboard
                                                    : kSizeKeyboard;
    message.data.data32[3] = carry == Carry::Drag ? kLeftButton : kNoButton;
    message.data.data32[4] = kFromApplication;
    // The window manager takes the pointer over, which it cannot while another holds it.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    return true;
}

std::optional<QPoint> ScreenOrigin(QWindow& window) {
    xcb_connection_t* c = Connection();
    if (!c || !window.handle()) return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = RootOf(c, id);
    if (root == XCB_WINDOW_NONE) return std::nullopt;
    const auto reply = Own(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr));
    if (!reply) return std::nullopt;
    return FromDevice(window, QPoint(reply->dst_x, reply->dst_y));
}

}  // namespace clearpane
