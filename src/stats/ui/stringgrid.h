#pragma once
// A grid of text cells on a fixed pitch of 20 x 10 pixels, with no lines
// between the cells and no scroll bars: one cell per locator square, so a map
// drawn at 10 pixels per degree lines up with it.

#include "stats/squarefill.h"

#include <QTableView>

class TStringGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 20;
    static constexpr int kCellHeight = 10;

    // `editable`: the operator may type into a cell (the text stays until the
    // next fill and goes nowhere else).
    TStringGrid(int columns, int rows, bool editable, QWidget *parent = nullptr);

    int colCount() const;
    int rowCount() const;
    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString &text);
    // Every cell empty, then the marks; one change for the whole grid.
    void setMarks(const QList<stats::Mark> &marks);
    void clearCells() { setMarks({}); }
    int markedCount() const;

signals:
    void pressed();      // a mouse button went down on the cells
    void cellsChanged(); // the text of a cell changed

protected:
    void mousePressEvent(QMouseEvent *e) override;
};
