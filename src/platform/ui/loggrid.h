#pragma once
// The log grid: a table view over the log in which a logged QSO changes only
// through a deliberate edit. A cell is edited on a double-click only: no key
// opens an editor (F2 is the window's macro key wherever the focus is), and
// a key typed while the grid has the focus is the window's to route (to the
// call box). An edit ends where it began: Tab or Enter in the editor commits
// the cell without opening the next one. Each edit's end, committed or
// cancelled, is signalled so that the window can give the focus back to
// where the operator types.
//
// One row is marked, and it is the current row: the record the window's
// commands act on ("-" deletes it). A click picks the row under it whatever
// the modifier held (Ctrl never unmarks it or marks a second row, Shift
// never marks a range), and so does every move of the current cell.
//
// The value an editor commits is written once that editor has closed: the
// write can take the row out of the view (a QSO moved to another band
// leaves the band's view), and no editor may stay open on a row that goes.
//
// Main thread only.

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <QVariant>

namespace platform {

class LogGrid : public QTableView {
    Q_OBJECT
public:
    explicit LogGrid(QWidget *parent = nullptr);

signals:
    // An editor of the grid has closed (its value committed or dropped).
    void editEnded();

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QPersistentModelIndex editing_; // the cell of the open editor
    // What the open editor committed, written when it closes.
    struct Commit {
        QPointer<QWidget> editor;
        QPersistentModelIndex cell;
        QVariant value;
    } commit_;
};

} // namespace platform
