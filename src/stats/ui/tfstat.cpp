#include "stats/ui/tfstat.h"

#include "common/qtext.h"
#include "platform/ui/errors.h"
#include "platform/ui/formevents.h"
#include "platform/ui/messages.h"
#include "platform/ui/uppercase.h"
#include "stats/captions.h"
#include "stats/mapfiles.h"
#include "stats/squarefill.h"
#include "stats/ui/gridcontext.h"
#include "stats/ui/statwindows.h"
#include "stats/windowplaces.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>
#include <algorithm>

QPointer<TFStat> FStat;

QString SelectedField() {
    return FStat ? FStat->Edit1->text() : QString();
}

namespace {

constexpr int kNarrowBox = 25;
constexpr int kWideBox = 125;

// The fixed field windows in the order the dialog tests and closes them.
std::array<TFGridBase *, 6> fixedGrids() {
    return {FJNGrid.data(), FJOGrid.data(), FKNGrid.data(),
            FKOGrid.data(), FLNGrid.data(), FLOGrid.data()};
}

} // namespace

TFStat::TFStat(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("FStat"));
    setWindowTitle(QStringLiteral(" Діапазон - Локатор"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(223, 117);
    // The dialog's small fixed client area was laid out for an 8-point font.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    events_ = new platform::FormEvents(this);

    GroupBox1 = new QGroupBox(QStringLiteral(" Мапа "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 4, 100, 76);
    const auto radio = [this](const char *name, const QString &text, int y) {
        auto *r = new QRadioButton(text, GroupBox1);
        r->setObjectName(QString::fromLatin1(name));
        r->setGeometry(8, y, std::max(88, r->sizeHint().width()), 18);
        return r;
    };
    BtnEu = radio("BtnEu", QStringLiteral("Європа"), 16);
    BtnSingle = radio("BtnSingle", QStringLiteral("Один"), 35);
    BtnNext = radio("BtnNext", QStringLiteral("Наступний"), 54);

    // The labels take the width of their text in the font in use, the
    // field box stands right after the first and the note right after the
    // narrow box, so no text is cut.
    Label1 = new QLabel(QStringLiteral("QTH - локатор :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(4, 88, Label1->sizeHint().width(), 18);
    const int boxLeft = Label1->geometry().right() + 1;
    Label2 = new QLabel(QStringLiteral(" - дві перші літери"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(boxLeft + kNarrowBox + 1, 88, Label2->sizeHint().width(), 18);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Wide, the box shows the whole Europe text.
    wideBox_ = std::max(
        kWideBox, Edit1->fontMetrics().horizontalAdvance(quill::qs(stats::kEuropeFieldText)) + 10);
    Edit1->setGeometry(boxLeft, 86, wideBox_, 21);
    Label2->hide();
    Edit1->setToolTip(QStringLiteral("Перші дві літери локатора"));
    Edit1->raise();
    platform::upperCaseAsTyped(Edit1);
    Button1 = new QPushButton(QStringLiteral("Дивитись"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(116, 12, 100, 28);
    fitWidth(0);

    using platform::guarded;
    const auto onChosen = [this](QRadioButton *b, void (TFStat::*handler)()) {
        connect(b, &QRadioButton::toggled, this, [this, handler](bool on) {
            if (on)
                guarded(this, [this, handler] { (this->*handler)(); });
        });
    };
    onChosen(BtnEu, &TFStat::BtnEuClick);
    onChosen(BtnSingle, &TFStat::BtnSingleClick);
    onChosen(BtnNext, &TFStat::BtnNextClick);
    events_->onChange(Edit1, [this] { Edit1Change(); });
    events_->onKeyDown(Edit1, [this](int key, Qt::KeyboardModifiers m) { Edit1KeyDown(key, m); });
    events_->onClick(Button1, [this] { Button1Click(); });
}

QStringList TFStat::squareRows() {
    QStringList rows;
    QString error;
    if (!stats::loadSquareList(stats::ui::contextSquareListPath(), &rows, &error))
        throw std::runtime_error(error.toStdString());
    return rows;
}

void TFStat::showMapMissing(const QString &text) {
    platform::MessageBoxes::show(this, platform::MessageBoxes::Icon::None,
                                 platform::applicationCaption(), text);
}

void TFStat::showGrid(TFGridBase *w) {
    if (w && !w->isVisible())
        w->show();
}

void TFStat::setBoxWide(bool wide) {
    Edit1->resize(wide ? wideBox_ : kNarrowBox, Edit1->height());
    // The wide box covers the note: no end of it shows beside the box.
    Label2->setVisible(!wide);
}

void TFStat::fitWidth(int titleBarHeight) {
    int right = 223;
    for (const QWidget *w : std::initializer_list<const QWidget *>{Label2, GroupBox1, Button1})
        right = std::max(right, w->geometry().right() + 5);
    right = std::max(right, Edit1->x() + wideBox_ + 4);
    QFont title = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    title.setBold(true);
    setFixedSize(stats::widthForTitle(QFontMetrics(title).horizontalAdvance(windowTitle()),
                                      titleBarHeight, right),
                 117);
}

void TFStat::showEvent(QShowEvent *e) {
    // The title bar's height is known once a window of the program is on
    // screen: the dialog is as wide as its whole title needs.
    int titleBar = 0;
    for (const QWindow *w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->frameMargins().top() > titleBar)
            titleBar = w->frameMargins().top();
    if (windowHandle() && windowHandle()->frameMargins().top() > titleBar)
        titleBar = windowHandle()->frameMargins().top();
    fitWidth(titleBar);
    QWidget::showEvent(e);
}

void TFStat::closeDialog(TFGridBase *shown) {
    hide();
    stats::ui::contextReturnFocus();
    // The entry row keeps the keyboard, the window asked for comes to the front.
    if (shown)
        shown->raise();
}

void TFStat::BtnEuClick() {
    Edit1->setText(QString::fromUtf8(stats::kEuropeFieldText.data(),
                                     qsizetype(stats::kEuropeFieldText.size())));
    Edit1->setCursorPosition(0);
    setBoxWide(true);
    Edit1->setEnabled(false);
}

void TFStat::BtnSingleClick() {
    Edit1->setEnabled(true);
    Edit1->clear();
    setBoxWide(false);
    for (TFGridBase *w : fixedGrids())
        if (w && w->isVisible())
            w->close();
    Edit1->setFocus(Qt::OtherFocusReason);
}

void TFStat::BtnNextClick() {
    Edit1->setEnabled(true);
    Edit1->clear();
    setBoxWide(false);
    if (FGrid && FGrid->isVisible())
        FGrid->close();
    Edit1->setFocus(Qt::OtherFocusReason);
}

void TFStat::Edit1Change() {
    // A new field text in the single view: the grid no longer shows it.
    if (BtnSingle->isChecked() && FMap && FGrid && FMap->isVisible() && FGrid->isVisible()) {
        FMap->hide();
        FGrid->hide();
    }
    // A chosen-field window left on screen names the new text (its cells
    // keep the old field's marks until the next fill).
    if (FGrid && FGrid->isVisible())
        FGrid->FormPaint();
}

void TFStat::Edit1KeyDown(int key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    Button1->setFocus(Qt::OtherFocusReason);
    Button1Click();
}

void TFStat::Button1Click() {
    bool fieldMapReported = false;
    if (BtnEu->isChecked()) {
        const QStringList rows = squareRows();
        if (stats::ui::mapPath(QString::fromUtf8(stats::kEuropeMapName.data(),
                                                 qsizetype(stats::kEuropeMapName.size())))
                .isEmpty())
            showMapMissing(stats::europeMapMissingText());
        FillLocatorGrid(FEur, QString(), rows);
        showGrid(FEur);
        closeDialog(FEur);
    } else if (BtnSingle->isChecked()) {
        const QString field = Edit1->text();
        if (field.size() == 2) {
            const QStringList rows = squareRows();
            if (!stats::ui::mapPath(stats::fieldMapName(field)).isEmpty()) {
                if (FGrid)
                    FGrid->setWindowTitle(
                        stats::fieldPaintCaption(field, stats::ui::contextBandValue()));
            } else {
                showMapMissing(stats::fieldMapMissingText(field));
                fieldMapReported = true;
            }
            FillLocatorGrid(FGrid, field, rows);
            showGrid(FGrid);
            closeDialog(FGrid);
        }
    } else if (BtnNext->isChecked()) {
        for (TFGridBase *w : fixedGrids()) {
            if (!w || w->field() != Edit1->text())
                continue;
            FillLocatorGrid(w, w->field(), squareRows());
            showGrid(w);
            closeDialog(w);
            break;
        }
    }
    // Closing check of the field's map, in every view but Europe.
    if (Edit1->isEnabled() && !fieldMapReported &&
        stats::ui::mapPath(stats::fieldMapName(Edit1->text())).isEmpty())
        showMapMissing(stats::fieldMapMissingText(Edit1->text()));
}
