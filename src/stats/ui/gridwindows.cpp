#include "stats/ui/gridwindows.h"

#include "platform/ui/errors.h"
#include "platform/ui/messages.h"
#include "stats/captions.h"
#include "stats/mapfiles.h"
#include "stats/ui/gridcontext.h"
#include "stats/ui/tfstat.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

namespace {

QHash<QString, QPointer<TFGridBase>> &grids() {
    static QHash<QString, QPointer<TFGridBase>> g;
    return g;
}

QHash<QString, QPointer<TFMapBase>> &maps() {
    static QHash<QString, QPointer<TFMapBase>> m;
    return m;
}

// Whatever the grid shows under its map is drawn again by the map.
void link(TFGridBase *grid, TFMapBase *map) {
    if (!grid || !map)
        return;
    QObject::connect(grid->StringGrid1, &TStringGrid::cellsChanged, map,
                     qOverload<>(&QWidget::update), Qt::UniqueConnection);
}

// A drag of the map starts once the pointer has moved this far.
constexpr int kDragDistance = 5;

} // namespace

// ---- grid windows ------------------------------------------------------

TFGridBase::TFGridBase(const QString &objectName, Kind kind, const QString &fixedField,
                       QPoint designPos, QWidget *parent)
    : QWidget(parent, kind == Kind::Europe
                          ? Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                          : Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint),
      kind_(kind), fixedField_(fixedField) {
    setObjectName(objectName);
    // Shown beside the main window, they leave the focus in the entry row.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    const bool europe = kind == Kind::Europe;
    const int cells = europe ? stats::kEuropeGridSize : stats::kFieldGridSize;
    setFixedSize(europe ? QSize(801, 405) : QSize(205, 105));
    StringGrid1 = new TStringGrid(cells, cells, !europe, this);
    StringGrid1->setGeometry(rect());
    move(designPos);
    grids().insert(objectName, this);
    link(this, maps().value(objectName));
    connect(StringGrid1, &TStringGrid::pressed, this,
            [this] { platform::guarded(this, [this] { StringGrid1MouseDown(); }); });
}

TFGridBase::~TFGridBase() {
    if (grids().value(objectName()) == this)
        grids().remove(objectName());
}

TFGridBase *TFGridBase::byName(const QString &objectName) {
    return grids().value(objectName);
}

QString TFGridBase::field() const {
    return kind_ == Kind::ChosenField ? SelectedField() : fixedField_;
}

TFMapBase *TFGridBase::mapWindow() const {
    return TFMapBase::ofGrid(objectName());
}

void TFGridBase::FormShow() {
    if (auto *m = mapWindow())
        m->show();
}

void TFGridBase::FormClose() {
    if (auto *m = mapWindow())
        m->hide();
}

void TFGridBase::FormPaint() {
    const QString band = stats::ui::contextBandValue();
    const QString caption = kind_ == Kind::Europe ? stats::europePaintCaption(band)
                                                  : stats::fieldPaintCaption(field(), band);
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

void TFGridBase::StringGrid1MouseDown() {
    if (auto *m = mapWindow()) {
        m->show();
        m->raise();
    }
}

void TFGridBase::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // The window system may place the cells only after the show (a frame
    // added around them): the map follows that move as any other.
    if (QWindow *h = windowHandle(); h && h != followed_) {
        followed_ = h;
        const auto follow = [this] {
            if (auto *m = mapWindow(); m && m->isVisible())
                m->followGrid();
        };
        connect(h, &QWindow::xChanged, this, follow);
        connect(h, &QWindow::yChanged, this, follow);
    }
    // The grid repaints itself, not the window under it: the window's own
    // paint comes when it is shown.
    platform::guarded(this, [this] { FormPaint(); });
    if (!e->spontaneous())
        platform::guarded(this, [this] { FormShow(); });
}

void TFGridBase::closeEvent(QCloseEvent *e) {
    platform::guarded(this, [this] { FormClose(); });
    e->accept();
}

void TFGridBase::paintEvent(QPaintEvent *e) {
    platform::guarded(this, [this] { FormPaint(); });
    QWidget::paintEvent(e);
}

void TFGridBase::moveEvent(QMoveEvent *e) {
    QWidget::moveEvent(e);
    if (auto *m = mapWindow(); m && m->isVisible())
        m->followGrid();
}

// ---- map windows -------------------------------------------------------

TFMapBase::TFMapBase(const QString &objectName, const QString &gridName, TFGridBase::Kind kind,
                     const QString &fixedField, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                          (kind == TFGridBase::Kind::Europe ? Qt::WindowFlags()
                                                            : Qt::WindowStaysOnTopHint)),
      gridName_(gridName), kind_(kind), fixedField_(fixedField) {
    setObjectName(objectName);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(kind == TFGridBase::Kind::Europe ? QSize(798, 404) : QSize(204, 103));
    maps().insert(gridName, this);
    link(gridWindow(), this);
}

TFMapBase::~TFMapBase() {
    if (maps().value(gridName_) == this)
        maps().remove(gridName_);
}

TFMapBase *TFMapBase::ofGrid(const QString &gridName) {
    return maps().value(gridName);
}

