#pragma once
// The window tests' own view of the X server, on a connection of their own
// beside Qt's: where a window's frame is as the server has it (not as Qt
// believes it to be), what the window manager says of it, and the
// operator's hand: the mouse and the keyboard through XTest, and a panel
// that takes a strip of the screen.
//
// Main thread only. Where a question has no answer (no such window, no such
// property) the answer is empty.

#include <QByteArray>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>

#include <xcb/xcb.h>

class XServer {
public:
    XServer(); // on $DISPLAY
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    bool isValid() const { return screen_ != nullptr; }
    QRect screen() const;

    // Whether the root names a live window manager's check window (EWMH
    // _NET_SUPPORTING_WM_CHECK).
    bool hasWindowManager();
    // The current desktop's _NET_WORKAREA; the screen where there is none.
    QRect workArea();

    // What the window manager says it drew round `client`
    // (_NET_FRAME_EXTENTS), if it says.
    std::optional<QMargins> frameExtents(xcb_window_t client);
    // The child of the root that holds `client`, its border included: the
    // window manager's frame, or `client` itself where it has none. Null
    // where `client` is gone.
    QRect frame(xcb_window_t client);
    // Whether a window manager has put `client` into a frame window of its
    // own (reparented it), drawn or not.
    bool inFrameWindow(xcb_window_t client) { return topLevelOf(client) != client; }
    // `client`'s own area, in the root's coordinates.
    QRect clientArea(xcb_window_t client);
    // Whether `client` is on the screen and a window manager (if any) has
    // taken it in (ICCCM WM_STATE NormalState).
    bool isShown(xcb_window_t client);
    // Whether `client` is off the screen and no window manager holds it as
    // shown any more.
    bool isWithdrawn(xcb_window_t client);

    // Moves `client` itself, as a program of the operator's would where no
    // window manager is there to drag it with.
    void moveClient(xcb_window_t client, QPoint topLeft);

    // The operator's drag with the left button from `from` by `by`, with
    // Alt held where `alt`: a small pick-up, then a few steps, each waited
    // for until the window (at `windowAt()`) has followed it, so the drag goes
    // at the pace of the window manager. Whether it followed each step; it
    // may end a few pixels short of `by`, as some window managers start the
    // move only once the pointer has moved.
    bool drag(QPoint from, QPoint by, bool alt, const std::function<QPoint()> &windowAt);

    // What the server has of `client`, for a failure message: its frame,
    // client area, frame extents, WM_STATE, and the work area.
    QByteArray describe(xcb_window_t client);

    xcb_connection_t *connection() const { return c_; }
    xcb_atom_t atom(const char *name);
    // A property of 32-bit items (CARDINAL, WINDOW, ATOM): empty where unset.
    QList<quint32> cardinals(xcb_window_t window, const char *property);

private:
    xcb_window_t topLevelOf(xcb_window_t client);
    std::optional<quint32> wmState(xcb_window_t client);
    bool isViewable(xcb_window_t window);
    void fakeInput(uint8_t type, uint8_t detail, QPoint at = {});
    uint8_t altKeycode();

    xcb_connection_t *c_ = nullptr;
    xcb_screen_t *screen_ = nullptr;
};

// A dock panel (_NET_WM_WINDOW_TYPE_DOCK) across the bottom of the screen
// that reserves its height there (_NET_WM_STRUT, _NET_WM_STRUT_PARTIAL), as a
// desktop's task bar does; mapped while it lives.
class DockPanel {
public:
    DockPanel(XServer &x, int height);
    ~DockPanel();
    DockPanel(const DockPanel &) = delete;
    DockPanel &operator=(const DockPanel &) = delete;

private:
    XServer &x_;
    xcb_window_t window_;
};

// Polls `condition` until it holds or `ms` have passed, Qt's events going on
// meanwhile; whether it held.
bool waitUntil(const std::function<bool()> &condition, int ms);
