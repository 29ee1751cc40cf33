#include "stats/ui/statwindows.h"

QPointer<TFStat> FStat;
QPointer<TFGrid> FGrid;
QPointer<TFMap> FMap;
QPointer<TFEur> FEur;
QPointer<TFEumap> FEumap;
QPointer<TFKNGrid> FKNGrid;
QPointer<TFKNMap> FKNMap;
QPointer<TFKOGrid> FKOGrid;
QPointer<TFKOMap> FKOMap;
QPointer<TFJNGrid> FJNGrid;
QPointer<TFJNMap> FJNMap;
QPointer<TFJOGrid> FJOGrid;
QPointer<TFJOMap> FJOMap;
QPointer<TFLNGrid> FLNGrid;
QPointer<TFLNMap> FLNMap;
QPointer<TFLOGrid> FLOGrid;
QPointer<TFLOMap> FLOMap;

TFStat::TFStat(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FStat"));
    setWindowTitle(QStringLiteral(" Діапазон - Локатор"));
}

TFGridBase::TFGridBase(const QString &objectName, const QString &field, QWidget *parent)
    : QWidget(parent), field_(field)
{
    setObjectName(objectName);
    // Grid windows never take the focus from the entry row when shown.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Зв'язки з локатором ") + field);
}

TFMapBase::TFMapBase(const QString &objectName, const QString &field, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), field_(field)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_ShowWithoutActivating);
}