TFGridBase *TFMapBase::gridWindow() const {
    return TFGridBase::byName(gridName_);
}

QString TFMapBase::picturePath() const {
    QString name;
    switch (kind_) {
    case TFGridBase::Kind::Europe:
        name = QString::fromUtf8(stats::kEuropeMapName.data(),
                                 qsizetype(stats::kEuropeMapName.size()));
        break;
    case TFGridBase::Kind::ChosenField:
        name = stats::fieldMapName(SelectedField());
        break;
    case TFGridBase::Kind::FixedField:
        name = stats::fieldMapName(fixedField_);
        break;
    }
    return stats::ui::mapPath(name);
}

QImage TFMapBase::picture() {
    const QString path = picturePath();
    if (path.isEmpty()) {
        cachedPath_.clear();
        cached_ = QImage();
        return cached_;
    }
    // Read again only when the file changed: a picture replaced on disk shows
    // at the next paint, and a repaint costs no decoding.
    const QFileInfo fi(path);
    if (path == cachedPath_ && fi.lastModified() == cachedTime_ && fi.size() == cachedSize_)
        return cached_;
    cachedPath_ = path;
    cachedTime_ = fi.lastModified();
    cachedSize_ = fi.size();
    QImageReader reader(path, "BMP");
    cached_ = reader.read();
    if (cached_.isNull()) {
        // Reported once per version of the file, never at every repaint.
        const QString key = path + QLatin1Char('|') + cachedTime_.toString(Qt::ISODateWithMs);
        if (!reported_.contains(key)) {
            reported_ << key;
            const QString text = QStringLiteral("Мапу \"%1\" не вдалося прочитати: %2")
                                     .arg(path, reader.errorString());
            QTimer::singleShot(0, this, [this, text] {
                platform::MessageBoxes::notify(this, platform::applicationCaption(), text);
            });
        }
    }
    return cached_;
}

QPoint TFMapBase::cellsOrigin() const {
    if (auto *g = gridWindow())
        return g->StringGrid1->viewport()->mapToGlobal(QPoint(0, 0));
    return pos();
}

void TFMapBase::FormShow() {
    offset_ = QPoint(0, 0);
    move(cellsOrigin());
}

void TFMapBase::followGrid() {
    if (!dragging_)
        move(cellsOrigin() + offset_);
}

void TFMapBase::FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                              QPoint global) {
    if (button == Qt::LeftButton && (modifiers & Qt::ControlModifier)) {
        dragArmed_ = true;
        dragging_ = false;
        pressGlobal_ = global;
        pressPos_ = pos();
        return;
    }
    hide();
}

void TFMapBase::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    if (!e->spontaneous())
        platform::guarded(this, [this] { FormShow(); });
}

void TFMapBase::paintEvent(QPaintEvent *) {
    // A constant-alpha blend of the window (its colour with the picture on
    // it) over what lies beneath, drawn here so that it shows the same with
    // or without a compositing window manager: beneath is its grid's cells.
    QPainter p(this);
    const QColor face = palette().color(QPalette::Window);
    p.fillRect(rect(), face);
    if (auto *g = gridWindow(); g && g->isVisible()) {
        QWidget *cells = g->StringGrid1->viewport();
        const QRect cellsRect(cells->mapToGlobal(QPoint(0, 0)), cells->size());
        const QRect mine(mapToGlobal(QPoint(0, 0)), size());
        const QRect under = cellsRect & mine;
        if (!under.isEmpty())
            p.drawPixmap(under.topLeft() - mine.topLeft(),
                         cells->grab(under.translated(-cellsRect.topLeft())));
    }
    QImage content(size(), QImage::Format_RGB32);
    content.fill(face);
    const QImage img = picture();
    if (!img.isNull()) {
        QPainter c(&content);
        c.drawImage(0, 0, img);
    }
    p.setOpacity(kAlpha / 255.0);
    p.drawImage(0, 0, content);
}

void TFMapBase::mousePressEvent(QMouseEvent *e) {
    const auto button = e->button();
    const auto mods = e->modifiers();
    const QPoint global = e->globalPosition().toPoint();
    platform::guarded(this, [&] { FormMouseDown(button, mods, global); });
}

void TFMapBase::mouseMoveEvent(QMouseEvent *e) {
    if (!dragArmed_)
        return;
    const QPoint delta = e->globalPosition().toPoint() - pressGlobal_;
    if (!dragging_ && delta.manhattanLength() >= kDragDistance)
        dragging_ = true;
    if (dragging_)
        move(pressPos_ + delta);
}

void TFMapBase::mouseReleaseEvent(QMouseEvent *) {
    if (dragging_)
        offset_ = pos() - cellsOrigin();
    dragArmed_ = dragging_ = false;
}

// ---- fill ---------------------------------------------------------------

void FillLocatorGrid(TFGridBase *window, const QString &field, const QStringList &rows) {
    if (!window)
        return;
    window->RichEdit1 = rows;
    window->StringGrid1->setMarks(window->kind() == TFGridBase::Kind::Europe
                                      ? stats::europeMarks(rows)
                                      : stats::fieldMarks(rows, field));
}
