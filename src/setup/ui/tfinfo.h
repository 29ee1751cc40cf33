#pragma once
// The band summary window " Станція - Локатор": for the station being
// entered, on which bands its call was worked (with the time of the last
// QSO) and on which bands the typed square was worked. A pure view: it lays
// out the grid and its titles; the entry row of the main window fills and
// clears the other cells. Created at start-up, alive until exit; closing it
// only hides it, so the cells can be written while it is hidden.

#include <QPointer>
#include <QWidget>

class QTableWidget;

class TFInfo : public QWidget {
    Q_OBJECT
public:
    explicit TFInfo(QWidget *parent = nullptr);

    static constexpr int kColumns = 3; // band title, QSO time, square
    static constexpr int kRows = 8;    // header row, then one row per band

    // 3 x 8 cells; row 0 and column 0 are fixed (titles, and the call in
    // cell (0, 0)). Cells are addressed column first, as the grid's own.
    QTableWidget *StringGrid1 = nullptr;

    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString &text);

    // Writes the band titles into column 0 and " QSO", " QRA" into row 0.
    void FormCreate();
};

extern QPointer<TFInfo> FInfo;
