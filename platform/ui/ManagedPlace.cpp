#include "platform/ui/ManagedPlace.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace platform::ui {

namespace {

// _NET_MOVERESIZE_WINDOW's first number: the gravity that makes x and y the frame's corner, that
// x, y, width and height are all given, and that an application asks.
constexpr std::uint32_t kNorthWestGravity = 1;
constexpr std::uint32_t kAllGiven = 0xF << 8;
constexpr std::uint32_t kFromApplication = 1 << 12;
// More atoms than any window manager announces.
constexpr std::uint32_t kMostSupported = 4096;

template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> Own(Reply* reply) {
    return {reply, &std::free};
}

struct Server {
    xcb_connection_t* c = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_window_t root = XCB_WINDOW_NONE;
};

// The X server and the window's own and root windows there; empty where Qt does not run on X11 or
// the window has no native window yet.
std::optional<Server> ServerOf(const QWidget& window) {
    // Other platforms may offer the X11 interface too (offscreen, for its OpenGL) without windows
    // on an X server.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const QWindow* handle = window.windowHandle();
    if (!x11 || !x11->connection() || !handle || !handle->handle()) return std::nullopt;
    Server s{x11->connection(), static_cast<xcb_window_t>(handle->winId())};
    const auto geometry =
        Own(xcb_get_geometry_reply(s.c, xcb_get_geometry(s.c, s.window), nullptr));
    if (!geometry) return std::nullopt;
    s.root = geometry->root;
    return s;
}

xcb_atom_t Atom(const Server& s, const char* name) {
    const auto reply = Own(xcb_intern_atom_reply(
        s.c, xcb_intern_atom(s.c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The 32-bit numbers a property holds, of `type`; none when it is not set.
std::vector<std::uint32_t> NumbersIn(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
    if (!reply || reply->type != type || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    return {values, values + xcb_get_property_value_length(reply) / 4};
}

std::vector<std::uint32_t> Numbers(const Server& s, xcb_window_t on, const char* name,
                                   xcb_atom_t type, std::uint32_t most) {
    const auto reply = Own(xcb_get_property_reply(
        s.c, xcb_get_property(s.c, 0, on, Atom(s, name), type, 0, most), nullptr));
    return NumbersIn(reply.get(), type);
}

// A window manager is the one client the X server lets redirect what other clients ask of their
// top-level windows; one that tells nothing of itself (no EWMH) frames windows all the same.
bool WindowManagerRuns(const Server& s) {
    const auto root =
        Own(xcb_get_window_attributes_reply(s.c, xcb_get_window_attributes(s.c, s.root), nullptr));
    return root && (root->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
}

bool Announced(const Server& s, const char* name) {
    const xcb_atom_t wanted = Atom(s, name);
    for (const std::uint32_t atom :
         Numbers(s, s.root, "_NET_SUPPORTED", XCB_ATOM_ATOM, kMostSupported))
        if (atom == wanted) return true;
    return false;
}

// The window's ancestor among the root window's children: the frame a reparenting window manager
// put it into, or the window itself before that; none where the server does not answer.
std::optional<xcb_window_t> TopmostOf(const Server& s) {
    for (xcb_window_t window = s.window;;) {
        const auto tree = Own(xcb_query_tree_reply(s.c, xcb_query_tree(s.c, window), nullptr));
        if (!tree || tree->parent == XCB_WINDOW_NONE) return std::nullopt;
        if (tree->parent == s.root) return window;
        window = tree->parent;
    }
}

// The window and its frame as the X server has them at one moment, in its pixels. A window
// manager resizes a frame and the window in it by separate requests: read in turn, the window's
// size and its frame's could come from either side of them.
struct Look {
    bool shown = false;                  // mapped, with all it lies in
    QRect area;                          // the window's own area on the screen
    std::vector<std::uint32_t> extents;  // _NET_FRAME_EXTENTS: left, right, top, bottom
    std::optional<QRect> outer;          // the frame window, its border included
};

std::optional<Look> LookAt(const Server& s) {
    const xcb_atom_t extents = Atom(s, "_NET_FRAME_EXTENTS");
    const std::optional<xcb_window_t> topmost = TopmostOf(s);
    if (!topmost) return std::nullopt;
    // No other client's request comes between these; all are sent before the first reply is
    // awaited, so the server is never left held.
    xcb_grab_server(s.c);
    const auto attributesAsked = xcb_get_window_attributes(s.c, s.window);
    const auto cornerAsked = xcb_translate_coordinates(s.c, s.window, s.root, 0, 0);
    const auto sizeAsked = xcb_get_geometry(s.c, s.window);
    const auto extentsAsked = xcb_get_property(s.c, 0, s.window, extents, XCB_ATOM_CARDINAL, 0, 4);
    const auto outerAsked = xcb_get_geometry(s.c, *topmost);
    xcb_ungrab_server(s.c);
    const auto attributes = Own(xcb_get_window_attributes_reply(s.c, attributesAsked, nullptr));
    const auto corner = Own(xcb_translate_coordinates_reply(s.c, cornerAsked, nullptr));
    const auto size = Own(xcb_get_geometry_reply(s.c, sizeAsked, nullptr));
    const auto extentsSet = Own(xcb_get_property_reply(s.c, extentsAsked, nullptr));
    const auto outer = Own(xcb_get_geometry_reply(s.c, outerAsked, nullptr));
    if (!attributes || !corner || !size || !outer) return std::nullopt;
    Look look;
    look.shown = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    look.area = QRect(corner->dst_x, corner->dst_y, size->width, size->height);
    look.extents = NumbersIn(extentsSet.get(), XCB_ATOM_CARDINAL);
    if (*topmost != s.window) {
        const int border = outer->border_width;
        look.outer =
            QRect(outer->x, outer->y, outer->width + 2 * border, outer->height + 2 * border);
    }
    return look;
}

// The frame around the window once the window manager has taken it over: as it announces it (set
// even for a window it gives no frame); else, for one that announces nothing (twm), as the frame
// window it put the window into stands. Qt's own idea of such a frame is reckoned with the size Qt
// last knew, which lags behind a resize.
std::optional<QMargins> FrameIn(const Look& look) {
    if (look.extents.size() == 4)
        return QMargins(int(look.extents[0]), int(look.extents[2]), int(look.extents[1]),
                        int(look.extents[3]));
    if (!look.outer) return std::nullopt;
    const QRect& framed = *look.outer;
    return QMargins(look.area.left() - framed.left(), look.area.top() - framed.top(),
                    framed.right() - look.area.right(), framed.bottom() - look.area.bottom());
}

// The X server counts in device pixels, scaled about the screen's corner; Qt in logical ones.
struct Scale {
    QPointF corner;
    qreal ratio = 1;

    explicit Scale(const QWidget& window)
        : corner(window.screen() ? QPointF(window.screen()->geometry().topLeft()) : QPointF()),
          ratio(window.windowHandle() ? window.windowHandle()->devicePixelRatio() : 1) {}

    QPoint toQt(QPoint device) const {
        return ((QPointF(device) - corner) / ratio + corner).toPoint();
    }
    QPoint toDevice(QPoint logical) const {
        return ((QPointF(logical) - corner) * ratio + corner).toPoint();
    }
    int toQt(std::uint32_t device) const { return qRound(device / ratio); }
    QMargins toQt(const QMargins& device) const {
        return QMargins(qRound(device.left() / ratio), qRound(device.top() / ratio),
                        qRound(device.right() / ratio), qRound(device.bottom() / ratio));
    }
    std::uint32_t toDevice(int logical) const {
        return static_cast<std::uint32_t>(qRound(logical * ratio));
    }
};

}  // namespace

Framer FramerOf(const QWidget& window) {
    const std::optional<Server> s = ServerOf(window);
    if (!s) return Framer::Platform;
    return WindowManagerRuns(*s) ? Framer::WindowManager : Framer::Nobody;
}

std::optional<ManagedPlace> PlaceByWindowManager(const QWidget& window) {
    const std::optional<Server> s = ServerOf(window);
    if (!s) return std::nullopt;
    const std::optional<Look> look = LookAt(*s);
    if (!look || !look->shown) return std::nullopt;
    const std::optional<QMargins> frame = FrameIn(*look);
    if (!frame) return std::nullopt;
    const Scale scale(window);
    return ManagedPlace{QRect(scale.toQt(look->area.topLeft()),
                              QSize(scale.toQt(std::uint32_t(look->area.width())),
                                    scale.toQt(std::uint32_t(look->area.height())))),
                        scale.toQt(*frame)};
}

bool TellsOfPlace(const QWidget& window, const QByteArray& eventType, const void* message) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const QWindow* handle = window.windowHandle();
    if (!handle || !handle->handle()) return false;
    const auto id = static_cast<xcb_window_t>(handle->winId());
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Without the bit that marks a notice sent by another client (the window manager's own).
    switch (event->response_type & 0x7F) {
        case XCB_CONFIGURE_NOTIFY:
            return reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == id;
        case XCB_REPARENT_NOTIFY:
            return reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == id;
        case XCB_MAP_NOTIFY:
            return reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == id;
        case XCB_EXPOSE:
            // Shown once all it lies in is mapped: its frame too.
            return reinterpret_cast<const xcb_expose_event_t*>(event)->window == id;
        case XCB_PROPERTY_NOTIFY:
            // The frame's extents among them.
            return reinterpret_cast<const xcb_property_notify_event_t*>(event)->window == id;
        default:
            return false;
    }
}

bool AskWindowManagerToPlace(const QWidget& window, QPoint frameCorner, QSize size) {
    const std::optional<Server> s = ServerOf(window);
    if (!s || !Announced(*s, "_NET_MOVERESIZE_WINDOW")) return false;
    const Scale scale(window);
    const QPoint at = scale.toDevice(frameCorner);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = s->window;
    message.type = Atom(*s, "_NET_MOVERESIZE_WINDOW");
    message.data.data32[0] = kNorthWestGravity | kAllGiven | kFromApplication;
    message.data.data32[1] = static_cast<std::uint32_t>(at.x());
    message.data.data32[2] = static_cast<std::uint32_t>(at.y());
    message.data.data32[3] = scale.toDevice(size.width());
    message.data.data32[4] = scale.toDevice(size.height());
    xcb_send_event(s->c, 0, s->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(s->c);
    return true;
}

}  // namespace platform::ui
