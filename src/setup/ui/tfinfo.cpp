#include "setup/ui/tfinfo.h"

#include "common/bands.h"
#include "common/qtext.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <array>

QPointer<TFInfo> FInfo;

namespace {

const QColor kInfoBk(0xFF, 0xFF, 0xE1); // the tooltip background of the grid
const QColor kNavy(0, 0, 128);
constexpr int kColumnWidths[TFInfo::kColumns] = {90, 42, 42};
constexpr int kRowHeight = 16;

} // namespace

TFInfo::TFInfo(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FInfo"));
    setWindowTitle(QStringLiteral(" Станція - Локатор"));

    StringGrid1 = new QTableWidget(kRows, kColumns, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    // The fixed row and column are cells of the grid, as the titles are
    // texts the program writes; the grid has no headers of its own.
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    StringGrid1->setFocusPolicy(Qt::NoFocus);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid1->verticalHeader()->setMinimumSectionSize(kRowHeight);
    for (int r = 0; r < kRows; ++r)
        StringGrid1->setRowHeight(r, kRowHeight);
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(11);
    StringGrid1->setFont(f);
    // Each column widens from its designed width where its longest text
    // needs more in the font at hand: the corner cell shows the call in the
    // call box (up to twelve characters), the QSO column a blank and a time,
    // the QRA column a square.
    const std::array<QString, kColumns> longest{QStringLiteral("OE/DL1ABC/MM"),
                                                QStringLiteral(" 23:59"), QStringLiteral(" WW99")};
    const int margins =
        2 * (StringGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, StringGrid1) +
             1) +
        2;
    std::array<int, kColumns> widths{};
    for (int c = 0; c < kColumns; ++c)
        widths[std::size_t(c)] = std::max(
            kColumnWidths[c], QFontMetrics(f).horizontalAdvance(longest[std::size_t(c)]) + margins);
    for (int c = 0; c < kColumns; ++c)
        StringGrid1->setColumnWidth(c, widths[std::size_t(c)]);
    QPalette p = StringGrid1->palette();
    p.setColor(QPalette::Base, kInfoBk);
    p.setColor(QPalette::Window, kInfoBk);
    p.setColor(QPalette::Text, kNavy);
    StringGrid1->setPalette(p);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            auto *item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled);
            item->setForeground(kNavy);
            StringGrid1->setItem(r, c, item);
        }
    // Every band's row is seen without scrolling: the window is as large as
    // the grid's cells, its frame and its scroll bar.
    const int frame = 2 * StringGrid1->frameWidth();
    int cellsWidth = 0;
    for (int w : widths)
        cellsWidth += w;
    resize(cellsWidth + frame +
               StringGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, StringGrid1),
           kRows * kRowHeight + frame);
    StringGrid1->setGeometry(0, 0, width(), height());

    FormCreate();
}

QString TFInfo::cell(int column, int row) const {
    const QTableWidgetItem *item = StringGrid1->item(row, column);
    return item ? item->text() : QString();
}

void TFInfo::setCell(int column, int row, const QString &text) {
    if (QTableWidgetItem *item = StringGrid1->item(row, column))
        item->setText(text);
}

void TFInfo::FormCreate() {
    for (int i = 0; i < int(quill::kBands.size()); ++i)
        setCell(0, i + 1, quill::qs(quill::kBands[std::size_t(i)].infoTitle));
    setCell(1, 0, QStringLiteral(" QSO"));
    setCell(2, 0, QStringLiteral(" QRA"));
}
