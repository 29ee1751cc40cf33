#include "app/ui/tfmain.h"

#include "common/bands.h"
#include "common/qtext.h"
#include "logcore/session.h"
#include "logcore/writer.h"
#include "platform/clock.h"
#include "platform/dataset.h"
#include "platform/ui/autoselect.h"
#include "platform/ui/errors.h"
#include "platform/ui/formevents.h"
#include "platform/ui/formtimer.h"
#include "platform/ui/uppercase.h"
#include "platform/ui/windowplace.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <vector>

QPointer<TFMain> FMain;

namespace {

const QColor kInfoBk(0xFF, 0xFF, 0xE1); // the info-tip background of the edit boxes

constexpr int kWidth = 720;        // the window's fixed width
constexpr int kRight = kWidth - 8; // where the right-hand controls end

template <typename W> W *named(W *w, const char *name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel *panel(QWidget *parent, const char *name, const QString &caption, QRect r,
              bool bordered = true) {
    auto *l = named(new QLabel(caption, parent), name);
    l->setGeometry(r);
    l->setAlignment(Qt::AlignCenter);
    if (bordered)
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return l;
}

// A panel whose text must be read whole takes a font small enough for the
// widest text it will hold.
void fitFont(QLabel *l, const QString &widest) {
    QFont f = l->font();
    while (f.pointSizeF() > 6 &&
           QFontMetrics(f).horizontalAdvance(widest) > l->contentsRect().width() - 2)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    l->setFont(f);
}

QLineEdit *edit(QWidget *parent, const char *name, QRect r, bool upper = false) {
    auto *e = named(new QLineEdit(parent), name);
    e->setGeometry(r);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, kInfoBk);
    e->setPalette(p);
    if (upper)
        platform::upperCaseAsTyped(e);
    return e;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, QPoint at) {
    auto *l = named(new QLabel(text, parent), name);
    l->move(at);
    l->adjustSize();
    return l;
}

// A label beside a box of height h at y: as wide as its text, centred on the
// box's height.
QLabel *sideLabel(QWidget *parent, const char *name, const QString &text, int x, int y, int h) {
    auto *l = label(parent, name, text, {x, y});
    l->setGeometry(x, y, l->sizeHint().width(), h);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

// Room around a label's text before the next control, so no caption touches
// its box.
constexpr int kLabelGap = 4;

// The log grid shows a whole QSO row: each column is as wide as its title or
// the longest text its field takes (a call sign's twelve characters, a
// seven-digit 1.3 GHz points figure), whichever is wider; the font steps
// down while the row is wider than the grid, and NOTES takes what is left.
void fitLogColumns(QTableView *grid) {
    static constexpr std::array<const char *, 13> widest{
        "28.12.26", "23:59", "10000",  "SSB",   "OE/DL1ABC/MM", "599", "9999",
        "599",      "9999",  "KN88MM", "20000", "9999999",      "KN88"};
    QHeaderView *header = grid->horizontalHeader();
    const int columns = std::min(header->count(), int(widest.size()));
    if (columns == 0 || !header->model())
        return;
    const int room = grid->width() - 2 * grid->frameWidth() -
                     grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    const int cellPad = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
    const int titlePad = 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin) + 6;
    QFont cells = grid->font();
    QFont titles = header->font();
    std::vector<int> widths(static_cast<std::size_t>(columns));
    for (;;) {
        const QFontMetrics cm(cells), tm(titles);
        int total = 0;
        for (int i = 0; i < columns; ++i) {
            const QString title = header->model()->headerData(i, Qt::Horizontal).toString();
            widths[std::size_t(i)] = std::max(
                cm.horizontalAdvance(QString::fromLatin1(widest[std::size_t(i)])) + cellPad,
                tm.horizontalAdvance(title) + titlePad);
            total += widths[std::size_t(i)];
        }
        if (total <= room || cells.pointSizeF() <= 8)
            break;
        cells.setPointSizeF(cells.pointSizeF() - 0.5);
        titles.setPointSizeF(titles.pointSizeF() - 0.5);
    }
    grid->setFont(cells);
    header->setFont(titles);
    for (int i = 0; i < columns; ++i)
        header->resizeSection(i, widths[std::size_t(i)]);
    header->setStretchLastSection(true);
}

} // namespace

