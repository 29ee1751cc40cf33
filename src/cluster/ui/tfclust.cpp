#include "cluster/ui/tfclust.h"

QPointer<TFClust> FClust;

TFClust::TFClust(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FClust"));
    setWindowTitle(QStringLiteral(" DX Кластер"));
}
