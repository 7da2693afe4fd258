/*
 * Reads the desktop straight from the X server over a connection of its own, and works the pointer
 * and keys through the XTEST extension. One Server, made on first use and kept to the end of the
 * process, holds that connection, the root window and the screen's size for every helper here.
 * Each query sends its request and waits for the reply at once, and Own frees the reply. The frame
 * is read first as the window manager announces it, then from the frame window it put the window
 * into. The waiting helpers poll these readings with QTest::qWaitFor until they hold.
 */
#include "tests/support/Desktop.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace desktop {

namespace {

// xcb hands each reply in memory the caller frees with std::free; a failed request gives null,
// which the callers test before use.
template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> Own(Reply* reply) {
    return {reply, &std::free};
}

// A connection of the test's own, beside Qt's, so that nothing here changes what Qt sees.
struct Server {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    QRect screen;

    // With no display named, xcb_connect takes DISPLAY and sets number to its screen, e.g. 1 for
    // :0.1, reached by stepping the roots iterator once. On a connection error, or with fewer
    // screens than that, root stays XCB_WINDOW_NONE and ok() is false.
    Server() {
        int number = 0;
        c = xcb_connect(nullptr, &number);
        if (xcb_connection_has_error(c)) return;
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (; screens.rem && number > 0; --number)
            xcb_screen_next(&screens);
        if (!screens.rem) return;
        root = screens.data->root;
        screen = QRect(0, 0, screens.data->width_in_pixels, screens.data->height_in_pixels);
    }
    ~Server() { xcb_disconnect(c); }

    bool ok() const { return root != XCB_WINDOW_NONE; }

