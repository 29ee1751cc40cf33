#include "setup/ui/setupwindows.h"

QPointer<TFDelRec> FDelRec;
QPointer<TFImp> FImp;
QPointer<TFTitle> FTitle;
QPointer<TFNew> FNew;

TFDelRec::TFDelRec(QWidget *parent) : QDialog(parent) { setObjectName(QStringLiteral("FDelRec")); }

TFImp::TFImp(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FImp"));
    setWindowTitle(QStringLiteral(" Імпорт до бази локаторів"));
}

TFTitle::TFTitle(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FTitle"));
    setWindowTitle(QStringLiteral(" Дані станції"));
}

TFNew::TFNew(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FNew"));
    setWindowTitle(QStringLiteral(" Новий контест"));
}
