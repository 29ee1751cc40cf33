#include "platform/ui/destructive.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>

namespace platform {

namespace {

// Sees the keys that reach the button's window: the focused button (the
// other answer) passes letters on to it.
class DestructiveKeys : public QObject {
public:
    DestructiveKeys(QPushButton *button, int latinKey)
        : QObject(button), button_(button), latinKey_(latinKey) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::KeyPress || !button_)
            return false;
        const auto *k = static_cast<const QKeyEvent *>(event);
        const QKeySequence mnemonic = QKeySequence::mnemonic(button_->text());
        const int letter = mnemonic.isEmpty() ? 0 : int(mnemonic[0].key());
        const Qt::KeyboardModifiers mods =
            k->modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const bool ours = k->key() == letter || k->key() == latinKey_;
        if (mods == Qt::AltModifier && ours) {
            if (button_->isEnabled() && button_->isVisible())
                button_->animateClick();
            return true;
        }
        // The letter alone: a message box would press the button for it.
        return (mods & ~Qt::ShiftModifier) == Qt::NoModifier && letter && k->key() == letter;
    }

private:
    QPointer<QPushButton> button_;
    int latinKey_;
};

} // namespace

void makeDestructive(QPushButton *button, int latinKey) {
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->window()->installEventFilter(new DestructiveKeys(button, latinKey));
}

} // namespace platform
