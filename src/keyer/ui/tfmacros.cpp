#include "keyer/ui/tfmacros.h"

#include <QLineEdit>

QPointer<TFMacros> FMacros;

TFMacros::TFMacros(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FMacros"));
    setWindowTitle(QStringLiteral(" Налаштування макросів"));
    for (int i = 0; i < int(edits_.size()); ++i) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        e->setGeometry(8 + 200 * (i / 13), 8 + 26 * (i % 13), 190, 22);
        edits_[i] = e;
    }
}
