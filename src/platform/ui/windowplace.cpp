#include "platform/ui/windowplace.h"

#include "platform/screenfit.h"
#include "platform/ui/windowframe.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace platform {

namespace {

// Margins read back while the window manager is still putting the frame
// round a window may be half made: a frame not yet sized shows as margins
// below zero.
bool isFrame(const QMargins &m) {
    return !m.isNull() && m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0;
}

const auto kPlacerName = QStringLiteral("FramePlacer");

// A window manager frames a window soon after it is shown: until it has,
// the window is looked at this often,
constexpr int kLookMs = 20;
// and a frame counts once it has held still this long: while the window
// manager makes it, the frame read back may have its size but not yet the
// client area's place inside it.
constexpr int kSteadyMs = 2 * kLookMs;
// Where the window system cannot tell whether a window manager has taken
// the window in, a window that stays unframed this long has no frame to
// wait for, unless other windows have frames: then a frame is waited for
// up to kFrameWaitMs, so that a window manager slow to frame a window under
// load is not taken for one that draws none.
constexpr int kNoFrameMs = 250;
constexpr int kFrameWaitMs = 10000;
// A window with no frame known yet (the program's first) asks the window
// manager for its frame before it is mapped, and waits this long at most.
constexpr int kAskMs = 100;
// A frame that landed elsewhere is moved this many times at most in one
// show: a window manager that will not have it there keeps it where it is.
constexpr int kMaxMoves = 3;
// Once placed, the window is followed this often, as well as at each move
// it is told of: some window managers move a frame without telling the
// client, and the place must be known before the window is closed.
constexpr int kFollowMs = 100;

QList<QRect> screenAreas() {
    QList<QRect> areas;
    for (const QScreen *s : QGuiApplication::screens())
        areas << s->availableGeometry();
    return areas;
}

class FramePlacer final : public QObject {
public:
    FramePlacer(QWidget *window, std::optional<QPoint> place)
        : QObject(window), window_(window), place_(place) {
        setObjectName(kPlacerName);
        look_.setInterval(kLookMs);
        connect(&look_, &QTimer::timeout, this, &FramePlacer::look);
        soon_.setSingleShot(true);
        soon_.setInterval(0);
        connect(&soon_, &QTimer::timeout, this, &FramePlacer::look);
        window->installEventFilter(this);
        if (place)
            window->move(*place); // asked for now, so a window never shown keeps it
        givenAt_ = window->pos();
        if (window->isVisible())
            shown();
    }

    bool settled() const { return state_ != State::Placing; }

    QPoint place() {
        if (state_ == State::Shown)
            follow();
        else if (state_ == State::Hidden)
            movedWhileHidden();
        return place_ ? *place_ : window_->pos();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (watched == window_) {
            if (e->type() == QEvent::Show)
                shown();
            else if (e->type() == QEvent::Hide)
                hidden();
        } else if (watched == handle_) {
            const QEvent::Type t = e->type();
            if (t == QEvent::Move || t == QEvent::Expose || t == QEvent::Resize)
                soon_.start(); // looked at once the widget has taken it in
        }
        return false;
    }

private:
    enum class State { Hidden, Placing, Shown };

    // Where the frame of `size` belongs.
    QPoint target(QSize frame) const {
        if (place_)
            return placeOnScreens(frame, *place_, screenAreas());
        const QScreen *s = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
        if (!s)
            return window_->pos();
        const QRect area = s->availableGeometry();
        const QPoint centred(area.left() + (area.width() - frame.width()) / 2,
                             area.top() + (area.height() - frame.height()) / 2);
        return placeOnScreen(frame, centred, area);
    }

    // The frame's place is asked for as such: the window manager puts the
    // frame's corner there, whatever frame it draws.
    void moveFrameTo(QPoint at) {
        if (QWindow *h = window_->windowHandle())
            h->setFramePosition(at);
        else
            window_->move(at);
    }

    // Shown: put on the screen by the frame known so far, before the
    // window system maps it, and looked at until framed.
    void shown() {
        if (QWindow *h = window_->windowHandle(); h && h != handle_) {
            if (handle_)
                handle_->removeEventFilter(this);
            handle_ = h;
            h->installEventFilter(this);
        }
        movedWhileHidden();
        shownOnce_ = true;
        QMargins m = margins_ ? *margins_ : knownFrameMargins(window_);
        if (!margins_ && m.isNull())
            m = askFrameMargins(handle_, kAskMs).value_or(m);
        const QPoint at = target(window_->size().grownBy(m));
        // The widget's own account of its place goes with it: the show
        // that follows asks the window system for that account.
        window_->setGeometry(QRect(at + QPoint(m.left(), m.top()), window_->size()));
        moveFrameTo(at);
        state_ = State::Placing;
        moves_ = 0;
        seenFrame_.reset();
        since_.start();
        look_.start(kLookMs);
    }

