/*
 * Implements a fixed-pitch text grid as a QTableView over a private flat table model, drawn by a
 * delegate that paints only the text. TStringGrid reaches the model by casting model() back to
 * CellModel, so the model set in the constructor must stay in place. Every change, whether set for
 * one cell or replace for the whole grid, ends in dataChanged, which the view passes on as
 * cellsChanged.
 */
#include "stats/ui/stringgrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <vector>

namespace {

const QColor kNavy(0, 0, 128);

// Holds the cells row by row in one vector sized columns × rows. The model is flat, so any valid
// parent index has no rows or columns.
class CellModel : public QAbstractTableModel {
public:
    CellModel(int columns, int rows, bool editable, QObject *parent)
        : QAbstractTableModel(parent), columns_(columns), rows_(rows), editable_(editable),
          cells_(size_t(columns * rows)) {}
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : columns_; }
    QVariant data(const QModelIndex &i, int role) const override {
        if (!i.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return cells_[at(i.column(), i.row())];
    }
    bool setData(const QModelIndex &i, const QVariant &v, int role) override {
        if (!i.isValid() || role != Qt::EditRole)
            return false;
        set(i.column(), i.row(), v.toString());
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &i) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(i);
        return editable_ ? f | Qt::ItemIsEditable : f;
    }

    // Coordinates outside the grid read as an empty string instead of indexing past the vector.
    QString get(int c, int r) const { return inside(c, r) ? cells_[at(c, r)] : QString(); }
    // Writing outside the grid, or writing the same text again, does nothing and emits no signal,
    // so cellsChanged fires only for real changes.
    void set(int c, int r, const QString &t) {
        if (!inside(c, r) || cells_[at(c, r)] == t)
            return;
        cells_[at(c, r)] = t;
        emit dataChanged(index(r, c), index(r, c), {Qt::DisplayRole});
    }
    // An identical vector emits nothing. Otherwise one dataChanged spans the whole grid, so the
    // grid gets one repaint and one cellsChanged instead of one per cell.
    void replace(std::vector<QString> cells) {
        if (cells == cells_)
            return;
        cells_ = std::move(cells);
        emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1), {Qt::DisplayRole});
    }
    // Counts the non-empty cells, which is the number of cells showing a mark.
    int marked() const {
        return int(std::count_if(cells_.begin(), cells_.end(),
                                 [](const QString &s) { return !s.isEmpty(); }));
    }
    bool inside(int c, int r) const { return c >= 0 && c < columns_ && r >= 0 && r < rows_; }
    // Row-major index: in a 10-column grid, cell (2, 3) is 3 × 10 + 2 = 32.
    size_t at(int c, int r) const { return size_t(r * columns_ + c); }
    int columns_, rows_;
    bool editable_;
    std::vector<QString> cells_;
};

// Draws the text alone, centred, with no margins: the cells are smaller than
// a styled item allows for. A selected or current cell looks like any other,
// so nothing but a worked square's digits ever shows in a cell. The digits
// are bold on a light outline, so they stay legible under the map laid
// translucently over them.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override {
        const QString t = i.data().toString();
        // An empty cell draws nothing, so the view's plain background shows through it.
        if (t.isEmpty())
            return;
        p->save();
        p->setFont(o.font);
        p->setPen(o.palette.color(QPalette::Window));
        // Draws the text eight times, shifted by one pixel in each direction in the window colour,
        // to form the light outline. The navy text is then drawn over it.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dx != 0 || dy != 0)
                    p->drawText(o.rect.translated(dx, dy), Qt::AlignCenter, t);
        p->setPen(kNavy);
        p->drawText(o.rect, Qt::AlignCenter, t);
        p->restore();
    }
};

} // namespace

TStringGrid::TStringGrid(int columns, int rows, bool editable, QWidget *parent)
    : QTableView(parent) {
    setObjectName(QStringLiteral("StringGrid1"));
    auto *m = new CellModel(columns, rows, editable, this);
    setModel(m);
    setItemDelegate(new CellDelegate(this));
    // Both headers are hidden and fixed, and the minimum of 1 lets the sections shrink to the 20 ×
    // 10 pitch, below Qt's default minimum.
    for (QHeaderView *h : {horizontalHeader(), verticalHeader()}) {
        h->hide();
        h->setMinimumSectionSize(1);
        h->setSectionResizeMode(QHeaderView::Fixed);
    }
    horizontalHeader()->setDefaultSectionSize(kCellWidth);
    verticalHeader()->setDefaultSectionSize(kCellHeight);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoScroll(false);
    setWordWrap(false);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(8);
    f.setBold(true);
    setFont(f);
    QPalette pal = palette();
    // With the base set to the window colour, the empty cells match the dialog around them.
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    // The view fills a selected cell with the highlight before the delegate
    // draws it: a clear highlight leaves a selected cell as it was.
    pal.setColor(QPalette::Highlight, Qt::transparent);
    setPalette(pal);
    // Editable grids take one cell at a time for typing, and read-only grids allow a block
    // selection. Edits arrive through setData, which calls set.
    if (editable) {
        setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
        setSelectionMode(QAbstractItemView::SingleSelection);
    } else {
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionMode(QAbstractItemView::ContiguousSelection);
    }
    // Model changes come from set or replace, so cellsChanged means the text really differs.
    connect(m, &QAbstractItemModel::dataChanged, this, &TStringGrid::cellsChanged);
}

int TStringGrid::colCount() const {
    return model()->columnCount();
}
int TStringGrid::rowCount() const {
    return model()->rowCount();
}

QString TStringGrid::cell(int column, int row) const {
    return static_cast<const CellModel *>(model())->get(column, row);
}

void TStringGrid::setCell(int column, int row, const QString &text) {
    static_cast<CellModel *>(model())->set(column, row, text);
}

void TStringGrid::setMarks(const QList<stats::Mark> &marks) {
    auto *m = static_cast<CellModel *>(model());
    // Starts from an all-empty vector, so cells that were marked before and have no mark now are
    // cleared. Marks outside the grid are dropped, and a later mark for the same cell overwrites
    // an earlier one.
    std::vector<QString> cells(size_t(m->columns_ * m->rows_));
    for (const auto &k : marks)
        if (m->inside(k.column, k.row))
            cells[m->at(k.column, k.row)] = k.text;
    m->replace(std::move(cells));
}

int TStringGrid::markedCount() const {
    return static_cast<const CellModel *>(model())->marked();
}

void TStringGrid::mousePressEvent(QMouseEvent *e) {
    // The signal goes out before the table view handles the press, so listeners run before the
    // view changes its selection.
    emit pressed();
    QTableView::mousePressEvent(e);
}
