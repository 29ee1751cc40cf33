#include "platform/ui/loggrid.h"

namespace platform {

LogGrid::LogGrid(QWidget *parent) : QTableView(parent) {
    setEditTriggers(QAbstractItemView::DoubleClicked);
}

void LogGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab in an editor would open the next cell's editor: the keys meant for
    // the entry row would be typed into the next field of a logged QSO.
    const bool next = hint == QAbstractItemDelegate::EditNextItem ||
                      hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, next ? QAbstractItemDelegate::NoHint : hint);
    emit editEnded();
}

} // namespace platform