    xcb_atom_t atom(const char* name) const {
        const auto reply = Own(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        // Where interning fails, XCB_ATOM_NONE is given, so a property asked for by it finds
        // nothing.
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    // Up to `count` numbers of a CARDINAL property; fewer when it holds fewer.
    std::vector<std::uint32_t> cardinals(xcb_window_t window, const char* name, int count) const {
        // The length is counted in 32-bit units, so count 4 asks for at most four numbers.
        const auto reply =
            Own(xcb_get_property_reply(c,
                                       xcb_get_property(c, 0, window, atom(name), XCB_ATOM_CARDINAL,
                                                        0, static_cast<std::uint32_t>(count)),
                                       nullptr));
        if (!reply || reply->format != 32) return {};
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        // The value's length is in bytes: four numbers are 16 bytes, and 16 / 4 gives 4 values.
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    // Waits until the server has carried out every request sent so far.
    void sync() const { Own(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
};

const Server& X() {
    static const Server server;
    return server;
}

xcb_window_t Id(const QWidget& window) {
    // On the xcb platform winId() is the X window's id; a widget without a native window gets one
    // on this call.
    return static_cast<xcb_window_t>(window.winId());
}

bool Viewable(const QWidget& window) {
    const auto reply = Own(xcb_get_window_attributes_reply(
        X().c, xcb_get_window_attributes(X().c, Id(window)), nullptr));
    // VIEWABLE holds only when the window and each of its ancestors are mapped.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Set by a window manager that announces it as it takes the window over, even for a window it
// gives no frame.
std::optional<QMargins> Extents(const QWidget& window) {
    // Left, right, top, bottom.
    const auto sides = X().cardinals(Id(window), "_NET_FRAME_EXTENTS", 4);
    if (sides.size() < 4) return std::nullopt;
    // The property runs left, right, top, bottom, while QMargins takes left, top, right, bottom:
    // {1, 1, 22, 1} gives QMargins(1, 22, 1, 1).
    return QMargins(int(sides[0]), int(sides[2]), int(sides[1]), int(sides[3]));
}

// The frame window a reparenting window manager put the window into, its border included: the
// window's ancestor among the root window's children. None while the window is a child of the
// root window itself.
std::optional<QRect> FrameWindow(const QWidget& window) {
    xcb_window_t topmost = Id(window);
    for (;;) {
        const auto tree = Own(xcb_query_tree_reply(X().c, xcb_query_tree(X().c, topmost), nullptr));
        // No parent means the walk reached the root window itself, or the query failed.
        if (!tree || tree->parent == XCB_WINDOW_NONE) return std::nullopt;
        if (tree->parent == X().root) break;
        topmost = tree->parent;
    }
    if (topmost == Id(window)) return std::nullopt;
    const auto outer =
        Own(xcb_get_geometry_reply(X().c, xcb_get_geometry(X().c, topmost), nullptr));
    if (!outer) return std::nullopt;
    const int border = outer->border_width;
    // The geometry's width and height leave out the border, which lies on each side: width 400
    // with border 1 gives 402.
    return QRect(outer->x, outer->y, outer->width + 2 * border, outer->height + 2 * border);
}

// The key that gives `keysym` unshifted in the server's keyboard map; 0 where none does.
xcb_keycode_t KeyCodeOf(std::uint32_t keysym) {
    if (!X().ok()) return 0;
    const xcb_setup_t* setup = xcb_get_setup(X().c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const auto map = Own(xcb_get_keyboard_mapping_reply(
        X().c,
        xcb_get_keyboard_mapping(X().c, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr));
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    // Each key has keysyms_per_keycode entries in a row, the first of them its unshifted keysym.
    for (int key = 0; key < count; ++key)
        if (syms[key * map->keysyms_per_keycode] == keysym)
            return static_cast<xcb_keycode_t>(setup->min_keycode + key);
    return 0;
}

void Fake(std::uint8_t type, std::uint8_t detail, QPoint at = {}) {
    ASSERT_TRUE(X().ok());
    // Only a motion names the root window, so its x and y are a place on the screen, and detail 0
    // makes the move absolute; for buttons and keys, detail is the button or keycode.
    xcb_test_fake_input(X().c, type, detail, XCB_CURRENT_TIME,
                        type == XCB_MOTION_NOTIFY ? X().root : xcb_window_t(XCB_WINDOW_NONE),
                        static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y()), 0);
    // Returns once the server has carried the event out, so what the test reads next already shows
    // it.
    X().sync();
}

}  // namespace

// Each skip comes before any assertion, so a machine without a desktop skips rather than fails; a
// skip or a failed ASSERT ends SetUp, and the test body does not run.
void OnTheDesktop::SetUp() {
    const QString missing = qEnvironmentVariable("TALVO_NO_DESKTOP");
    if (!missing.isEmpty()) GTEST_SKIP() << "no desktop here: " << missing.toStdString();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "not run on a desktop (tests/support/under_openbox.sh starts one)";
    ASSERT_TRUE(X().ok()) << "the X server of the desktop does not answer";
    const QString manager = qEnvironmentVariable("TALVO_WINDOW_MANAGER");
    if (!manager.isEmpty()) {
        // Only where the environment names a window manager does it wait, up to 30 s, for one to
        // take the screen.
        ASSERT_TRUE(QTest::qWaitFor(WindowManagerRuns, 30000))
            << manager.toStdString() << " does not manage the screen";
    }
}

xcb_connection_t* Connection() {
    return X().ok() ? X().c : nullptr;
}

std::uint32_t Root() {
    return X().root;
}

bool Shown(const QWidget& window) {
    return Viewable(window);
}

bool WindowManagerRuns() {
    const auto root = Own(xcb_get_window_attributes_reply(
        X().c, xcb_get_window_attributes(X().c, X().root), nullptr));
    // all_event_masks joins the masks every client selected on the root; the server lets only one
    // client at a time select substructure redirect there.
    return root && (root->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
}

QRect WorkArea() {
    // _NET_WORKAREA holds x, y, width and height for each desktop; only the first desktop's four
    // are read.
    const auto area = X().cardinals(X().root, "_NET_WORKAREA", 4);
    if (area.size() < 4) return X().screen;
    return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

QRect Area(const QWidget& window) {
    // Translating the window's (0, 0) to the root gives its corner on the screen inside its
    // border, and the geometry gives its size without the border.
    const auto corner = Own(xcb_translate_coordinates_reply(
        X().c, xcb_translate_coordinates(X().c, Id(window), X().root, 0, 0), nullptr));
    const auto size =
        Own(xcb_get_geometry_reply(X().c, xcb_get_geometry(X().c, Id(window)), nullptr));
    if (!corner || !size) return {};
    return QRect(corner->dst_x, corner->dst_y, size->width, size->height);
}

QMargins Frame(const QWidget& window) {
    if (const auto extents = Extents(window)) return *extents;
    const auto outer = FrameWindow(window);
    if (!outer) return {};
    // Each side is the gap between the window and its frame window: area (10, 30, 400×300) in a
    // frame at (5, 5, 410×330) gives left 5, top 25, right 5, bottom 5.
    const QRect area = Area(window);
    return QMargins(area.left() - outer->left(), area.top() - outer->top(),
                    outer->right() - area.right(), outer->bottom() - area.bottom());
}

QRect FramedArea(const QWidget& window) {
    if (const auto extents = Extents(window)) return Area(window).marginsAdded(*extents);
    // As one reading, which a window manager resizing the frame and the window in turn cannot
    // catch halfway.
    return FrameWindow(window).value_or(Area(window));
}

bool WaitForFrame(const QWidget& window) {
    return QTest::qWaitFor([&] {
        // Where no window manager runs, being viewable is enough; otherwise the frame must also be
        // announced or the window reparented. qWaitFor gives up after its default five seconds.
        return Viewable(window) && (!WindowManagerRuns() || Extents(window) || FrameWindow(window));
    });
}

bool SettlesWithinTheScreen(const QWidget& window) {
    if (!WaitForFrame(window)) return false;
    const QRect work = WorkArea();
    // Once Qt has been told it is shown and knows where it stands, nothing it asked for from an
    // older idea of the place can still move it.
    return QTest::qWaitFor([&] {
        const QWindow* handle = window.windowHandle();
        // Not settled while the window is not exposed, or Qt's geometry and the server's disagree.
        if (!handle || !handle->isExposed() || window.geometry() != Area(window)) return false;
        const QRect framed = FramedArea(window);
        const QMargins frame = Frame(window);
        // E.g. work height 740, minimum height 720 and a frame of 25 and 5 need 750, so only the
        // top, left and right edges must lie within the work area.
        const bool cannotFit =
            window.minimumHeight() + frame.top() + frame.bottom() > work.height();
        return work.contains(framed) ||
               (cannotFit && framed.top() >= work.top() && framed.left() >= work.left() &&
                framed.right() <= work.right());
    });
}

void MovePointer(QPoint to) {
    Fake(XCB_MOTION_NOTIFY, 0, to);
}

void PressButton(int button) {
    Fake(XCB_BUTTON_PRESS, static_cast<std::uint8_t>(button));
}

void ReleaseButton(int button) {
    Fake(XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button));
}

void TypeKey(std::uint32_t keysym) {
    const xcb_keycode_t key = KeyCodeOf(keysym);
    // Where no key gives the keysym, the assertion ends TypeKey and nothing is typed.
    ASSERT_NE(key, 0) << "no key gives the keysym " << keysym;
    Fake(XCB_KEY_PRESS, key);
    Fake(XCB_KEY_RELEASE, key);
}

bool WaitUntilThePointerIsFree() {
    return QTest::qWaitFor([] {
        // A grab of the root window succeeds only while no other client holds the pointer.
        const auto grab = Own(xcb_grab_pointer_reply(
            X().c,
            xcb_grab_pointer(X().c, 0, X().root, XCB_EVENT_MASK_NO_EVENT, XCB_GRAB_MODE_ASYNC,
                             XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE,
                             XCB_CURRENT_TIME),
            nullptr));
        if (!grab || grab->status != XCB_GRAB_STATUS_SUCCESS) return false;
        // Let go at once and synced, so the test's own grab is over before the wait returns.
        xcb_ungrab_pointer(X().c, XCB_CURRENT_TIME);
        X().sync();
        return true;
    });
}

}  // namespace desktop
