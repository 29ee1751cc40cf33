#include "stats/ui/gridwindows.h"

#include "platform/screenfit.h"
#include "platform/ui/errors.h"
#include "platform/ui/messages.h"
#include "platform/ui/windowplace.h"
#include "stats/captions.h"
#include "stats/mapfiles.h"
#include "stats/ui/gridcontext.h"
#include "stats/ui/tfstat.h"
#include "stats/windowplaces.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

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

constexpr QSize kFieldCells(205, 105);
constexpr QSize kEuropeCells(801, 405);

// Ordinary windows: the main window comes above them when the operator
// works in it, so nothing of these stays over its menu bar.
Qt::WindowFlags gridFlags(TFGridBase::Kind kind) {
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (kind == TFGridBase::Kind::Europe)
        f |= Qt::WindowMinimizeButtonHint;
    return f;
}

// The windows of the program that have a menu bar (the main window): each
// with its frame and the strip of its title and menu bar.
struct MenuWindow {
    QRect frame;
    QRect menuStrip;
};
QList<MenuWindow> menuWindows() {
    QList<MenuWindow> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        const auto *bar = w->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
        if (!bar || !bar->isVisible())
            continue;
        const QRect frame = w->frameGeometry();
        const int bottom = bar->mapToGlobal(QPoint(0, bar->height())).y();
        found.append(
            {frame, QRect(frame.left(), frame.top(), frame.width(), bottom - frame.top())});
    }
    return found;
}

} // namespace

// ---- grid windows ------------------------------------------------------

TFGridBase::TFGridBase(const QString &objectName, Kind kind, const QString &fixedField,
                       QPoint designPos, QWidget *parent)
    : QWidget(parent, gridFlags(kind)), kind_(kind), fixedField_(fixedField),
      designPos_(designPos) {
    setObjectName(objectName);
    // Shown beside the main window, they leave the focus in the entry row.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    const bool europe = kind == Kind::Europe;
    const int cells = europe ? stats::kEuropeGridSize : stats::kFieldGridSize;
    setFixedSize(europe ? kEuropeCells : kFieldCells);
    StringGrid1 = new TStringGrid(cells, cells, !europe, this);
    StringGrid1->setGeometry(rect());
    move(designPos);
    grids().insert(objectName, this);
    link(this, maps().value(objectName));
    connect(StringGrid1, &TStringGrid::pressed, this,
            [this] { platform::guarded(this, [this] { StringGrid1MouseDown(); }); });
}

TFGridBase::~TFGridBase() {
    // The map is a part of this window but has an owner of its own, which
    // frees it after or before this window.
    if (auto *m = mapWindow(); m && m->parent() == this)
        m->setParent(nullptr);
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

QRect TFGridBase::cellsRect() const {
    return StringGrid1->geometry();
}

void TFGridBase::FormShow() {
    if (auto *m = mapWindow()) {
        m->FormShow();
        m->show();
        m->raise();
    }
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
    auto *m = mapWindow();
    if (!m)
        return;
    if (m->isHidden())
        m->FormShow();
    m->show();
    m->raise();
}

bool TFGridBase::sharesPlaceWith(const TFGridBase *other) const {
    const auto fieldKind = [](Kind k) { return k == Kind::ChosenField || k == Kind::FixedField; };
    return fieldKind(kind_) && fieldKind(other->kind_) && kind_ != other->kind_;
}

void TFGridBase::placeOnFirstShow() {
    placed_ = true;
    const QMargins margins = platform::knownFrameMargins(this);
    if (kind_ != Kind::Europe) {
        // The longest caption this window shows: its field and the highest
        // band. The window manager's title font is its own; the program's
        // font in bold is at least as wide as the usual ones.
        QFont title = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        title.setBold(true);
        const QString longest = stats::fieldPaintCaption(
            kind_ == Kind::ChosenField ? QStringLiteral("WW") : fixedField_,
            QStringLiteral("10000"));
        const int width = stats::widthForTitle(QFontMetrics(title).horizontalAdvance(longest),
                                               margins.top(), kFieldCells.width());
        setFixedSize(width, kFieldCells.height());
        // The cells and their map keep their size, in the middle.
        StringGrid1->setGeometry(QRect(QPoint((width - kFieldCells.width()) / 2, 0), kFieldCells));
        if (auto *m = mapWindow(); m && !m->isFloating())
            m->move(cellsRect().topLeft());
    }
    QList<QRect> others;
    for (const TFGridBase *g : grids())
        if (g && g != this && (g->isVisible() || g->placed_) && !sharesPlaceWith(g))
            others << g->frameGeometry();
    QList<QRect> mainWindows = others, menuStrips = others;
    for (const MenuWindow &m : menuWindows()) {
        mainWindows << m.frame;
        menuStrips << m.menuStrip;
    }
    const QScreen *screen = QGuiApplication::screenAt(designPos_);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    if (area.isEmpty())
        return;
    // Clear of the main window where the screen has room, else at least of
    // its menu bar; with no room at all, where it was given.
    const QSize frame = stats::frameSize(size(), margins);
    std::optional<QPoint> free = stats::freePlace(frame, designPos_, mainWindows, area);
    if (!free)
        free = stats::freePlace(frame, designPos_, menuStrips, area);
    QPoint at = free ? *free : platform::placeOnScreen(frame, designPos_, area);
    // A window made already but never framed is placed by its client area.
    if (testAttribute(Qt::WA_WState_Created) && frameGeometry().topLeft() == geometry().topLeft())
        at += QPoint(margins.left(), margins.top());
    move(at);
}

void TFGridBase::setVisible(bool visible) {
    // Placed before the window system frames it, so it never jumps.
    if (visible && !placed_ && isHidden())
        placeOnFirstShow();
    QWidget::setVisible(visible);
}

void TFGridBase::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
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
    if (auto *m = mapWindow(); m && m->isFloating() && m->isVisible())
        m->followGrid();
}

