/*
 * Serves a DataSet's view to Qt item views as a flat table, and turns grid edits into DataSet
 * edit-and-post cycles. The DataSet calls begin/end pairs around each view change. Each begin
 * either opens the matching Qt notification and sets pending_, or, when frozen, only marks stale_.
 * The end emits only what its begin opened. rows_ is refreshed at each end and at
 * controlsEnabled(), so rowCount() stays fixed between them.
 */
#include "platform/logmodel.h"
#include "platform/dataset.h"

#include <utility>

namespace platform {

LogModel::LogModel(DataSet &ds, QObject *parent)
    : QAbstractTableModel(parent), ds_(ds), rows_(ds.viewRowCount()) {}

// Every notifier checks this first: false whenever the DataSet's controls are disabled.
bool LogModel::live() const {
    return !ds_.controlsDisabled();
}

int LogModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : rows_;
}

int LogModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ds_.fieldCount();
}

QVariant LogModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    // rowCount() still reports rows_, so if the view shrank from 10 rows to 8, rows 8 and 9 read
    // as an empty string instead of reaching viewText() out of range.
    if (index.row() >= ds_.viewRowCount()) // frozen and the view shrank
        return QString();
    return ds_.viewText(index.row(), index.column());
}

QVariant LogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < ds_.fieldCount() ? QVariant(ds_.fieldNames()[section])
                                                          : QVariant();
    // Vertical headers number rows from 1: section 0 shows 1.
    return section + 1;
}

Qt::ItemFlags LogModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (editable_ && !readOnly_.contains(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool LogModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!editable_ || !index.isValid() || role != Qt::EditRole || !ds_.active() ||
        index.row() >= ds_.viewRowCount())
        return false;
    const QString text = value.toString();
    // The row is turned into its id and the cursor moved by id, so the write lands on the record
    // shown at that row.
    const qint64 id = ds_.viewRowId(index.row());
    try {
        if (!ds_.gotoRowId(id))
            return false;
        if (ds_.fieldText(index.column()) == text)
            return true; // the delegate commits unchanged cells too: nothing to post
        ds_.edit();
        ds_.setFieldText(index.column(), text);
        ds_.post();
        return true;
    } catch (const std::exception &e) {
        // cancel() runs only in Edit or Insert state; the message leaves through editFailed
        // because the exception cannot cross the view.
        if (ds_.state() == DataSetState::Edit || ds_.state() == DataSetState::Insert)
            ds_.cancel();
        emit editFailed(QString::fromUtf8(e.what()));
        return false;
    }
}

void LogModel::beginInsert(int row) {
    if (!live()) {
        stale_ = true;
        return;
    }
    // pending_ lets the matching end emit only when this begin did, keeping Qt's begin/end calls
    // paired.
    pending_ = true;
    beginInsertRows(QModelIndex(), row, row);
}

void LogModel::endInsert() {
    if (!pending_)
        return;
    pending_ = false;
    // Read after the DataSet changed its view, before Qt is told the change ended.
    rows_ = ds_.viewRowCount();
    endInsertRows();
}

void LogModel::beginRemove(int row) {
    if (!live()) {
        stale_ = true;
        return;
    }
    pending_ = true;
    beginRemoveRows(QModelIndex(), row, row);
}

void LogModel::endRemove() {
    if (!pending_)
        return;
    pending_ = false;
    rows_ = ds_.viewRowCount();
    endRemoveRows();
}

void LogModel::beginMove(int from, int to) {
    if (!live()) {
        stale_ = true;
        return;
    }
    pending_ = true;
    // Qt counts the destination before the move: moving down needs the row
    // after the target.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
}

void LogModel::endMove() {
    if (!pending_)
        return;
    pending_ = false;
    // rows_ is left as it is: a move keeps the row count.
    endMoveRows();
}

void LogModel::rowChanged(int row) {
    if (!live()) {
        stale_ = true;
        return;
    }
    // Checked against rows_, the count the views know, so a row they were never told of gets no
    // signal.
    if (row < 0 || row >= rows_)
        return;
    emit dataChanged(index(row, 0), index(row, ds_.fieldCount() - 1));
}

void LogModel::beginReset() {
    if (!live()) {
        stale_ = true;
        return;
    }
    pending_ = true;
    beginResetModel();
}

void LogModel::endReset() {
    if (!pending_)
        return;
    pending_ = false;
    rows_ = ds_.viewRowCount();
    endResetModel();
}

void LogModel::controlsEnabled() {
    // Nothing changed while frozen: the views keep what they show, an edit
    // begun with a double-click on a frozen grid included.
    if (!std::exchange(stale_, false))
        return;
    // A full reset, since which rows changed while frozen is not recorded; rows_ is updated
    // between begin and end.
    beginResetModel();
    rows_ = ds_.viewRowCount();
    endResetModel();
}

} // namespace platform
