#include "platform/ui/windowplace.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

// Watches the window until a show has framed it, then moves the frame where
// it was asked for, once.
class FramePlacer final : public QObject {
public:
    FramePlacer(QWidget *window, QPoint place) : QObject(window), window_(window), place_(place) {
        setObjectName(QStringLiteral("FramePlacer"));
        window->installEventFilter(this);
        watchHandle();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (done_)
            return false;
        if (watched == window_ && e->type() == QEvent::Show)
            watchHandle(); // the window system's window may be made anew at a show
        else if (watched == handle_ && (e->type() == QEvent::Expose || e->type() == QEvent::Move))
            settle();
        return false;
    }

private:
    void watchHandle() {
        QWindow *h = window_->windowHandle();
        if (!h || h == handle_)
            return;
        if (handle_)
            handle_->removeEventFilter(this);
        handle_ = h;
        h->installEventFilter(this);
    }

    void settle() {
        // Until the window manager has put a frame round the window, the
        // frame is the client area.
        const QRect frame = window_->frameGeometry();
        if (frame.topLeft() == window_->geometry().topLeft())
            return;
        done_ = true;
        if (frame.topLeft() != place_)
            window_->move(place_); // framed now: the frame goes there
        deleteLater();
    }

    QWidget *window_;
    QPointer<QWindow> handle_;
    QPoint place_;
    bool done_ = false;
};

} // namespace

void placeWindow(QWidget *window, QPoint frameTopLeft) {
    // A later place replaces the one an earlier call still waits to settle.
    delete window->findChild<FramePlacer *>(QStringLiteral("FramePlacer"),
                                            Qt::FindDirectChildrenOnly);
    window->move(frameTopLeft);
    new FramePlacer(window, frameTopLeft);
}

} // namespace platform
