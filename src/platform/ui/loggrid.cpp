#include "platform/ui/loggrid.h"

#include <QStandardItemModel>

#include <utility>

namespace platform {

LogGrid::LogGrid(QWidget *parent) : QTableView(parent) {
    setEditTriggers(QAbstractItemView::DoubleClicked);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QItemSelectionModel::SelectionFlags LogGrid::selectionCommand(const QModelIndex &index,
                                                              const QEvent *) const {
    // Single selection alone still lets Ctrl unmark the current row; here
    // the row that becomes current is always the one row marked.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

bool LogGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) {
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened && state() == QAbstractItemView::EditingState) {
        editing_ = index;
        commit_ = {};
    }
    return opened;
}

void LogGrid::commitData(QWidget *editor) {
    QAbstractItemDelegate *delegate = itemDelegateForIndex(editing_);
    if (!editor || !editing_.isValid() || !delegate)
        return;
    // The delegate reads the editor as it would for the log, into one cell
    // of its own; the log gets the value once the editor has closed.
    QStandardItemModel cell(1, 1);
    delegate->setModelData(editor, &cell, cell.index(0, 0));
    commit_ = {editor, editing_, cell.data(cell.index(0, 0), Qt::EditRole)};
}

void LogGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab in an editor would open the next cell's editor: the keys meant for
    // the entry row would be typed into the next field of a logged QSO.
    const bool next = hint == QAbstractItemDelegate::EditNextItem ||
                      hint == QAbstractItemDelegate::EditPreviousItem;
    const Commit committed = std::exchange(commit_, {});
    editing_ = QPersistentModelIndex();
    QTableView::closeEditor(editor, next ? QAbstractItemDelegate::NoHint : hint);
    // Only what this editor committed, onto the record it was opened on.
    if (committed.editor && committed.editor == editor && committed.cell.isValid() && model())
        model()->setData(committed.cell, committed.value, Qt::EditRole);
    emit editEnded();
}

} // namespace platform
