#pragma once
// Stand-ins for window managers, on the offscreen platform. By itself that
// platform frames a window (2 pixels each side) as soon as it is made,
// puts the frame where it was asked and leaves a window off the screen
// where it was put: a desktop with no window manager but for the frame. A
// stand-in acts as a window manager does, on the window system's window
// (the widget learns of it by the events that follow), when the window is
// mapped and after:
// - ClientPlaced: the client area goes where the frame was asked to be, so
//   the frame lands higher and further left by the frame (as Openbox does
//   with a place asked for the frame);
// - PutsBackOnScreen: a frame not wholly on the screen is moved to the
//   screen's middle, a place of the window manager's own choosing;
// - FrameAfterMove: the window manager puts its frame where the window was
//   asked to be, and moves the client area into it, by the frame; the
//   window learns of that move unframed, and of the frame only after it;
// - FrameAfterExpose: the window is mapped unframed, and the frame comes
//   round its client area where it is only after the window's first expose;
// - FrameUntold: and the window sees no event when the frame comes.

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
    };
    static constexpr QMargins kFrame{2, 2, 2, 2}; // the offscreen platform's

    StandInWindowManager(QWidget *window, int traits)
        : QObject(window), window_(window), traits_(traits) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *e) override {
        if (watched == window_ && e->type() == QEvent::Show && !handle_)
            made();
        else if (watched == handle_)
            return handleEvent(e);
        return false;
    }

private:
    bool lateFrame() const { return traits_ & (FrameAfterMove | FrameAfterExpose); }

    // At the first show the window system's window is made; a window that
    // waits for its frame has none until then (the platform drops its frame
    // the next time the window is placed, so it is placed where it is).
    void made() {
        handle_ = window_->windowHandle();
        handle_->installEventFilter(this);
        connect(handle_, &QWindow::visibleChanged, this, [this](bool visible) {
            if (visible && !mapped_)
                mapped();
        });
        if (lateFrame()) {
            handle_->setFlags(handle_->flags() | Qt::FramelessWindowHint);
            handle_->setFramePosition(handle_->geometry().topLeft());
        }
    }

    void mapped() {
        mapped_ = true;
        if (traits_ & ClientPlaced)
            handle_->setGeometry(QRect(handle_->framePosition(), handle_->size()));
        if (traits_ & FrameAfterMove)
            handle_->setGeometry(
                QRect(handle_->geometry().topLeft() + QPoint(kFrame.left(), kFrame.top()),
                      handle_->size()));
        if (traits_ & PutsBackOnScreen) {
            const QRect area = handle_->screen()->availableGeometry();
            QRect frame = handle_->geometry().marginsAdded(kFrame); // its own frame, known or not
            if (!area.contains(frame)) {
                frame.moveCenter(area.center());
                handle_->setGeometry(
                    QRect(frame.topLeft() + QPoint(kFrame.left(), kFrame.top()), handle_->size()));
            }
        }
        waitingToFrame_ = lateFrame();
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
            QTimer::singleShot(30, this, &StandInWindowManager::frame);
        }
        return false;
    }

    // The frame comes round the client area where it is.
    void frame() {
        const QPoint client = handle_->geometry().topLeft();
        handle_->setFlags(handle_->flags() & ~Qt::FramelessWindowHint);
        untoldExpose_ = traits_ & FrameUntold;
        handle_->setFramePosition(client - QPoint(kFrame.left(), kFrame.top()));
    }

    QWidget *window_;
    int traits_;
    QPointer<QWindow> handle_;
    bool mapped_ = false;
    bool waitingToFrame_ = false;
    bool untoldExpose_ = false;
};
