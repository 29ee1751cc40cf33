#include "platform/ui/errors.h"

#include "platform/ui/messages.h"

#include <QAbstractButton>

#include <exception>

namespace platform {

QString applicationCaption() {
    return QStringLiteral("Quillborovance");
}

bool guarded(QWidget *where, const std::function<void()> &handler) {
    QString message;
    try {
        handler();
        return true;
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Невідома помилка.");
    }
    // Shown after the catch: the box may run a nested event loop, and other
    // handlers raising their own errors in it must not meet a live exception.
    MessageBoxes::error(where, applicationCaption(), message);
    return false;
}

void onClicked(QAbstractButton *button, QWidget *form, std::function<void()> handler) {
    QObject::connect(button, &QAbstractButton::clicked, form,
                     [form, handler = std::move(handler)] { guarded(form, handler); });
}

} // namespace platform