// ---------------------------------------------------------------------------

TStatusBar::TStatusBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatusBar1"));
    static constexpr std::array<int, kPanels> widths{70, 50, 50, 45, 70, 45, 0};
    static const std::array<const char *, kPanels> design{"Date", "", "", "CW", "", "", ""};
    int x = 0;
    for (int i = 0; i < kPanels; ++i) {
        auto *l = new QLabel(QString::fromLatin1(design[i]), this);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setIndent(3);
        l->setGeometry(x, 1, widths[i], 18);
        x += widths[i] + 2;
        panels_[i] = l;
    }
    // The notice line: a notice of files left unwritten names its files and
    // its cause, longer than the room beside the figures; two lines across
    // the window hold one whole (the line shortens what would not fit).
    QLabel *notice = panels_[kPanels - 1];
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int frame = 2 * notice->frameWidth();
    notice->setGeometry(0, 21, 200, 2 * notice->fontMetrics().lineSpacing() + frame + 2);
    setFixedHeight(notice->geometry().bottom() + 2);
    // Its width comes once the bar is laid out, which a hidden window
    // leaves until it shows: a notice told at start-up is fitted again then.
    notice->installEventFilter(this);
}

void TStatusBar::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    QLabel *notice = panels_[kPanels - 1];
    notice->resize(width(), notice->height());
}

bool TStatusBar::eventFilter(QObject *watched, QEvent *e) {
    if (watched == panels_[kPanels - 1] && e->type() == QEvent::Resize)
        emit noticeResized();
    return QWidget::eventFilter(watched, e);
}

QString TStatusBar::panel(int i) const {
    return panels_.at(i)->text();
}
void TStatusBar::setPanel(int i, const QString &text) {
    panels_.at(i)->setText(text);
}
QLabel *TStatusBar::panelLabel(int i) const {
    return panels_.at(i);
}

// ---------------------------------------------------------------------------

int TFMain::splashMs = 3000;
int TFMain::passingNoticeMs = 15000;

TFMain::TFMain(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(QStringLiteral(" Quillborovance V1.13 b1.2(NB)"));
    events_ = new platform::FormEvents(this);
    buildControls();
    buildMenu();
    wireHandlers();
    platform::guarded(this, [this] { FormCreate(); });
    // The window's place is the screen centre, whatever start-up read; a
    // window taller than a small screen keeps its title bar on it.
    platform::centreWindow(this);
}

TFMain::~TFMain() {
    if (!destroyed_)
        platform::guarded(nullptr, [this] { FormDestroy(); });
    // Nothing of the window runs once it is gone: deleting its controls
    // moves the focus and sends events, and neither the application's
    // signals nor the controls' handlers may reach it then.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
    delete std::exchange(events_, nullptr);
}

void TFMain::setMnemonicCaption(QWidget *w, const QString &caption) {
    // Qt turns "&" into a mnemonic that would toggle a checkable button on
    // Alt+letter; the window's own key handling owns those letters, so the
    // caption is kept with its "&" as a property and shown without it.
    w->setProperty("mnemonicCaption", caption);
    QString shown = caption;
    shown.remove(QLatin1Char('&'));
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setText(shown);
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        g->setTitle(shown);
}

QString TFMain::mnemonicCaption(const QWidget *w) const {
    return w->property("mnemonicCaption").toString();
}

