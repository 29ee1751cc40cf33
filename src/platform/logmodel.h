#pragma once
// LogModel: the item model of a DataSet's view for the log grid. Columns are
// the table's fields (headers = field names), rows are the view's rows in its
// order. It follows posts and deletes with row insert/move/remove signals and
// reloads with a reset. While the DataSet's controls are disabled it is
// frozen: it emits nothing and keeps the row count the views last saw (cells
// beyond the live view read as empty); the enableControls() that brings the
// counter back to 0 resets it once when the view changed meanwhile. A hold
// on the controls (DataSet::holdControls) never freezes it.
//
// An edit through setData() moves the DataSet's cursor to the row, puts it in
// edit, writes the field and posts, so a change made in the grid fires
// afterPost like a saved QSO does. A failed edit is cancelled and reported by
// editFailed() (an item view cannot take an exception).
//
// Owned by its DataSet (DataSet::model()); main thread only.

#include <QAbstractTableModel>
#include <QList>

namespace platform {

class DataSet;

class LogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LogModel(DataSet &ds, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Grid edits allowed (default true).
    void setEditable(bool on) { editable_ = on; }
    bool editable() const { return editable_; }
    // Columns shown but never offered for editing (what the log computes);
    // a write to them still goes to the table, whose checks refuse it.
    void setReadOnlyColumns(const QList<int> &columns) { readOnly_ = columns; }

    DataSet &dataSet() const { return ds_; }

signals:
    void editFailed(const QString &message);

private:
    friend class DataSet;
    bool live() const;
    // Called by the DataSet around each change of its view.
    void beginInsert(int row);
    void endInsert();
    void beginRemove(int row);
    void endRemove();
    void beginMove(int from, int to); // `to`: the row's index after the move
    void endMove();
    void rowChanged(int row);
    void beginReset();
    void endReset();
    void controlsEnabled();

    DataSet &ds_;
    int rows_ = 0; // the row count the views know
    bool editable_ = true;
    QList<int> readOnly_;
    bool pending_ = false; // between a begin* and its end*, while live
    bool stale_ = false;   // the view changed while frozen
};

} // namespace platform
