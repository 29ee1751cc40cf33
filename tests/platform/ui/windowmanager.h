#pragma once
// Stand-ins for window managers, on the offscreen platform. By itself that
// platform frames a window (2 pixels each side) as soon as it is made,
// puts the frame where it was asked and leaves a window off the screen
// where it was put. A stand-in acts as a window manager does, on the window
// system's window (the widget learns of it by the events that follow),
// when the window is mapped and after:
// - Frameless: no frame at all, ever (no window manager, or one that draws
//   none);
// - ClientPlaced: the client area goes where the frame was asked to be, so
//   the frame lands higher and further left by the frame;
// - MapsLower: at every map the client area lands kDrop pixels lower than
//   it was asked to go (as icewm does, by its title bar less its border);
// - PutsBackOnScreen: a frame not wholly on the screen is moved to the
//   screen's middle, a place of the window manager's own choosing;
// - FrameAfterMove: the window manager puts its frame where the window was
//   asked to be, and moves the client area into it, by the frame; the
//   window learns of that move unframed, and of the frame only after it;
// - FrameAfterExpose: the window is mapped unframed, and the frame comes
//   round its client area where it is only after the window's first expose;
// - FrameUntold: and the window sees no event when the frame comes;
// - EveryMap: the late frame comes so at every map, not only the first:
//   the margins read zero when the window is mapped again (as fluxbox);
// - SlowToFrame: the late frame comes kSlowMs after the map, as from a
//   window manager under load.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

class StandInWindowManager final : public QObject {
public:
    enum Trait {
        ClientPlaced = 0x1,
        PutsBackOnScreen = 0x2,
        FrameAfterMove = 0x4,
        FrameAfterExpose = 0x8,
        FrameUntold = 0x10,
        Frameless = 0x20,
        MapsLower = 0x40,
        EveryMap = 0x80,
        SlowToFrame = 0x100,
    };
    static constexpr QMargins kFrame{2, 2, 2, 2}; // the offscreen platform's
    static constexpr int kDrop = 19;
    static constexpr int kSlowMs = 600;

    StandInWindowManager(QWidget *window, int traits)
        : QObject(window), window_(window), traits_(traits) {
        window->installEventFilter(this);
    }

    // The frame this window manager draws.
    QMargins frame() const { return (traits_ & Frameless) ? QMargins() : kFrame; }

    bool eventFilter(QObject *watched, QEvent *e) override {
        if (watched == window_ && e->type() == QEvent::Show && !handle_)
            made();
        else if (watched == handle_)
            return handleEvent(e);
        return false;
    }

private:
    bool lateFrame() const { return traits_ & (FrameAfterMove | FrameAfterExpose | SlowToFrame); }

    // At the first show the window system's window is made; a window that
    // waits for its frame has none until then (the platform drops its frame
    // the next time the window is placed, so it is placed where it is).
    void made() {
        handle_ = window_->windowHandle();
        handle_->installEventFilter(this);
        connect(handle_, &QWindow::visibleChanged, this, [this](bool visible) {
            if (visible)
                mapped();
        });
        if (lateFrame() || (traits_ & Frameless)) {
            handle_->setFlags(handle_->flags() | Qt::FramelessWindowHint);
            handle_->setFramePosition(handle_->geometry().topLeft());
        }
    }

    void mapped() {
        const bool first = maps_++ == 0;
        if (!first && lateFrame() && (traits_ & EveryMap)) {
            // Mapped again unframed: the client area stays where it was.
            const QPoint client = handle_->geometry().topLeft();
            handle_->setFlags(handle_->flags() | Qt::FramelessWindowHint);
            handle_->setFramePosition(client);
        }
        if (first && (traits_ & ClientPlaced))
            handle_->setGeometry(QRect(handle_->framePosition(), handle_->size()));
        if (traits_ & MapsLower)
            handle_->setGeometry(handle_->geometry().translated(0, kDrop));
        if (first && (traits_ & FrameAfterMove))
            handle_->setGeometry(
                QRect(handle_->geometry().topLeft() + QPoint(kFrame.left(), kFrame.top()),
                      handle_->size()));
        if (traits_ & PutsBackOnScreen) {
            const QRect area = handle_->screen()->availableGeometry();
            QRect f = handle_->geometry().marginsAdded(frame()); // its own frame, known or not
            if (!area.contains(f)) {
                f.moveCenter(area.center());
                handle_->setGeometry(
                    QRect(f.topLeft() + QPoint(frame().left(), frame().top()), handle_->size()));
            }
        }
        waitingToFrame_ = lateFrame() && (first || (traits_ & EveryMap));
        if (waitingToFrame_ && (traits_ & SlowToFrame)) {
            waitingToFrame_ = false;
            QTimer::singleShot(kSlowMs, this, &StandInWindowManager::frameNow);
        }
    }

    bool handleEvent(QEvent *e) {
        const bool move = e->type() == QEvent::Move, expose = e->type() == QEvent::Expose;
        if (untoldExpose_ && expose) {
            untoldExpose_ = false;
            return true;
        }
        if (waitingToFrame_ &&
            ((move && (traits_ & FrameAfterMove)) || (expose && (traits_ & FrameAfterExpose)))) {
            waitingToFrame_ = false;
            QTimer::singleShot(30, this, &StandInWindowManager::frameNow);
        }
        return false;
    }

    // The frame comes round the client area where it is.
    void frameNow() {
        if (!handle_->isVisible())
            return;
        const QPoint client = handle_->geometry().topLeft();
        handle_->setFlags(handle_->flags() & ~Qt::FramelessWindowHint);
        untoldExpose_ = traits_ & FrameUntold;
        handle_->setFramePosition(client - QPoint(kFrame.left(), kFrame.top()));
    }

    QWidget *window_;
    int traits_;
    QPointer<QWindow> handle_;
    int maps_ = 0;
    bool waitingToFrame_ = false;
    bool untoldExpose_ = false;
};