void TFMain::setFontColor(QWidget *w, const QColor &c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

void TFMain::markCall(const QColor &c) {
    setFontColor(Edit3, c);
    callRed_ = c == clRed;
}

QColor TFMain::fontColor(const QWidget *w) {
    if (qobject_cast<const QLineEdit *>(w))
        return w->palette().color(QPalette::Text);
    if (qobject_cast<const QAbstractButton *>(w))
        return w->palette().color(QPalette::ButtonText);
    return w->palette().color(QPalette::WindowText);
}

void TFMain::buildControls() {
    auto *c = new QWidget(this);
    c->setObjectName(QStringLiteral("Client"));
    setCentralWidget(c);
    // Wide enough for a whole QSO row in the log grid and the band figures
    // at the window's font; the menu bar takes the rest above the client area.
    setFixedSize(kWidth, 582);

    // Entry row.
    GroupBox4 = named(new QGroupBox(QStringLiteral(" QSO No           "), c), "GroupBox4");
    // The entry row reaches past the band group, so the call box shows the
    // CALL field's twelve characters whole.
    GroupBox4->setGeometry(8, 16, 464, 54);
    BtnDel = named(new QPushButton(QStringLiteral("X"), GroupBox4), "BtnDel");
    BtnDel->setGeometry(8, 22, 22, 24);
    QFont bold = BtnDel->font();
    bold.setBold(true);
    BtnDel->setFont(bold);
    // Left to right, each caption clear of its box; the locator boxes run
    // to the group's right edge and the call box takes the room between.
    int x = 34;
    Label7 = sideLabel(GroupBox4, "Label7", QStringLiteral("CALL"), x, 22, 24);
    x += Label7->width() + kLabelGap;
    const int callX = x;
    const int locX = GroupBox4->width() - 8 - 6 * 17;
    Label9 = new QLabel(QStringLiteral("LOC"), GroupBox4);
    Label9->setObjectName(QStringLiteral("Label9"));
    const int locLabelX = locX - kLabelGap - Label9->sizeHint().width();
    Label8 = new QLabel(QStringLiteral("NR"), GroupBox4);
    Label8->setObjectName(QStringLiteral("Label8"));
    const int serialsW = 34 + 2 + 42;
    const int nrX = locLabelX - 8 - serialsW - kLabelGap - Label8->sizeHint().width();
    // The call box upper-cases through its own filter (tfmain_entry.cpp).
    Edit3 = edit(GroupBox4, "Edit3", {callX, 22, nrX - 8 - callX, 24});
    Label8->setGeometry(nrX, 22, Label8->sizeHint().width(), 24);
    Label8->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    x = nrX + Label8->width() + kLabelGap;
    Edit4 = edit(GroupBox4, "Edit4", {x, 22, 34, 24});
    Edit4->setText(QStringLiteral("599"));
    Edit4->setEnabled(false);
    Edit5 = edit(GroupBox4, "Edit5", {x + 36, 22, 42, 24});
    Label9->setGeometry(locLabelX, 22, Label9->sizeHint().width(), 24);
    Label9->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    std::array<QLineEdit **, 6> loc{&Edit6, &Edit7, &Edit8, &Edit9, &Edit10, &Edit11};
    for (int i = 0; i < 6; ++i) {
        const bool letter = i != 2 && i != 3;
        *loc[i] = edit(GroupBox4, QStringLiteral("Edit%1").arg(6 + i).toLatin1().constData(),
                       {locX + 17 * i, 22, 17, 24}, letter);
        (*loc[i])->setAlignment(Qt::AlignCenter);
    }
    // The next serial lies over the right-hand end of the group's caption, so
    // the caption reads "QSO No" followed by the serial to send.
    Edit17 = edit(GroupBox4, "Edit17", {62, 0, 40, 18});
    Edit17->setText(QStringLiteral("999"));
    Edit17->setFrame(false);
    Panel14 = panel(c, "Panel14", QString(), {348, 0, 124, 16}, false);
    setFontColor(Panel14, clBlue);

    markCall(clNavy);
    setFontColor(Edit5, clNavy);

    BtnSave = named(new QPushButton(QStringLiteral("Зберегти"), c), "BtnSave");
    BtnSave->setGeometry(480, 38, 84, 28);
    BtnTU = named(new QPushButton(QStringLiteral("TU"), c), "BtnTU");
    BtnTU->hide();
    BtnB4 = named(new QPushButton(QStringLiteral("B4"), c), "BtnB4");
    BtnB4->hide();
    BtnDelRec = named(new QPushButton(QStringLiteral("-"), c), "BtnDelRec");
    BtnDelRec->setGeometry(568, 38, 24, 28);
    BtnDelRec->setToolTip(QStringLiteral("Вилучити запис"));

    // Bands.
    GroupBox1 = named(new QGroupBox(QStringLiteral(" Діапазон  "), c), "GroupBox1");
    GroupBox1->setGeometry(8, 74, 424, 42);
    bandGroup_ = new QButtonGroup(this);
    for (int i = 0; i < int(quill::kBands.size()); ++i) {
        const auto &b = quill::kBands[i];
        auto *r = new QRadioButton(quill::qs(b.selectorCaption), GroupBox1);
        r->setObjectName(quill::qs(b.selectorName));
        r->setGeometry(8 + 58 * i, 18, 56, 20);
        bandGroup_->addButton(r, i);
        bandSelectors[i] = r;
    }
    RadioButton1 = bandSelectors[0];
    RadioButton2 = bandSelectors[1];
    RadioButton3 = bandSelectors[2];
    RadioButton4 = bandSelectors[3];
    RadioButton5 = bandSelectors[4];
    RadioButton6 = bandSelectors[5];
    RadioButton12 = bandSelectors[6];
    bandSelectors[quill::kStartBandIndex]->setChecked(true);

    // Modes: siblings on the window over an empty frame, one exclusive group.
    RadioGroup1 = named(new QGroupBox(QStringLiteral(" Мода "), c), "RadioGroup1");
    RadioGroup1->setGeometry(8, 120, 200, 42);
    modeGroup_ = new QButtonGroup(this);
    int mx = 16;
    for (int i = 0; i < int(quill::kModes.size()); ++i) {
        const auto &m = quill::kModes[i];
        auto *r = new QRadioButton(quill::qs(m.name), c);
        r->setObjectName(quill::qs(m.selectorName));
        if (m.selectable) {
            r->setGeometry(mx, 138, 56, 20);
            mx += 60;
        } else {
            r->setGeometry(mx, 138, 0, 20);
            r->setEnabled(false);
            r->hide();
        }
        modeGroup_->addButton(r, i);
        modeSelectors[i] = r;
    }
    RadioButton7 = modeSelectors[0];
    RadioButton8 = modeSelectors[1];
    RadioButton9 = modeSelectors[2];
    RadioButton10 = modeSelectors[3];
    RadioButton11 = modeSelectors[4];
    RadioButton7->setChecked(true);

    // Speed buttons.
    Panel16 = named(new QWidget(c), "Panel16");
    Panel16->setGeometry(214, 120, 218, 42);
    auto tool = [&](const char *name, const QString &caption, int x, QWidget *parent) {
        auto *b = named(new QToolButton(parent), name);
        b->setCheckable(true);
        b->setGeometry(x, 12, 68, 26);
        setMnemonicCaption(b, caption);
        return b;
    };
    SpCQ = tool("SpCQ", QStringLiteral("&QCQ"), 0, Panel16);
    SpWL = tool("SpWL", QStringLiteral("WW&L"), 72, Panel16);
    SpTH = tool("SpTH", QStringLiteral("QT&H"), 72, Panel16);
    SpTH->hide();
    SpFlt = tool("SpFlt", QStringLiteral("Ді&апазон"), 144, Panel16);
    SpFlt->setGeometry(144, 12, 74, 26);
    SpFlt->setChecked(true);
    SpAC = tool("SpAC", QStringLiteral("&TxCQ"), 0, c);
    SpAC->setGeometry(480, 72, 84, 26);

    // Correspondent and own position share one place.
    GroupBox3 = named(new QGroupBox(QStringLiteral(" Кореспондент "), c), "GroupBox3");
    GroupBox3->setGeometry(436, 126, kRight - 436, 72);
    // Two rows of a caption and its panel each; the panels share the width.
    const int half = (GroupBox3->width() - 8) / 2;
    Label3 = sideLabel(GroupBox3, "Label3", QStringLiteral("QTF"), 8, 18, 20);
    Panel5 =
        panel(GroupBox3, "Panel5", QStringLiteral("0°"),
              {8 + Label3->width() + kLabelGap, 18, half - 8 - Label3->width() - kLabelGap, 20});
    Label4 = sideLabel(GroupBox3, "Label4", QStringLiteral("QRB"), 4 + half, 18, 20);
    Panel6 = panel(GroupBox3, "Panel6", QStringLiteral("1"),
                   {Label4->x() + Label4->width() + kLabelGap, 18,
                    GroupBox3->width() - 6 - Label4->x() - Label4->width() - kLabelGap, 20});
    QFont pb = Panel5->font();
    pb.setBold(true);
    Panel5->setFont(pb);
    Panel6->setFont(pb);
    // The position texts run to "179°59'59'' W": their row gives the panels
    // the room the labels leave.
    Label5 = sideLabel(GroupBox3, "Label5", QStringLiteral("LT"), 8, 44, 20);
    Panel7 =
        panel(GroupBox3, "Panel7", QString(),
              {8 + Label5->width() + kLabelGap, 44, half - 8 - Label5->width() - kLabelGap, 20});
    Label6 = sideLabel(GroupBox3, "Label6", QStringLiteral("LN"), 4 + half, 44, 20);
    Panel8 = panel(GroupBox3, "Panel8", QString(),
                   {Label6->x() + Label6->width() + kLabelGap, 44,
                    GroupBox3->width() - 6 - Label6->x() - Label6->width() - kLabelGap, 20});
    for (QLabel *p : {Panel7, Panel8})
        fitFont(p, QStringLiteral("179°59'59'' W"));

    GroupBox2 = named(new QGroupBox(QStringLiteral(" Позиція "), c), "GroupBox2");
    GroupBox2->setGeometry(GroupBox3->geometry());
    GroupBox2->hide();
    Label1 = label(GroupBox2, "Label1", QStringLiteral("CALL"), {8, 22});
    Label1->hide();
    Label2 = label(GroupBox2, "Label2", QStringLiteral("QTH"), {8, 48});
    Label2->hide();
    Edit1 = edit(GroupBox2, "Edit1", {8, 18, 110, 22}, true);
    std::array<QLineEdit **, 6> own{&Edit2, &Edit12, &Edit13, &Edit14, &Edit15, &Edit16};
    static const std::array<const char *, 6> ownNames{"Edit2",  "Edit12", "Edit13",
                                                      "Edit14", "Edit15", "Edit16"};
    for (int i = 0; i < 6; ++i) {
        const bool letter = i != 2 && i != 3;
        *own[i] = edit(GroupBox2, ownNames[i], {8 + 18 * i, 44, 17, 22}, letter);
        (*own[i])->setAlignment(Qt::AlignCenter);
    }
    Panel3 = panel(GroupBox2, "Panel3", QString(), {124, 18, 66, 20});
    Panel3->hide();
    Panel4 = panel(GroupBox2, "Panel4", QString(), {124, 44, 66, 20});
    Panel4->hide();

    // Figures: each panel holds its largest total at the window's font (1.3
    // GHz scores ten points a kilometre: a band total can reach seven
    // digits), each caption clear of its panel, the row ending at the
    // right edge.
    struct Figure {
        const char *label, *caption, *panel, *widest;
        QLabel **out;
    };
    const std::array<Figure, 3> figures{{{"LabelPts", "Очки", "Panel9", "9999999", &Panel9},
                                         {"LabelLoc", "QTH", "Panel10", "9999", &Panel10},
                                         {"LabelDup", "DUP", "PanelDUP", "9999", &PanelDUP}}};
    x = 438;
    int spare = kRight - x;
    for (const Figure &f : figures)
        spare -= QFontMetrics(c->font()).horizontalAdvance(QString::fromUtf8(f.caption)) +
                 kLabelGap + QFontMetrics(c->font()).horizontalAdvance(f.widest) + 8;
    const int pairGap = std::max(kLabelGap, spare / 2);
    for (const Figure &f : figures) {
        auto *l = sideLabel(c, f.label, QString::fromUtf8(f.caption), x, 100, 20);
        x += l->width() + kLabelGap;
        const int w = QFontMetrics(c->font()).horizontalAdvance(f.widest) + 8;
        *f.out = panel(c, f.panel, QStringLiteral("0"), {x, 100, w, 20});
        fitFont(*f.out, QString::fromLatin1(f.widest));
        x += w + pairGap;
    }
    Panel13 = panel(c, "Panel13", QStringLiteral("23:59:59"), {kRight - 72, 4, 72, 22});
    Panel12 = panel(c, "Panel12", QStringLiteral("Макрос"), {kRight - 72, 30, 72, 20});
    Panel1 = panel(c, "Panel1", QStringLiteral("Points"), {0, 0, 10, 10});
    Panel1->hide();
    Panel2 = panel(c, "Panel2", QStringLiteral("QTHs"), {0, 0, 10, 10});
    Panel2->hide();
    Panel17 = panel(c, "Panel17", QStringLiteral("call_qrb"), {0, 0, 10, 10});
    Panel17->hide();
    Panel18 = panel(c, "Panel18", QStringLiteral("qra_qrb"), {0, 0, 10, 10});
    Panel18->hide();
    Panel19 = panel(c, "Panel19", QStringLiteral("qrb"), {0, 0, 10, 10});
    Panel19->hide();

    // Time corrector, hidden until asked for.
    Panel15 = panel(c, "Panel15", QStringLiteral("+/-"), {kRight - 104, 74, 28, 20});
    Edit20 = edit(c, "Edit20", {kRight - 74, 74, 32, 20});
    Edit20->setReadOnly(true);
    UpDown1 = named(new QSpinBox(c), "UpDown1");
    UpDown1->setGeometry(kRight - 40, 74, 40, 20);
    UpDown1->setRange(-12, 12);
    UpDown1->setWrapping(false);
    UpDown1->setValue(0);
    Edit20->setText(QStringLiteral("0"));
    Panel15->hide();
    Edit20->hide();
    UpDown1->hide();

    // Keyer.
    const int fStep = (kRight - 8 + 4) / 6;
    for (int i = 0; i < 12; ++i) {
        auto *b = new QPushButton(QStringLiteral("F%1").arg(i + 1), c);
        b->setObjectName(QStringLiteral("BtnF%1").arg(i + 1));
        b->setGeometry(8 + fStep * (i % 6), 204 + 28 * (i / 6), fStep - 4, 26);
        b->setFocusPolicy(Qt::NoFocus);
        BtnF[i] = b;
    }
    Edit18 = edit(c, "Edit18", {8, 264, 40, 22});
    Edit19 = edit(c, "Edit19", {52, 264, 330, 22}, true);
    Edel = edit(c, "Edel", {386, 264, 30, 22});
    Edel->setText(QStringLiteral("10.0"));
    Edel->hide();
    CheckBox5 = named(new QCheckBox(QStringLiteral("Спікер"), c), "CheckBox5");
    CheckBox5->setGeometry(440, 264, 80, 22);

    // Log grid.
    DBGrid1 = named(new platform::LogGrid(c), "DBGrid1");
    DBGrid1->setGeometry(8, 292, kRight - 8, 184);
    DBGrid1->verticalHeader()->setDefaultSectionSize(18);
    DBGrid1->verticalHeader()->hide();
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionCountChanged, DBGrid1,
            [this] { fitLogColumns(DBGrid1); });

    // The previous QSO with the call, on a line of its own under the grid:
    // it is read whole, from its date to its locator, and never hides what
    // the status bar's last panel tells of files left unwritten.
    Panel11 = named(new QLabel(c), "Panel11");
    Panel11->setGeometry(8, 480, kRight - 8, 18);
    Panel11->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Panel11->setIndent(3);
    fitFont(Panel11, QStringLiteral("14.12.26  10:17  10000  SSB  Sent: 1234  Rcvd: 1234  KO61AB"));

    // The status bar closes the window: its notice line's two rows come out
    // of the log grid's height, so the window keeps its size.
    StatusBar1 = new TStatusBar(c);
    StatusBar1->setGeometry(0, 500, kWidth, StatusBar1->height());
    passingNoticeTimer_ = new QTimer(this);
    passingNoticeTimer_->setSingleShot(true);
    connect(passingNoticeTimer_, &QTimer::timeout, this,
            [this] { showStatusLine(Notice::Passing, {}); });
    connect(StatusBar1, &TStatusBar::noticeResized, this, &TFMain::fitStatusLine);
}