// ---- map windows -------------------------------------------------------

TFMapBase::TFMapBase(const QString &objectName, const QString &gridName, TFGridBase::Kind kind,
                     const QString &fixedField, QWidget *parent)
    : QWidget(parent), gridName_(gridName), kind_(kind), fixedField_(fixedField),
      size_(kind == TFGridBase::Kind::Europe ? QSize(798, 404) : QSize(204, 103)) {
    setObjectName(objectName);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    maps().insert(gridName, this);
    if (auto *g = gridWindow()) {
        setParent(g);
        setGeometry(QRect(g->cellsRect().topLeft(), size_));
        link(g, this);
    } else {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        resize(size_);
    }
    hide();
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
    auto *g = gridWindow();
    if (!g)
        return;
    offset_ = QPoint();
    if (isFloating())
        setParent(g, Qt::Widget); // back into its grid window, hidden
    setGeometry(QRect(g->cellsRect().topLeft(), size_));
    raise();
}

void TFMapBase::floatAt(QPoint global) {
    auto *g = gridWindow();
    if (!g || isFloating())
        return;
    // A window of its own, kept above its grid only (transient for it).
    setParent(g, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(size_);
    move(global);
    offset_ = global - cellsOrigin();
    show();
    // The drag goes on in the new window.
    grabMouse();
}

void TFMapBase::followGrid() {
    if (isFloating() && !dragging_)
        move(cellsOrigin() + offset_);
}

void TFMapBase::FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                              QPoint global) {
    if (button == Qt::LeftButton && (modifiers & Qt::ControlModifier)) {
        dragArmed_ = true;
        dragging_ = false;
        pressGlobal_ = global;
        pressPos_ = mapToGlobal(QPoint(0, 0));
        return;
    }
    hide();
}

void TFMapBase::paintEvent(QPaintEvent *) {
    // A constant-alpha blend of the map (its colour with the picture on it)
    // over its grid's cells. Over them, the cells beneath are the grid
    // window's own; floating, the map draws the cells that lie under it from
    // its offset, as no window system blends one window over another
    // without a compositor.
    QPainter p(this);
    const QColor face = palette().color(QPalette::Window);
    if (isFloating()) {
        p.fillRect(rect(), face);
        if (auto *g = gridWindow(); g && g->isVisible()) {
            QWidget *cells = g->StringGrid1->viewport();
            const QRect cellsHere(-offset_, cells->size());
            const QRect under = cellsHere & rect();
            if (!under.isEmpty())
                p.drawPixmap(under.topLeft(), cells->grab(under.translated(offset_)));
        }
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
    if (!dragging_ && delta.manhattanLength() >= kDragDistance) {
        dragging_ = true;
        floatAt(pressPos_);
    }
    if (dragging_) {
        move(pressPos_ + delta);
        // What lies under it changes as it goes.
        offset_ = pressPos_ + delta - cellsOrigin();
        update();
    }
}

void TFMapBase::mouseReleaseEvent(QMouseEvent *) {
    if (dragging_) {
        offset_ = pos() - cellsOrigin();
        releaseMouse();
        update();
    }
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
