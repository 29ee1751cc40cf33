#include "xserver.h"

#include <QDeadlineTimer>
#include <QString>
#include <QTest>

#include <cstdlib>
#include <memory>

#include <xcb/xtest.h>

namespace {

// Replies are malloc'ed by xcb and freed by the caller.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> reply(T *r) {
    return Reply<T>(r, &std::free);
}

// ICCCM WM_STATE values.
constexpr quint32 kWithdrawnState = 0;
constexpr quint32 kNormalState = 1;

// A drag goes in this many steps, and each step may take this long to be
// followed by the window manager on a loaded machine.
constexpr int kDragSteps = 5;
constexpr int kStepMs = 3000;
// A hand that takes a window by its title bar first moves the mouse a
// little along it. Openbox starts the move once the pointer has gone 8
// pixels, Fluxbox at the first motion it takes in while the pointer is still
// on the title bar; neither takes in motion that comes before it is done
// with the press.
constexpr int kPickUp = 12;
// How far the window may be off the pointer's way: short of it by the
// pick-up (where the move starts only there), and drawn to an edge near it
// by the window manager's snapping (Fluxbox snaps within 10 pixels).
constexpr int kSlack = kPickUp + 1 + 10;

QByteArray rect(const QRect &r) {
    if (r.isNull())
        return "none";
    return QStringLiteral("%1,%2 %3x%4")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toUtf8();
}

} // namespace

bool waitUntil(const std::function<bool()> &condition, int ms) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

XServer::XServer() {
    int screenNumber = 0;
    c_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c_))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (it.rem)
        screen_ = it.data;
}

XServer::~XServer() {
    xcb_disconnect(c_);
}

QRect XServer::screen() const {
    return screen_ ? QRect(0, 0, screen_->width_in_pixels, screen_->height_in_pixels) : QRect();
}

xcb_atom_t XServer::atom(const char *name) {
    auto r = reply(xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, false, uint16_t(qstrlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QList<quint32> XServer::cardinals(xcb_window_t window, const char *property) {
    auto r = reply(xcb_get_property_reply(
        c_, xcb_get_property(c_, false, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
        nullptr));
    QList<quint32> values;
    if (!r || r->format != 32)
        return values;
    const auto *v = static_cast<const quint32 *>(xcb_get_property_value(r.get()));
    values = QList<quint32>(v, v + xcb_get_property_value_length(r.get()) / 4);
    return values;
}

bool XServer::hasWindowManager() {
    const QList<quint32> check = cardinals(screen_->root, "_NET_SUPPORTING_WM_CHECK");
    return !check.isEmpty() &&
           cardinals(check.first(), "_NET_SUPPORTING_WM_CHECK") == QList<quint32>{check.first()};
}

QRect XServer::workArea() {
    const QList<quint32> desktop = cardinals(screen_->root, "_NET_CURRENT_DESKTOP");
    const qsizetype at = 4 * (desktop.isEmpty() ? 0 : qsizetype(desktop.first()));
    const QList<quint32> area = cardinals(screen_->root, "_NET_WORKAREA");
    if (area.size() < at + 4)
        return screen();
    return QRect(int(area[at]), int(area[at + 1]), int(area[at + 2]), int(area[at + 3]));
}

std::optional<QMargins> XServer::frameExtents(xcb_window_t client) {
    const QList<quint32> e = cardinals(client, "_NET_FRAME_EXTENTS");
    if (e.size() != 4)
        return std::nullopt;
    return QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3])); // left, right, top, bottom
}

xcb_window_t XServer::topLevelOf(xcb_window_t client) {
    xcb_window_t w = client;
    for (;;) {
        auto t = reply(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
        if (!t)
            return XCB_WINDOW_NONE;
        if (t->parent == t->root || t->parent == XCB_WINDOW_NONE)
            return w;
        w = t->parent;
    }
}

QRect XServer::frame(xcb_window_t client) {
    const xcb_window_t top = topLevelOf(client);
    auto g = reply(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, top), nullptr));
    if (!g)
        return {};
    // The geometry's corner is the outer corner of the border, its size the
    // inside of it.
    return QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
}

QRect XServer::clientArea(xcb_window_t client) {
    auto g = reply(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, client), nullptr));
    auto t = reply(xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, client, screen_->root, 0, 0), nullptr));
    if (!g || !t)
        return {};
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

std::optional<quint32> XServer::wmState(xcb_window_t client) {
    const QList<quint32> s = cardinals(client, "WM_STATE");
    if (s.isEmpty())
        return std::nullopt;
    return s.first();
}