void TFMain::buildMenu() {
    auto *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto menu = [&](const char *name, const QString &title) {
        auto *m = bar->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto item = [&](QMenu *m, const char *name, const QString &text, const QKeySequence &key = {},
                    bool checkable = false) {
        auto *a = m->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        a->setCheckable(checkable);
        return a;
    };
    MFile = menu("MFile", QStringLiteral("Файл"));
    MOpLog = item(MFile, "MOpLog", QStringLiteral("Відкрити лог(звіт)"),
                  QKeySequence(Qt::CTRL | Qt::Key_E));
    MOpBase =
        item(MFile, "MOpBase", QStringLiteral("Відкрити базу"), QKeySequence(Qt::CTRL | Qt::Key_B));
    MReBase = item(MFile, "MReBase", QStringLiteral("Відтворити базу"),
                   QKeySequence(Qt::CTRL | Qt::Key_F5));
    MDelRecs = item(MFile, "MDelRecs", QStringLiteral("Очистити базу QSO"));
    MDelQra = item(MFile, "MDelQra", QStringLiteral("Очистити базу QRA"));
    MImp = item(MFile, "MImp", QStringLiteral("Імпорт локаторів"));
    MNew = item(MFile, "MNew", QStringLiteral("Новий контест"));
    MFile->addSeparator()->setObjectName(QStringLiteral("N1"));
    MExit = item(MFile, "MExit", QStringLiteral("Вихід"), QKeySequence(Qt::CTRL | Qt::Key_X));

    MConfig = menu("MConfig", QStringLiteral("Конфіг"));
    MPos = item(MConfig, "MPos", QStringLiteral("Позиція  (Alt+H)"), {}, true);
    MMacros =
        item(MConfig, "MMacros", QStringLiteral("Макрос"), QKeySequence(Qt::CTRL | Qt::Key_M));
    MPort = item(MConfig, "MPort", QStringLiteral("Порт"), QKeySequence(Qt::CTRL | Qt::Key_P));
    MLpt = item(MConfig, "MLpt", QStringLiteral("Стан LPT"));
    MTos = item(MConfig, "MTos", QStringLiteral("Коректор часу  (Alt+O/Ctrl+O)"), {}, true);
    MConfig->addSeparator()->setObjectName(QStringLiteral("N2"));
    MGrid = item(MConfig, "MGrid", QStringLiteral("Перевірка локатора"), {}, true);

    MWind = menu("MWind", QStringLiteral("Вікно"));
    MInfo = item(MWind, "MInfo", QStringLiteral("Статистика зв'зків"));
    MLoc = item(MWind, "MLoc", QStringLiteral("Статистика локаторів"));
    MClust = item(MWind, "MClust", QStringLiteral("DX Кластер"));

    MLog = menu("MLog", QStringLiteral("Звіт"));
    MTitle = item(MLog, "MTitle", QStringLiteral("Титул"));
    MEdi = item(MLog, "MEdi", QStringLiteral("EDI"), {}, true);
    MEdi->setChecked(true);

    MHelp = menu("MHelp", QStringLiteral("Допомога"));
    MTutor = item(MHelp, "MTutor", QStringLiteral("Довідка"));
    MHistory = item(MHelp, "MHistory", QStringLiteral("Історія"));
    MAbout = item(MHelp, "MAbout", QStringLiteral("Про цю програму"));

    // Menu shortcuts win over a focused text box (QLineEdit claims Ctrl+X
    // for cut): Ctrl+X must close the program from anywhere in the window.
    for (QAction *a : {MOpLog, MOpBase, MReBase, MExit, MMacros, MPort})
        events_->claimShortcut(a->shortcut());
}

void TFMain::wireHandlers() {
    using platform::guarded;
    Timer1 = new platform::FormTimer(this);
    Timer2 = new platform::FormTimer(this);
    Timer3 = new platform::FormTimer(this);
    Timer4 = new platform::FormTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer4->setObjectName(QStringLiteral("Timer4"));
    Timer1->setInterval(0);
    Timer3->setInterval(0);
    Timer4->setInterval(0);
    connect(Timer2, &platform::FormTimer::timeout, this,
            [this] { guarded(this, [this] { Timer2Timer(); }); });
    connect(Timer3, &platform::FormTimer::timeout, this,
            [this] { guarded(this, [this] { Timer3Timer(); }); });
    Timer2->setInterval(500);
    Timer2->setEnabled(true);

    events_->onExit(Edit1, [this] { Edit1Exit(); });
    events_->onExit(Edit16, [this] { Edit16Exit(); });
    for (QLineEdit *e : {Edit12, Edit13, Edit14, Edit15, Edit16})
        events_->onEnter(e, [this, e] { OwnLocatorBoxEnter(e); });
    // The first own-locator box keeps its letter when entered, selected, so
    // that the letter typed replaces it.
    for (QLineEdit *e : {Edit2, Edit12, Edit13, Edit14, Edit15, Edit16})
        platform::setAutoSelectOnFocus(e, true);
    events_->onChange(Edit18, [this] { Edit18Change(); });
    connect(UpDown1, &QSpinBox::valueChanged, this, [this] { UpDown1Changed(); });
    connect(MTos, &QAction::triggered, this, [this] { guarded(this, [this] { MTosClick(); }); });
    connect(MExit, &QAction::triggered, this, [this] { guarded(this, [this] { MExitClick(); }); });

    // A focused button clicks on Enter as well as on the blank, as the
    // operator expects of this window (Qt's main windows only take the blank).
    for (QPushButton *b : findChildren<QPushButton *>())
        events_->onKeyDown(b, [b](int key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                b->click();
        });

    // The session first: it takes each change of the entry row before any
    // handler of the row asks the log core about it.
    wireSave();
    wireEntry();
    wireCommands();
    wireBands();
    wireKeyer();
}

void TFMain::UpDown1Changed() {
    Edit20->setText(QString::number(UpDown1->value()));
}

QString TFMain::ownLocatorText() const {
    return Edit2->text() + Edit12->text() + Edit13->text() + Edit14->text() + Edit15->text() +
           Edit16->text();
}

void TFMain::resetStationMarks() {
    markCall(clNavy);
    Edit5->clear();
    setFontColor(Edit5, clNavy);
    Panel5->setText(QStringLiteral("0°"));
    Panel6->setText(QStringLiteral("1"));
    Panel7->clear();
    Panel8->clear();
    Panel11->clear();
}

int TFMain::currentBandIndex() const {
    return session_ ? session_->band() : quill::kStartBandIndex;
}

void TFMain::MExitClick() {
    close();
}

platform::Clock &TFMain::clock() const {
    return clock_ ? *clock_ : platform::defaultClock();
}

void TFMain::closeEvent(QCloseEvent *e) {
    // Closing the main window ends the program; the windows are destroyed
    // after the event loop has stopped, the main window last. What the log
    // owes its files is written first: the files the operator sends after
    // the contest are those of the log as it was closed.
    e->accept();
    if (logOpen())
        platform::guarded(this, [this] { payOwedAtClose(); });
    QApplication::quit();
}
