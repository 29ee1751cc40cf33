#include "platform/ui/formevents.h"

#include "platform/ui/errors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace platform {

namespace {

const char *const kRoutedProperty = "quillFormEvents";

bool isStrictAncestor(const QWidget *ancestor, const QWidget *w) {
    for (const QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (p == ancestor)
            return true;
    return false;
}

// The character a key types, as a key-press handler sees it: letters,
// digits, the blank, Backspace, Enter, Esc and, with Ctrl, the control
// characters (Ctrl+A is 1); nothing for Alt combinations, arrows, Delete and
// the function keys.
QChar typedChar(const QKeyEvent *ev) {
    const auto mods = ev->modifiers();
    if (mods & Qt::AltModifier)
        return {};
    const int key = ev->key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(u'\r');
    case Qt::Key_Backspace:
        return QChar(u'\b');
    case Qt::Key_Escape:
        return QChar(0x1b);
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return {};
    default:
        break;
    }
    if ((mods & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QChar(key - Qt::Key_A + 1);
    const QString text = ev->text();
    if (text.isEmpty() || text.at(0) == QChar(0x7f))
        return {};
    if ((mods & Qt::ControlModifier) && text.at(0).isPrint())
        return {};
    return text.at(0);
}

// Alt with a letter types nothing, but a line edit would insert the letter
// that the platform reports with it.
bool altWouldInsert(const QKeyEvent *ev) {
    return (ev->modifiers() & Qt::AltModifier) && !ev->text().isEmpty() &&
           ev->text().at(0).isPrint();
}

} // namespace

FormEvents::FormEvents(QWidget *form) : QObject(form), form_(form) {
    if (form_)
        form_->setProperty(kRoutedProperty, true);
    qApp->installEventFilter(this);
}

FormEvents::~FormEvents() {
    qApp->removeEventFilter(this);
    if (form_)
        form_->setProperty(kRoutedProperty, QVariant());
}

bool FormEvents::routes(const QWidget *w) {
    return w && w->property(kRoutedProperty).toBool();
}

FormEvents::Handlers &FormEvents::handlersOf(QWidget *control) {
    if (!handlers_.contains(control)) {
        // A later widget at the same address must not inherit the handlers.
        connect(control, &QObject::destroyed, this,
                [this, control] { handlers_.remove(static_cast<QWidget *>(control)); });
    }
    return handlers_[control];
}

FormEvents::Handlers FormEvents::handlersCopy(const QWidget *control) const {
    // Copied: a handler may replace or remove registrations while it runs.
    return handlers_.value(control);
}

void FormEvents::setFormKeyDown(KeyDownHandler handler) {
    formKeyDown_ = std::move(handler);
}

void FormEvents::setFormKeyPress(KeyPressHandler handler) {
    formKeyPress_ = std::move(handler);
}

void FormEvents::onKeyDown(QWidget *control, KeyDownHandler handler) {
    handlersOf(control).keyDown = std::move(handler);
}

void FormEvents::onKeyPress(QWidget *control, KeyPressHandler handler) {
    handlersOf(control).keyPress = std::move(handler);
}

void FormEvents::onEnter(QWidget *control, Handler handler) {
    handlersOf(control).enter = std::move(handler);
}

void FormEvents::onExit(QWidget *control, Handler handler) {
    handlersOf(control).exit = std::move(handler);
}

void FormEvents::onClick(QWidget *control, Handler handler) {
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        handlersOf(control).click = handler;
        disconnect(button, &QAbstractButton::clicked, this, nullptr);
        if (handler)
            connect(button, &QAbstractButton::clicked, this, [this, button] {
                const Handler h = handlersCopy(button).click;
                if (h)
                    guarded(form_, h);
            });
        return;
    }
    handlersOf(control).click = std::move(handler);
}

void FormEvents::onChange(QLineEdit *edit, Handler handler) {
    const bool known = changes_.contains(edit);
    if (const auto old = changes_.take(edit))
        disconnect(old);
    if (!handler)
        return;
    changes_.insert(edit, connect(edit, &QLineEdit::textChanged, this,
                                  [this, handler] { guarded(form_, handler); }));
    if (!known) // one clean-up per box, however often its handler is replaced
        connect(edit, &QObject::destroyed, this, [this, edit] { changes_.remove(edit); });
}

void FormEvents::forwardTyping(QWidget *from, QWidget *to) {
    handlersOf(from).typingTo = to;
}

void FormEvents::claimShortcut(const QKeySequence &seq) {
    if (seq.isEmpty())
        return;
    const QKeyCombination k = seq[0];
    if (!claimed_.contains(k))
        claimed_.append(k);
}

void FormEvents::postKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    QMetaObject::invokeMethod(
        this,
        [this, key, modifiers] {
            if (!form_)
                return;
            QWidget *target = form_->focusWidget() ? form_->focusWidget() : form_.data();
            QString text;
            if (key == Qt::Key_Escape)
                text = QString(QChar(0x1b));
            else if (key == Qt::Key_Return || key == Qt::Key_Enter)
                text = QStringLiteral("\r");
            QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
            keySeen_ = {};
            QCoreApplication::sendEvent(target, &press);
            keySeen_ = {};
        },
        Qt::QueuedConnection);
}

