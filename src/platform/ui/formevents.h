#pragma once
// The event router of one window (a "form"): it gives the window the event
// rules its handlers were written for.
//
// Keys. Every key-down goes first to the form's key-down handler, then to the
// key-down handler of the control that received it; a key that types a
// character then goes to the form's key-press handler, then to that control's
// key-press handler, and then the control inserts the character itself. No
// handler consumes or changes a key. A handler that moves the focus does not
// redirect the key: the character lands in the box where it was typed, and
// when that box had its whole text selected, the character replaces that text
// even though losing the focus has deselected it. Tab and Backtab move the
// focus and reach no handler.
//
// Focus. A move runs the exit handler of the control left, then the entry
// handler of the control entered. When an exit or entry handler moves the
// focus itself, that move wins: the control first aimed at is not entered,
// and a caller that wants another target moves the focus again afterwards.
// Activating another window (a message box, another form) is no move.
//
// Errors. Every handler runs inside guarded(): an error ends that handler and
// is shown in the standard error box. An error in the form's handler of a
// stage skips the control's handler of the same stage; an error in a
// key-press handler means the character is not entered; an error in a
// key-down handler of a key that types nothing skips the control's own
// action for the key.
//
// Menus. Alt alone and F10 never open the menu bar (the form's key-down still
// sees them). A menu key that must win over a focused line edit, which claims
// Ctrl+X, Ctrl+C and the like for itself, is claimed with claimShortcut().
//
// Main thread only. One router per window; it is a child of the window.
#include "platform/ui/autoselect.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLineEdit;
class QKeyEvent;
class QMouseEvent;

namespace platform {

class FormEvents : public QObject {
    Q_OBJECT
public:
    // key is a Qt::Key code (letters and digits are their upper-case ASCII
    // codes, whatever the keyboard layout); modifiers are the keys held.
    using KeyDownHandler = std::function<void(int key, Qt::KeyboardModifiers modifiers)>;
    using KeyPressHandler = std::function<void(QChar ch)>;
    using Handler = std::function<void()>;

    explicit FormEvents(QWidget *form);
    ~FormEvents() override;

    QWidget *form() const { return form_; }
    // True when w is a window with a live router.
    static bool routes(const QWidget *w);

    // Form-wide previews of every key of the window.
    void setFormKeyDown(KeyDownHandler handler);
    void setFormKeyPress(KeyPressHandler handler);

    // One handler per control and event; a second registration replaces the
    // first, an empty function removes it.
    void onKeyDown(QWidget *control, KeyDownHandler handler);
    void onKeyPress(QWidget *control, KeyPressHandler handler);
    void onEnter(QWidget *control, Handler handler);
    void onExit(QWidget *control, Handler handler);
    // A left-button click (press and release inside the control) on a control
    // that is no button, such as a panel or a label. For a button, its
    // clicked() signal (mouse, Space, or click() from the program).
    void onClick(QWidget *control, Handler handler);
    // The box's text changed, by typing or by a program's write: runs at once
    // inside the write, and only on a real change. An error in it is shown
    // and does not reach the writer, whose write completes.
    void onChange(QLineEdit *edit, Handler handler);

    // A key that types a printable character (neither Ctrl nor Alt held)
    // while `from` itself holds the focus goes to `to`, and the focus with
    // it: the move's exit and entry handlers run first, then every handler
    // of the key runs as if it had been typed into `to`, where it lands.
    // Keys that type nothing printable (arrows, PgUp, Enter, Esc, Backspace,
    // the function keys) stay with `from`; so do the keys of a child of
    // `from`, such as an editor open in it.
    void forwardTyping(QWidget *from, QWidget *to);

    // Makes seq a menu key of this window even while a line edit has the
    // focus: a menu action with that shortcut runs; with none, the key goes to
    // the key-down handlers only and not into the box.
    void claimShortcut(const QKeySequence &seq);

    // A synthetic key stroke, delivered later from the event loop to the
    // control that has the focus then (the form itself when none has): it
    // runs the same handlers as a typed key.
    void postKeyDown(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // The control whose entry handler ran last and which has not been left.
    QWidget *enteredControl() const { return entered_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Handlers {
        KeyDownHandler keyDown;
        KeyPressHandler keyPress;
        Handler enter;
        Handler exit;
        Handler click;
        QPointer<QWidget> typingTo; // forwardTyping()
    };

    Handlers &handlersOf(QWidget *control);
    Handlers handlersCopy(const QWidget *control) const;
    bool isClaimed(const QKeyEvent *ev) const;
    bool firstDelivery(QWidget *receiver, const QKeyEvent *ev);
    bool shortcutOverride(QKeyEvent *ev);
    bool keyPress(QWidget *receiver, QKeyEvent *ev);
    QWidget *typingTarget(QWidget *receiver, const QKeyEvent *ev);
    bool focusIn(QWidget *w, Qt::FocusReason reason);
    void focusOut(QWidget *w, Qt::FocusReason reason);
    void mousePress(QWidget *w, QMouseEvent *ev);
    void mouseRelease(QWidget *w, QMouseEvent *ev);
    void enter(QWidget *w);
    void leave(QWidget *w);

    QPointer<QWidget> form_;
    QHash<const QWidget *, Handlers> handlers_;
    QHash<const QLineEdit *, QMetaObject::Connection> changes_;
    QList<QKeyCombination> claimed_;
    KeyDownHandler formKeyDown_;
    KeyPressHandler formKeyPress_;
    QPointer<QWidget> entered_;

    // The key event last acted on: real input reaches the filter once per
    // widget it propagates to, and is acted on only at the first.
    struct KeySeen {
        const QKeyEvent *event = nullptr;
        QPointer<QWidget> receiver;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        quint64 timestamp = 0;
    } keySeen_;

    QPointer<QWidget> pressed_;
    quint64 pressTimestamp_ = 0;
};

} // namespace platform