    // Where the frame was when last seen stands: once the window is hidden,
    // window managers put the client where their own rules say, and take
    // the frame away.
    void hidden() {
        state_ = State::Hidden;
        look_.stop();
        soon_.stop();
    }

    // A window not shown yet that the program moved opens where it was
    // moved. Once shown, what moves a hidden window is the window manager
    // putting the client back where its rules say: that place stands for
    // nothing.
    void movedWhileHidden() {
        if (place_ && !shownOnce_ && window_->pos() != givenAt_)
            place_ = window_->pos();
        givenAt_ = window_->pos();
    }

    void look() {
        if (state_ == State::Placing)
            settle();
        else if (state_ == State::Shown)
            follow();
    }

    void settle() {
        const auto r = readFrame(handle_);
        if (!r || !window_->isVisible())
            return;
        const QPoint at = target(r->frame.size());
        // A frame read from the window system once the window manager has
        // taken the window in is whole: one that landed elsewhere is moved
        // at once, so that it is seen there as briefly as can be.
        if (r->told && r->managed && movedElsewhere(*r, at))
            return;
        if (!seenFrame_ || r->frame != seenFrame_->frame || r->margins != seenFrame_->margins) {
            seenFrame_ = r;
            seen_.start();
            return;
        }
        if (!seen_.hasExpired(kSteadyMs))
            return;
        if (!taken(*r) && !since_.hasExpired(kFrameWaitMs))
            return;
        margins_ = r->margins;
        if (movedElsewhere(*r, at))
            return;
        state_ = State::Shown;
        lastFrame_ = r->frame;
        if (place_) {
            place_ = r->frame.topLeft();
            look_.start(kFollowMs);
        } else {
            look_.stop(); // a centred window's place is not kept
        }
    }

    // Moves a frame read away from `at` there, as long as moves are left
    // in this show, and looks at it anew; whether it did.
    bool movedElsewhere(const FrameReading &r, QPoint at) {
        if (r.frame.topLeft() == at || moves_ >= kMaxMoves)
            return false;
        ++moves_;
        moveFrameTo(at);
        seenFrame_.reset();
        return true;
    }

    // Whether the window manager has taken the window in, as far as can
    // be told.
    bool taken(const FrameReading &r) const {
        if (r.told)
            return r.managed;
        if (isFrame(r.margins))
            return true;
        const bool frameExpected =
            (margins_ && isFrame(*margins_)) || isFrame(knownFrameMargins(window_));
        return r.margins.isNull() && !frameExpected && since_.hasExpired(kNoFrameMs);
    }

    // The operator's moves: where the frame is now is where it comes back.
    void follow() {
        const auto r = readFrame(handle_);
        if (!r || (r->told && !r->managed))
            return;
        if (!r->told && margins_ && margins_->isNull() && isFrame(r->margins) && lastFrame_ &&
            r->frame.marginsRemoved(r->margins).topLeft() == lastFrame_->topLeft()) {
            // Taken for a window without a frame, it was framed late where
            // it stood: its frame goes where the window belongs.
            state_ = State::Placing;
            moves_ = 0;
            seenFrame_.reset();
            since_.start();
            look_.start(kLookMs);
            return;
        }
        lastFrame_ = r->frame;
        if (isFrame(r->margins) || r->margins.isNull())
            margins_ = r->margins;
        if (place_)
            place_ = r->frame.topLeft();
    }

    QWidget *window_;
    QPointer<QWindow> handle_;
    std::optional<QPoint> place_;     // none: centred
    std::optional<QMargins> margins_; // the frame this window was last seen with
    State state_ = State::Hidden;
    int moves_ = 0;
    QTimer look_;
    QTimer soon_;
    QElapsedTimer since_;
    // The frame last read back while placing, and since when it has held
    // still; the frame last seen once placed.
    std::optional<FrameReading> seenFrame_;
    QElapsedTimer seen_;
    std::optional<QRect> lastFrame_;
    QPoint givenAt_; // the widget's own place before its first show
    bool shownOnce_ = false;
};

FramePlacer *placerOf(const QWidget *window) {
    return window->findChild<FramePlacer *>(kPlacerName, Qt::FindDirectChildrenOnly);
}

void newPlacer(QWidget *window, std::optional<QPoint> place) {
    // A later place replaces the one given before.
    delete placerOf(window);
    new FramePlacer(window, place);
}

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
    const FramePlacer *p = placerOf(window);
    return !p || p->settled();
}

QPoint windowPlace(const QWidget *window) {
    FramePlacer *p = placerOf(window);
    return p ? p->place() : window->pos();
}

void placeWindow(QWidget *window, QPoint frameTopLeft) {
    newPlacer(window, frameTopLeft);
}

void centreWindow(QWidget *window) {
    newPlacer(window, std::nullopt);
}

} // namespace platform