bool FormEvents::isClaimed(const QKeyEvent *ev) const {
    const QKeyCombination k(ev->modifiers() & ~Qt::KeypadModifier, Qt::Key(ev->key()));
    return claimed_.contains(k);
}

bool FormEvents::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    switch (type) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        break;
    default:
        return false;
    }
    // Real input passes the filter for the platform window first: only
    // widgets of this form count.
    if (!form_ || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    if (w->window() != form_)
        return false;

    switch (type) {
    case QEvent::ShortcutOverride:
        keySeen_ = {}; // a new key stroke begins
        return shortcutOverride(static_cast<QKeyEvent *>(event));
    case QEvent::KeyRelease:
        keySeen_ = {};
        return false;
    case QEvent::KeyPress:
        return keyPress(w, static_cast<QKeyEvent *>(event));
    case QEvent::FocusIn:
        return focusIn(w, static_cast<QFocusEvent *>(event)->reason());
    case QEvent::FocusOut:
        focusOut(w, static_cast<QFocusEvent *>(event)->reason());
        return false;
    case QEvent::MouseButtonPress:
        mousePress(w, static_cast<QMouseEvent *>(event));
        return false;
    case QEvent::MouseButtonRelease:
        mouseRelease(w, static_cast<QMouseEvent *>(event));
        return false;
    default:
        return false;
    }
}

bool FormEvents::shortcutOverride(QKeyEvent *ev) {
    if (isClaimed(ev)) {
        // Left unanswered, so that the window's shortcuts (the menu) get the
        // key before the line edit can claim it; the edit never sees it.
        ev->ignore();
        return true;
    }
    const int key = ev->key();
    if (key == Qt::Key_Alt || key == Qt::Key_F10) {
        // Answered here: the key goes on as a plain key press to the focused
        // control (and the key-down handlers), and the menu bar never learns
        // that Alt went down, so it does not start keyboard navigation.
        ev->accept();
        return true;
    }
    return false;
}

bool FormEvents::firstDelivery(QWidget *receiver, const QKeyEvent *ev) {
    const KeySeen &s = keySeen_;
    const bool same = s.event == ev && s.key == ev->key() && s.modifiers == ev->modifiers() &&
                      s.timestamp == ev->timestamp() && s.receiver && s.receiver != receiver;
    if (same)
        return false;
    keySeen_ = {ev, receiver, ev->key(), ev->modifiers(), ev->timestamp()};
    return true;
}