bool XServer::isViewable(xcb_window_t window) {
    auto a =
        reply(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool XServer::isShown(xcb_window_t client) {
    if (!isViewable(client))
        return false;
    return !hasWindowManager() || wmState(client) == kNormalState;
}

bool XServer::isWithdrawn(xcb_window_t client) {
    if (isViewable(client))
        return false;
    const std::optional<quint32> s = wmState(client);
    return !s || *s == kWithdrawnState;
}

void XServer::moveClient(xcb_window_t client, QPoint topLeft) {
    const uint32_t xy[] = {uint32_t(topLeft.x()), uint32_t(topLeft.y())};
    xcb_configure_window(c_, client, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, xy);
    xcb_flush(c_);
}

void XServer::fakeInput(uint8_t type, uint8_t detail, QPoint at) {
    xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, screen_->root, int16_t(at.x()),
                        int16_t(at.y()), XCB_NONE);
    // A round trip: the server has taken the input in before the next.
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

uint8_t XServer::altKeycode() {
    constexpr xcb_keysym_t kAltL = 0xffe9;
    const xcb_setup_t *setup = xcb_get_setup(c_);
    const uint8_t first = setup->min_keycode, count = setup->max_keycode - first + 1;
    auto m = reply(
        xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, first, count), nullptr));
    if (!m)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(m.get());
    const int perCode = m->keysyms_per_keycode;
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < perCode; ++i)
            if (syms[k * perCode + i] == kAltL)
                return uint8_t(first + k);
    return 0;
}

bool XServer::drag(QPoint from, QPoint by, bool alt, const std::function<QPoint()> &windowAt) {
    const uint8_t altKey = alt ? altKeycode() : 0;
    if (alt && !altKey)
        return false; // a keyboard with no Alt
    const QPoint start = windowAt();
    fakeInput(XCB_MOTION_NOTIFY, 0, from);
    if (altKey)
        fakeInput(XCB_KEY_PRESS, altKey);
    fakeInput(XCB_BUTTON_PRESS, XCB_BUTTON_INDEX_1, from);
    // The pick-up, along the title bar (the pointer stays on it): moved a
    // pixel on and back until the window manager has taken the window and
    // it moves with the pointer.
    const int way = by.x() < 0 ? -1 : 1;
    int jiggle = 0;
    bool ok = waitUntil(
        [&] {
            if (windowAt() != start)
                return true;
            jiggle = 1 - jiggle;
            fakeInput(XCB_MOTION_NOTIFY, 0, from + QPoint(way * (kPickUp + jiggle), 0));
            return false;
        },
        kStepMs);
    for (int i = 1; i <= kDragSteps && ok; ++i) {
        const QPoint step = by * i / kDragSteps;
        fakeInput(XCB_MOTION_NOTIFY, 0, from + step);
        ok = waitUntil(
            [&] {
                const QPoint off = windowAt() - start - step;
                return qAbs(off.x()) <= kSlack && qAbs(off.y()) <= kSlack;
            },
            kStepMs);
    }
    fakeInput(XCB_BUTTON_RELEASE, XCB_BUTTON_INDEX_1, from + by);
    if (altKey)
        fakeInput(XCB_KEY_RELEASE, altKey);
    return ok;
}

QByteArray XServer::describe(xcb_window_t client) {
    QByteArray d = "the X server has: frame " + rect(frame(client)) + ", client area " +
                   rect(clientArea(client)) + ", frame extents ";
    if (const std::optional<QMargins> e = frameExtents(client))
        d += QStringLiteral("left %1 top %2 right %3 bottom %4")
                 .arg(e->left())
                 .arg(e->top())
                 .arg(e->right())
                 .arg(e->bottom())
                 .toUtf8();
    else
        d += "none";
    const std::optional<quint32> s = wmState(client);
    d += ", WM_STATE " + (s ? QByteArray::number(*s) : QByteArray("none"));
    d += ", work area " + rect(workArea());
    return d;
}

DockPanel::DockPanel(XServer &x, int height) : x_(x) {
    xcb_connection_t *c = x.connection();
    const QRect screen = x.screen();
    const xcb_screen_t *s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window_ = xcb_generate_id(c);
    const uint32_t background[] = {s->black_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, s->root, 0,
                      int16_t(screen.height() - height), uint16_t(screen.width()), uint16_t(height),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_BACK_PIXEL,
                      background);
    auto set = [&](const char *property, xcb_atom_t type, const QList<quint32> &values) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, x.atom(property), type, 32,
                            uint32_t(values.size()), values.constData());
    };
    set("_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {x.atom("_NET_WM_WINDOW_TYPE_DOCK")});
    // left, right, top, bottom; then the partial's start and end of each side.
    set("_NET_WM_STRUT", XCB_ATOM_CARDINAL, {0, 0, 0, quint32(height)});
    set("_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL,
        {0, 0, 0, quint32(height), 0, 0, 0, 0, 0, 0, 0, quint32(screen.width() - 1)});
    const QByteArray name = "dock panel";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(name.size()), name.constData());
    xcb_map_window(c, window_);
    xcb_flush(c);
}

DockPanel::~DockPanel() {
    xcb_destroy_window(x_.connection(), window_);
    xcb_flush(x_.connection());
}
