#pragma once
// A stand-in for a window manager that takes the place a window asked for
// before it was framed as the place of its client area, as some do: at the
// window's first show, its client area is put where its frame was asked to
// be, so the frame lands higher by the title bar. The offscreen platform
// frames windows (2 pixels each side) and would otherwise put the frame
// itself where it was asked.

#include <QEvent>
#include <QObject>
#include <QWidget>

class ClientPlacingWindowManager final : public QObject {
public:
    explicit ClientPlacingWindowManager(QWidget *window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (watched == window_ && e->type() == QEvent::Show && !placed_) {
            placed_ = true;
            // Before the window is mapped: the client area goes where the
            // frame was asked to be.
            window_->setGeometry(QRect(window_->pos(), window_->size()));
        }
        return false;
    }

private:
    QWidget *window_;
    bool placed_ = false;
};
