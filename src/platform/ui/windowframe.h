#pragma once
// Where the window system has a top-level window's frame. The toolkit's own
// account of a window's place can lag behind or go wrong: some window
// managers move a frame without telling the client, or tell a client mapped
// again a place off by their title bar. On an X display the server itself
// is asked; elsewhere the toolkit's account is all there is.
//
// Main thread only.

#include <QMargins>
#include <QRect>

#include <optional>

class QWindow;

namespace platform {

struct FrameReading {
    QRect frame;      // the frame on the screen; the client area where there is none
    QMargins margins; // from the frame's edges in to the client area
    // Whether the window system can tell when a window manager has taken
    // the window in; where it can, whether it has (or there is none).
    bool told = false;
    bool managed = false;
};

// The frame of the top-level `window`; none before the window system has
// made its window, or where it cannot be read. A hidden window's reading
// is where it was last, as far as the window system still knows.
std::optional<FrameReading> readFrame(const QWindow *window);

// The frame a window manager will put round the top-level `window`, not
// mapped yet, as it estimates it when asked (the desktop standard's
// _NET_REQUEST_FRAME_EXTENTS), waiting for the answer at most `waitMs`;
// none where it cannot be asked or does not answer. Without a window
// manager there is no frame.
std::optional<QMargins> askFrameMargins(const QWindow *window, int waitMs);

} // namespace platform
