#include "platform/ui/windowframe.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform {

namespace {

struct FreeReply {
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

// Atoms are the display's for its life: each is asked for once.
xcb_atom_t atom(xcb_connection_t *c, const QByteArray &name) {
    static QHash<QByteArray, xcb_atom_t> known;
    if (const auto it = known.constFind(name); it != known.constEnd())
        return *it;
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
    if (!r)
        return XCB_ATOM_NONE;
    known.insert(name, r->atom);
    return r->atom;
}

// The number of the screen whose root window is `root`.
int screenOf(xcb_connection_t *c, xcb_window_t root) {
    int n = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it), ++n)
        if (it.data->root == root)
            return n;
    return 0;
}

// The selection a window manager owns on the screen of `root`: one that
// follows the conventions between clients owns its screen's WM_Sn.
xcb_atom_t windowManagerSelection(xcb_connection_t *c, xcb_window_t root) {
    return atom(c, "WM_S" + QByteArray::number(screenOf(c, root)));
}

// A frame's extents as a window manager that follows the desktop standards
// tells them on the client (_NET_FRAME_EXTENTS: left, right, top, bottom),
// in the server's pixels.
std::optional<QMargins> extentsOf(const xcb_get_property_reply_t *p) {
    if (!p || p->format != 32 || xcb_get_property_value_length(p) != 16)
        return std::nullopt;
    const auto *v = static_cast<const uint32_t *>(
        xcb_get_property_value(const_cast<xcb_get_property_reply_t *>(p)));
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

xcb_get_property_cookie_t askExtents(xcb_connection_t *c, xcb_window_t w) {
    return xcb_get_property(c, 0, w, atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4);
}

std::optional<FrameReading> readX11Frame(xcb_connection_t *c, xcb_window_t w, qreal scale) {
    // Asked together, answered in one wait.
    const auto attrCookie = xcb_get_window_attributes(c, w);
    const auto geoCookie = xcb_get_geometry(c, w);
    const auto treeCookie = xcb_query_tree(c, w);
    Reply<xcb_get_window_attributes_reply_t> attr(
        xcb_get_window_attributes_reply(c, attrCookie, nullptr));
    Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, geoCookie, nullptr));
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
    if (!attr || !geo || !tree)
        return std::nullopt;
    const xcb_window_t root = tree->root;
    const bool reparented = tree->parent != root;

    const auto atCookie = xcb_translate_coordinates(c, w, root, 0, 0);
    const auto ownerCookie = xcb_get_selection_owner(c, windowManagerSelection(c, root));
    const auto extentsCookie = askExtents(c, w);
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c, atCookie, nullptr));
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, ownerCookie, nullptr));
    Reply<xcb_get_property_reply_t> extents(xcb_get_property_reply(c, extentsCookie, nullptr));
    if (!at)
        return std::nullopt;
    const bool windowManager = owner && owner->owner != XCB_WINDOW_NONE;

    const QRect client(at->dst_x, at->dst_y, geo->width, geo->height);
    QRect frame = client;
    if (const auto e = extentsOf(extents.get()); reparented && e) {
        frame = client.marginsAdded(*e);
    } else if (reparented) {
        // A window manager that tells no extents: its frame is the window
        // it put the client into, just below the root.
        xcb_window_t top = tree->parent;
        for (;;) {
            Reply<xcb_query_tree_reply_t> up(
                xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr));
            if (!up || up->parent == root)
                break;
            top = up->parent;
        }
        Reply<xcb_get_geometry_reply_t> fg(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr));
        if (fg)
            frame = QRect(fg->x, fg->y, fg->width + 2 * fg->border_width,
                          fg->height + 2 * fg->border_width);
    }

    // The server counts device pixels; the program's places are scaled.
    const auto logical = [scale](const QRect &r) {
        return QRect((QPointF(r.topLeft()) / scale).toPoint(), (QSizeF(r.size()) / scale).toSize());
    };
    FrameReading r;
    r.told = true;
    r.managed = attr->map_state == XCB_MAP_STATE_VIEWABLE && (reparented || !windowManager);
    r.frame = logical(frame);
    const QRect inside = logical(client);
    r.margins = QMargins(inside.left() - r.frame.left(), inside.top() - r.frame.top(),
                         r.frame.right() - inside.right(), r.frame.bottom() - inside.bottom());
    return r;
}

xcb_connection_t *x11Connection() {
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

std::optional<QMargins> askFrameMargins(const QWindow *window, int waitMs) {
    xcb_connection_t *c = window && window->handle() ? x11Connection() : nullptr;
    if (!c)
        return std::nullopt;
    const auto w = xcb_window_t(window->winId());
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t root = tree->root;
    Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        c, xcb_get_selection_owner(c, windowManagerSelection(c, root)), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return QMargins();
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = w;
    ask.type = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&ask));
    xcb_flush(c);
    // Window managers answer within a few milliseconds; one that does not
    // answer costs the wait once, at a window's first show.
    QElapsedTimer since;
    since.start();
    const qreal scale = window->devicePixelRatio();
    for (;;) {
        Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(c, askExtents(c, w), nullptr));
        if (const auto e = extentsOf(p.get()))
            return QMargins(qRound(e->left() / scale), qRound(e->top() / scale),
                            qRound(e->right() / scale), qRound(e->bottom() / scale));
        if (since.hasExpired(waitMs))
            return std::nullopt;
        QThread::msleep(2);
    }
}

std::optional<FrameReading> readFrame(const QWindow *window) {
    if (!window || !window->handle())
        return std::nullopt;
    // The program's own display connection: the server answers after what
    // the program asked of the window so far.
    if (xcb_connection_t *c = x11Connection())
        return readX11Frame(c, xcb_window_t(window->winId()), window->devicePixelRatio());
    FrameReading r;
    r.frame = window->frameGeometry();
    r.margins = window->frameMargins();
    return r;
}

} // namespace platform
