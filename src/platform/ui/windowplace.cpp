#include "platform/ui/windowplace.h"

#include "platform/screenfit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

// Margins read back while the window manager is still putting the frame
// round a window may be half made: a frame not yet sized shows as margins
// below zero.
bool isFrame(const QMargins &m) {
    return !m.isNull() && m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0;
}

const auto kPlacerName = QStringLiteral("FramePlacer");

// A window manager frames a window soon after it is shown, but nothing
// tells the window when the frame is there: until it is, the window is
// looked at this often,
constexpr int kLookMs = 20;
// for this long after a show. A window not framed by then has no frame to
// wait for (no window manager, or one that draws none).
constexpr int kFrameWaitMs = 10000;
// A frame counts once it has held still this long: while the window manager
// makes it, the frame read back may have its size but not yet the client
// area's place inside it.
constexpr int kSteadyMs = 2 * kLookMs;

QList<QRect> screenAreas() {
    QList<QRect> areas;
    for (const QScreen *s : QGuiApplication::screens())
        areas << s->availableGeometry();
    return areas;
}

// Puts the client area of `window` at `client`. The widget's own idea of
// its place and frame lags behind its window's until the window system's
// events reach it: move() places the frame by the widget's frame, and does
// nothing where the widget takes itself to be there already.
void moveClientTo(QWidget *window, QPoint client) {
    window->move(client - (window->geometry().topLeft() - window->frameGeometry().topLeft()));
    if (QWindow *h = window->windowHandle(); h && h->geometry().topLeft() != client)
        h->setPosition(client);
}

class FramePlacer final : public QObject {
public:
    FramePlacer(QWidget *window, QPoint place) : QObject(window), window_(window), place_(place) {
        setObjectName(kPlacerName);
        look_.setInterval(kLookMs);
        connect(&look_, &QTimer::timeout, this, &FramePlacer::settle);
        soon_.setSingleShot(true);
        soon_.setInterval(0);
        connect(&soon_, &QTimer::timeout, this, &FramePlacer::settle);
        window->installEventFilter(this);
        window->move(place); // asked for now, so a window never shown keeps it
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (watched == window_) {
            if (e->type() == QEvent::Show)
                shown();
            else if (e->type() == QEvent::Hide)
                look_.stop();
        } else if (watched == handle_) {
            const QEvent::Type t = e->type();
            if (t == QEvent::Move || t == QEvent::Expose || t == QEvent::Resize)
                soon_.start(); // looked at once the widget has taken it in
        }
        return false;
    }

private:
    // Shown, and not yet seen framed: put on the screen by the frame known
    // so far, before the window system maps it.
    void shown() {
        QWindow *h = window_->windowHandle();
        if (h && h != handle_) {
            if (handle_)
                handle_->removeEventFilter(this);
            handle_ = h;
            h->installEventFilter(this);
        }
        const QMargins m = knownFrameMargins(window_);
        const QPoint at = placeOnScreens(window_->size().grownBy(m), place_, screenAreas());
        moveClientTo(window_, at + QPoint(m.left(), m.top()));
        since_.start();
        look_.start();
    }

    void settle() {
        const QWindow *h = window_->windowHandle();
        if (!h || !window_->isVisible())
            return;
        if (since_.hasExpired(kFrameWaitMs)) {
            finish();
            return;
        }
        const QMargins m = h->frameMargins();
        const QRect frame = h->frameGeometry();
        if (!isFrame(m) || m != seenMargins_ || frame != seenFrame_) {
            seenMargins_ = m;
            seenFrame_ = frame;
            seen_.start();
            return;
        }
        if (!seen_.hasExpired(kSteadyMs))
            return;
        const QPoint at = placeOnScreens(frame.size(), place_, screenAreas());
        if (frame.topLeft() != at)
            moveClientTo(window_, at + QPoint(m.left(), m.top()));
        finish();
    }

    void finish() {
        look_.stop();
        soon_.stop();
        window_->removeEventFilter(this);
        if (handle_) {
            handle_->removeEventFilter(this);
            // The widget takes its window's frame only at a move of that
            // window: one that came without a move would leave the widget's
            // own place (the one stored) off by the frame.
            if (window_->frameGeometry() != handle_->frameGeometry()) {
                QMoveEvent e(handle_->position(), handle_->position());
                QCoreApplication::sendEvent(handle_, &e);
            }
        }
        setObjectName(QString());
        deleteLater();
    }

    QWidget *window_;
    QPointer<QWindow> handle_;
    QPoint place_;
    QTimer look_;
    QTimer soon_;
    QElapsedTimer since_;
    // The frame last read back, and since when it has held still.
    QMargins seenMargins_;
    QRect seenFrame_;
    QElapsedTimer seen_;
};

} // namespace

QMargins knownFrameMargins(const QWidget *window) {
    if (const QWindow *h = window->windowHandle(); h && isFrame(h->frameMargins()))
        return h->frameMargins();
    for (const QWindow *other : QGuiApplication::topLevelWindows())
        if (other->isVisible() && isFrame(other->frameMargins()))
            return other->frameMargins();
    return {};
}

bool placeSettled(const QWidget *window) {
    return !window->findChild<FramePlacer *>(kPlacerName, Qt::FindDirectChildrenOnly);
}

QPoint windowPlace(const QWidget *window) {
    return window->pos();
}

void placeWindow(QWidget *window, QPoint frameTopLeft) {
    // A later place replaces the one an earlier call still waits to settle.
    delete window->findChild<FramePlacer *>(kPlacerName, Qt::FindDirectChildrenOnly);
    new FramePlacer(window, frameTopLeft);
}

} // namespace platform
