#include "setup/ui/tfinfo.h"

QPointer<TFInfo> FInfo;

TFInfo::TFInfo(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FInfo"));
    setWindowTitle(QStringLiteral(" Станція - Локатор"));
}
