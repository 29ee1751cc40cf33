#include "platform/ui/windowframe.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

struct FreeReply {
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window manager's frame extents, as it publishes them on the client
// (the desktop standard's _NET_FRAME_EXTENTS).
std::optional<QMargins> frameExtents(xcb_connection_t *c, xcb_window_t w) {
    static const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!p || p->format != 32 || xcb_get_property_value_length(p.get()) != 16)
        return std::nullopt;
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(p.get()));
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])); // left, right, top, bottom
}

// Whether a window manager runs on the screen of `root`: one that follows
// the conventions between clients owns the screen's WM_Sn selection.
bool windowManagerRuns(xcb_connection_t *c, xcb_window_t root) {
    int screen = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        if (it.data->root == root)
            break;
        ++screen;
    }
    const QByteArray name = "WM_S" + QByteArray::number(screen);
    const xcb_atom_t selection = atom(c, name.constData());
    Reply<xcb_get_selection_owner_reply_t> r(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return r && r->owner != XCB_WINDOW_NONE;
}

std::optional<FrameReading> readX11Frame(xcb_connection_t *c, xcb_window_t w,
                                         qreal scale) {
    Reply<xcb_get_window_attributes_reply_t> attr(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    Reply<xcb_get_geometry_reply_t> geo(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    if (!attr || !geo)
        return std::nullopt;
    const xcb_window_t root = geo->root;
    Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!at || !tree)
        return std::nullopt;
    const QRect client(at->dst_x, at->dst_y, geo->width, geo->height);
    const bool reparented = tree->parent != root;

    FrameReading r;
    r.told = true;
    r.managed = attr->map_state == XCB_MAP_STATE_VIEWABLE &&
                (reparented || !windowManagerRuns(c, root));
    r.frame = client;
    if (const auto m = frameExtents(c, w); m && reparented) {
        r.frame = client.marginsAdded(*m);
    } else if (reparented) {
        // A window manager that publishes no extents: its frame is the
        // window it put the client into, just below the root.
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
            r.frame = QRect(fg->x, fg->y, fg->width + 2 * fg->border_width,
                            fg->height + 2 * fg->border_width);
    }
    if (scale != 1.0) {
        r.frame = QRect((QPointF(r.frame.topLeft()) / scale).toPoint(),
                        (QSizeF(r.frame.size()) / scale).toSize());
        const QRect c2((QPointF(client.topLeft()) / scale).toPoint(),
                       (QSizeF(client.size()) / scale).toSize());
        r.margins = QMargins(c2.left() - r.frame.left(), c2.top() - r.frame.top(),
                             r.frame.right() - c2.right(), r.frame.bottom() - c2.bottom());
    } else {
        r.margins = QMargins(client.left() - r.frame.left(), client.top() - r.frame.top(),
                             r.frame.right() - client.right(), r.frame.bottom() - client.bottom());
    }
    return r;
}

} // namespace

std::optional<FrameReading> readFrame(const QWindow *window) {
    if (!window || !window->handle())
        return std::nullopt;
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (xcb_connection_t *c = x11->connection()) {
            // The program's own display connection: the server answers
            // after what the program asked of the window so far.
            return readX11Frame(c, xcb_window_t(window->winId()),
                                window->devicePixelRatio());
        }
    }
    FrameReading r;
    r.frame = window->frameGeometry();
    r.margins = window->frameMargins();
    return r;
}

} // namespace platform