QWidget *FormEvents::typingTarget(QWidget *receiver, const QKeyEvent *ev) {
    QWidget *to = handlers_.value(receiver).typingTo;
    if (!to || QApplication::focusWidget() != receiver ||
        (ev->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return nullptr;
    const QChar ch = typedChar(ev);
    return !ch.isNull() && ch.isPrint() ? to : nullptr;
}

bool FormEvents::keyPress(QWidget *receiver, QKeyEvent *ev) {
    if (!firstDelivery(receiver, ev))
        return false;
    const int key = ev->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return false;
    if (QWidget *to = typingTarget(receiver, ev)) {
        to->setFocus(Qt::OtherFocusReason);
        if (QApplication::focusWidget() == to) {
            // The stroke starts again at the control it is meant for, whose
            // pass through this filter is then its first.
            keySeen_ = {};
            QCoreApplication::sendEvent(to, ev);
            return true;
        }
    }
    const Qt::KeyboardModifiers mods = ev->modifiers();
    const bool claimed = isClaimed(ev);
    QPointer<QWidget> control(receiver);

    // A box that loses the focus deselects its text; remember the selection
    // so that the character still replaces it.
    auto *edit = qobject_cast<QLineEdit *>(receiver);
    const QString textBefore = edit ? edit->text() : QString();
    const int selStart = edit && edit->hasSelectedText() ? edit->selectionStart() : -1;
    const int selLength = selStart >= 0 ? int(edit->selectedText().size()) : 0;

    bool downOk = true;
    if (formKeyDown_) {
        const KeyDownHandler h = formKeyDown_;
        downOk = guarded(form_, [&] { h(key, mods); });
    }
    if (downOk && control) {
        if (const KeyDownHandler h = handlersCopy(control).keyDown)
            downOk = guarded(form_, [&] { h(key, mods); });
    }
    // A handler may have sent keys of its own meanwhile: this event is still
    // the one whose later passes are to be skipped.
    keySeen_ = {ev, receiver, key, mods, ev->timestamp()};
    if (claimed || !control)
        return true;

    const QChar ch = typedChar(ev);
    if (ch.isNull())
        return !downOk || altWouldInsert(ev);

    bool pressOk = true;
    if (formKeyPress_) {
        const KeyPressHandler h = formKeyPress_;
        pressOk = guarded(form_, [&] { h(ch); });
    }
    if (pressOk && control) {
        if (const KeyPressHandler h = handlersCopy(control).keyPress)
            pressOk = guarded(form_, [&] { h(ch); });
    }
    keySeen_ = {ev, receiver, key, mods, ev->timestamp()};
    if (!pressOk || !control)
        return true;

    if (edit && selLength > 0 && !edit->hasSelectedText() && edit->text() == textBefore)
        edit->setSelection(selStart, selLength);
    // The event goes on to the control where it was typed, focused or not.
    return false;
}

void FormEvents::enter(QWidget *w) {
    entered_ = w;
    if (const Handler h = handlersCopy(w).enter)
        guarded(form_, h);
}

void FormEvents::leave(QWidget *w) {
    entered_ = nullptr;
    if (const Handler h = handlersCopy(w).exit)
        guarded(form_, h);
}

bool FormEvents::focusIn(QWidget *w, Qt::FocusReason reason) {
    QPointer<QWidget> target(w);
    selectOnFocus(w, reason);
    if (w == entered_)
        return false; // the window came back to the front: no move
    // The focus moved while the window was in the background (or without
    // focus events): the move is completed now.
    if (QWidget *old = entered_) {
        leave(old);
        if (!target || QApplication::focusWidget() != target)
            return true;
    }
    enter(w);
    // An entry handler that moved the focus on has already run the exit and
    // entry of that move; the box passed by never takes the focus.
    if (target && QApplication::focusWidget() != target)
        return true;
    return false;
}

void FormEvents::focusOut(QWidget *w, Qt::FocusReason reason) {
    // Another window becoming active, a popup or the menu bar taking the
    // keyboard is no move between the form's controls.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
        reason == Qt::MenuBarFocusReason)
        return;
    // A control that got a focus-out without having been entered (the target
    // of a move that an exit handler overrode) is not left either.
    if (w != entered_)
        return;
    leave(w);
}

void FormEvents::mousePress(QWidget *w, QMouseEvent *ev) {
    if (ev->button() != Qt::LeftButton)
        return;
    // An ignored press propagates to the parents: the click belongs to the
    // innermost control that has a click handler.
    if (pressed_ && pressTimestamp_ == ev->timestamp() && isStrictAncestor(w, pressed_))
        return;
    if (!handlers_.value(w).click || qobject_cast<QAbstractButton *>(w))
        return;
    pressed_ = w;
    pressTimestamp_ = ev->timestamp();
}

void FormEvents::mouseRelease(QWidget *w, QMouseEvent *ev) {
    if (ev->button() != Qt::LeftButton || !pressed_ || w != pressed_)
        return;
    pressed_ = nullptr;
    if (!w->rect().contains(ev->position().toPoint()))
        return;
    if (const Handler h = handlersCopy(w).click)
        guarded(form_, h);
}

} // namespace platform
