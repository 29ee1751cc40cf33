#pragma once
// The worked-square windows in pairs: a grid window with one cell per
// locator square, and a map window laid over its cells that draws the
// area's map translucently, so the marks show through it. The pairs: the
// chosen field (its field is the band-locator dialog's field text), Europe
// (fields IM to LP), and the six fixed fields JN, JO, KN, KO, LN, LO.
//
// A map and its grid are one unit: lying over the cells, the map is a part
// of its grid window, so its marks stay in their squares and it stacks with
// the grid whatever the window manager does. Dragged aside (Ctrl and the
// left button) it floats as a window of its own, kept above its grid only,
// and follows the grid's moves; a press on the cells lays a hidden map over
// them again.
//
// The windows are views: the band switch, the after-post update and the
// band-locator dialog write their cells, line buffers and captions. Grid
// and map windows never take the focus from the entry row when shown.
//
// Main thread only.

#include "stats/ui/stringgrid.h"

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class TFMapBase;

class TFGridBase : public QWidget {
    Q_OBJECT
public:
    enum class Kind { ChosenField, FixedField, Europe };

    TFGridBase(const QString &objectName, Kind kind, const QString &fixedField, QPoint designPos,
               QWidget *parent = nullptr);
    ~TFGridBase() override;

    TStringGrid *StringGrid1 = nullptr;
    // The line buffer: the worked-square rows of the last fill.
    QStringList RichEdit1;

    Kind kind() const { return kind_; }
    // The field shown: the window's own letters, or for the chosen-field
    // window the dialog's field text as it reads now (SelectedField).
    QString field() const;
    TFMapBase *mapWindow() const;
    // The given place of the window's frame (screen pixels).
    QPoint designPos() const { return designPos_; }
    // The cells, in the window's coordinates.
    QRect cellsRect() const;

    // Handlers, under the names of the window's events.
    void FormShow();             // lays the map over the cells and shows it
    void FormClose();            // hides the map, then the window
    void FormPaint();            // rebuilds the caption from the band value
    void StringGrid1MouseDown(); // shows the map (laying it over the cells when it was hidden)

    static TFGridBase *byName(const QString &objectName);

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void moveEvent(QMoveEvent *e) override;

private:
    // At the first show: a field window widens to show its whole caption,
    // and every grid window takes the free place nearest its given one.
    void placeOnFirstShow();
    // Two windows that are never on screen together (the chosen-field
    // window and a fixed field window) may share a place.
    bool sharesPlaceWith(const TFGridBase *other) const;

    Kind kind_;
    QString fixedField_;
    QPoint designPos_;
    bool placed_ = false;
};

class TFMapBase : public QWidget {
    Q_OBJECT
public:
    // The Europe map and the chosen-field map are given no field. The grid
    // window named `gridName` must exist: the map is made a part of it.
    TFMapBase(const QString &objectName, const QString &gridName, TFGridBase::Kind kind,
              const QString &fixedField, QWidget *parent = nullptr);
    ~TFMapBase() override;

    TFGridBase *gridWindow() const;
    // The picture this window draws now: "Map/<field>.map" (the chosen-field
    // map follows the dialog's field text) or "Map/WWLEU.map"; empty when no
    // such picture exists.
    QString picturePath() const;
    // The picture, read again only when the file changed; null when missing
    // or unreadable (an unreadable file is reported once).
    QImage picture();

    // True while dragged aside as a window of its own.
    bool isFloating() const { return isWindow(); }
    // Its place relative to the grid's cells: (0, 0) over them, or where
    // the operator dragged it.
    QPoint offsetFromGrid() const { return isFloating() ? offset_ : QPoint(); }

    void FormShow(); // lays itself over its grid's cells (call before showing)
    void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint global);
    // Floating, keeps its offset from the grid's cells when the grid moves.
    void followGrid();

    static TFMapBase *ofGrid(const QString &gridName);

    // The constant opacity of the map over the cells (96 of 255).
    static constexpr int kAlpha = 96;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QPoint cellsOrigin() const; // the grid's cells, global
    void floatAt(QPoint global);
    QString gridName_;
    TFGridBase::Kind kind_;
    QString fixedField_;
    QSize size_;
    QPoint offset_;
    bool dragArmed_ = false;
    bool dragging_ = false;
    QPoint pressGlobal_;
    QPoint pressPos_;
    // The picture as last read, with the file's state at that time.
    QString cachedPath_;
    QDateTime cachedTime_;
    qint64 cachedSize_ = -1;
    QImage cached_;
    QStringList reported_; // unreadable pictures already reported
};

// Empties the window's line buffer and cells, keeps `rows` as its buffer and
// marks every square of them that lies in the window: of `field` in a field
// window, of the sixteen fields in the Europe window. A row that names no
// valid square is skipped. Shows, hides and captions nothing.
void FillLocatorGrid(TFGridBase *window, const QString &field, const QStringList &rows);
