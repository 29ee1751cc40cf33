#include "keyer/ui/tflpt.h"

#include "platform/ui/messages.h"

QPointer<TFLpt> FLpt;

TFLpt::TFLpt(bool portReady, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FLpt"));
    setWindowTitle(QStringLiteral(" Стан LPT"));
    if (!portReady)
        platform::MessageBoxes::notify(
            nullptr, QStringLiteral("LPT"),
            QStringLiteral("Паралельний порт недоступний: керування лініями LPT вимкнено."));
}
