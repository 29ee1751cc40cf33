// The band-locator dialog and the grid and map windows: the views and the
// press, the missing-map reports, the map laid over its grid (one unit with
// it, hiding, dragging aside), the marks in their squares as the operator
// sees them, where the windows open, the focus, and the map pictures.

#include "platform/textfile.h"
#include "platform/ui/messages.h"
#include "stats/ui/gridcontext.h"
#include "stats/ui/statwindows.h"

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Boxes = platform::MessageBoxes;

const QString kShippedMaps = QDir::cleanPath(QUILL_TEST_DATA "/../../data/Map");

QStringList cellsOf(const TStringGrid *g) {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 0; c < g->colCount(); ++c)
            if (!g->cell(c, r).isEmpty())
                out << QStringLiteral("%1,%2=%3").arg(c).arg(r).arg(g->cell(c, r));
    out.sort();
    return out;
}

// Pixels dark enough to be a mark's digit (navy, through the map), not a
// line of the map picture.
int darkPixels(const QImage &img, const QRect &r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(img.pixel(x, y)) < 120;
    return n;
}

// A cell of a grid window, in the window's pixels: 20 x 10 each.
QRect cellOf(const TFGridBase *g, QPoint cell) {
    return QRect(g->cellsRect().topLeft() + QPoint(cell.x() * 20, cell.y() * 10), QSize(20, 10));
}

QStringList texts() {
    QStringList out;
    for (const auto &b : Boxes::shown())
        out << b.text;
    return out;
}

} // namespace

class TestStatWindows : public QObject {
    Q_OBJECT

    QTemporaryDir *tmp_ = nullptr;
    QList<QWidget *> windows_;
    QString band_ = QStringLiteral("144");

    QString dir() const { return tmp_->path(); }

    void make() { windows_ = CreateStatWindows(); }

    void writeList(const QStringList &rows) {
        QString error;
        QVERIFY(QDir().mkpath(dir() + "/Data"));
        QVERIFY2(platform::writeLines(dir() + "/Data/loc144.qth", rows, &error), qPrintable(error));
    }

    void choose(QRadioButton *view, const QString &text = QString()) {
        view->click();
        if (!text.isNull())
            FStat->Edit1->setText(text);
    }

private slots:
    void initTestCase() { Boxes::setTestMode(true); }
    void init() {
        tmp_ = new QTemporaryDir;
        QVERIFY(tmp_->isValid());
        stats::ui::setShippedMapDirs({kShippedMaps});
        stats::ui::setGridContext({[this] { return dir(); },
                                   [this] { return band_; },
                                   [this] { return dir() + "/Data/loc144.qth"; },
                                   {}});
        make();
        Boxes::clearShown();
    }
    void cleanup() {
        // Newest first, as the program frees them.
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
            delete *it;
        windows_.clear();
        delete tmp_;
        tmp_ = nullptr;
    }

    void choosingAView() {
        FKNGrid->show();
        FLOGrid->show();
        FGrid->show();
        FStat->Edit1->setText("KN");

        FStat->BtnEu->click();
        QCOMPARE(FStat->Edit1->text(), QStringLiteral("IM-P, JM-P, KM-P, LM-P"));
        QVERIFY(!FStat->Edit1->isEnabled());
        QVERIFY(FStat->Edit1->width() >= 125);               // as wide as the text needs
        QVERIFY(FKNGrid->isVisible() && FGrid->isVisible()); // Europe closes nothing

        FStat->BtnSingle->click();
        QVERIFY(FStat->Edit1->isEnabled());
        QVERIFY(FStat->Edit1->text().isEmpty());
        QCOMPARE(FStat->Edit1->width(), 25);
        QVERIFY(!FKNGrid->isVisible() && !FLOGrid->isVisible());
        QVERIFY(!FKNMap->isVisible() && !FLOMap->isVisible());

        FKOGrid->show();
        FGrid->show();
        FStat->BtnNext->click();
        QVERIFY(!FGrid->isVisible() && !FMap->isVisible());
        QVERIFY(FKOGrid->isVisible());
    }

    void press_data() {
        QTest::addColumn<QString>("view"); // "", "eu", "single", "next"
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("maps");
        QTest::addColumn<QString>("shown"); // the window shown, empty for none
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("messages");
        const QString eu = " Мапу локаторів Європи не знайдено.";
        const auto missing = [](const char *f) {
            return QStringLiteral(" Мапу локатора  %1  не знайдено.").arg(f);
        };
        const QStringList europe{"11,21=18", "22,21=28", "25,23=56", "9,18=91"};
        QTest::newRow("Europe") << "eu"
                                << "" << true << "FEur" << europe << QStringList{};
        QTest::newRow("Europe, no map") << "eu"
                                        << "" << false << "FEur" << europe << QStringList{eu};
        QTest::newRow("single KN")
            << "single"
            << "KN" << true << "FGrid" << QStringList{"2,1=28", "5,3=56"} << QStringList{};
        QTest::newRow("single KN, no map")
            << "single"
            << "KN" << false << "FGrid" << QStringList{"2,1=28", "5,3=56"}
            << QStringList{missing("KN")};
        QTest::newRow("single, field without squares")
            << "single"
            << "LP" << true << "FGrid" << QStringList{} << QStringList{};
        QTest::newRow("single K") << "single"
                                  << "K" << true << "" << QStringList{}
                                  << QStringList{missing("K")};
        QTest::newRow("next KN") << "next"
                                 << "KN" << true << "FKNGrid" << QStringList{"2,1=28", "5,3=56"}
                                 << QStringList{};
        QTest::newRow("next KN, no map")
            << "next"
            << "KN" << false << "FKNGrid" << QStringList{"2,1=28", "5,3=56"}
            << QStringList{missing("KN")};
        QTest::newRow("next KM") << "next"
                                 << "KM" << true << "" << QStringList{} << QStringList{};
        QTest::newRow("next KM, no map")
            << "next"
            << "KM" << false << "" << QStringList{} << QStringList{missing("KM")};
        QTest::newRow("no view, no map")
            << ""
            << "KN" << false << "" << QStringList{} << QStringList{missing("KN")};
    }
    void press() {
        QFETCH(QString, view);
        QFETCH(QString, text);
        QFETCH(bool, maps);
        QFETCH(QString, shown);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, messages);
        if (!maps)
            stats::ui::setShippedMapDirs({});
        writeList({" IO91", " JN18", " KN28", " KN56", " KN5X damaged", " kn11"});
        FGrid->setWindowTitle("caption before");
        FStat->show();
        if (view == "eu")
            choose(FStat->BtnEu);
        else if (view == "single")
            choose(FStat->BtnSingle, text);
        else if (view == "next")
            choose(FStat->BtnNext, text);
        else
            FStat->Edit1->setText(text);
        Boxes::clearShown();

        FStat->Button1->click();

        QCOMPARE(texts(), messages);
        for (const auto &b : Boxes::shown())
            QCOMPARE(b.icon, Boxes::Icon::None);
        QCOMPARE(FStat->isVisible(), shown.isEmpty());
        for (auto *g : {static_cast<TFGridBase *>(FGrid.data()), static_cast<TFGridBase *>(FEur),
                        static_cast<TFGridBase *>(FKNGrid)}) {
            QCOMPARE(g->isVisible(), g->objectName() == shown);
            QCOMPARE(g->mapWindow()->isVisible(), g->objectName() == shown);
        }
        if (shown.isEmpty())
            return;
        auto *g = TFGridBase::byName(shown);
        QCOMPARE(cellsOf(g->StringGrid1), cells);
        QCOMPARE(g->RichEdit1.size(), 6);
        // Shown, the window gives itself the caption with the band value.
        QCOMPARE(g->windowTitle(),
                 shown == "FEur"
                     ? QStringLiteral(" Зв'язки з локаторами IM-P, JM-P, KM-P, LM-P 144MHz")
                     : "Зв'язки з локатором " + text + " 144МГц");
    }

    void pressRefillsAnOpenWindowInPlace() {
        writeList({" KO50"});
        choose(FStat->BtnNext, "KO");
        FStat->Button1->click();
        QCOMPARE(cellsOf(FKOGrid->StringGrid1), QStringList{"5,9=50"});
        writeList({" KO85"});
        FKOGrid->StringGrid1->setCell(0, 0, "typed");
        FStat->show();
        FStat->Button1->click();
        QCOMPARE(cellsOf(FKOGrid->StringGrid1), QStringList{"8,4=85"});
        QVERIFY(FKOGrid->isVisible() && !FStat->isVisible());
        // No list for the band: an empty grid, and nothing said.
        QFile::remove(dir() + "/Data/loc144.qth");
        FStat->Button1->click();
        QVERIFY(cellsOf(FKOGrid->StringGrid1).isEmpty());
        QVERIFY(Boxes::shown().isEmpty());
    }

    void enterInTheFieldBoxPresses() {
        writeList({" KN56"});
        FStat->show();
        FStat->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FStat));
        FStat->BtnSingle->click();
        QCOMPARE(QApplication::focusWidget(), FStat->Edit1);
        QTest::keyClicks(QApplication::focusWidget(), "kn");
        QCOMPARE(FStat->Edit1->text(), QStringLiteral("KN"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(FGrid->isVisible());
        QCOMPARE(cellsOf(FGrid->StringGrid1), QStringList{"5,3=56"});
    }

    void newFieldTextHidesTheChosenField() {
        writeList({" KN56", " KO50"});
        choose(FStat->BtnSingle, "KN");
        FStat->Button1->click();
        QVERIFY(FGrid->isVisible() && FMap->isVisible());
        FStat->Edit1->setText("KO");
        QVERIFY(!FGrid->isVisible() && !FMap->isVisible());
        // With the map already put away, the grid stays.
        FStat->Button1->click();
        FMap->hide();
        FStat->Edit1->setText("JN");
        QVERIFY(FGrid->isVisible());
        // The caption and the picture follow the text; the cells keep KO's marks.
        QCOMPARE(FGrid->windowTitle(), QStringLiteral("Зв'язки з локатором JN 144МГц"));
        QCOMPARE(FMap->picturePath(), kShippedMaps + "/JN.map");
        QCOMPARE(cellsOf(FGrid->StringGrid1), QStringList{"5,9=50"});
    }

    // Lying over the cells, the map is a part of its grid window; dragged
    // aside it floats above its grid only and follows the grid's moves.
    void mapIsOneUnitWithItsGrid() {
        FKNGrid->show();
        QVERIFY(QTest::qWaitForWindowExposed(FKNGrid));
        QVERIFY(FKNMap->isVisible());
        QCOMPARE(FKNMap->window(), FKNGrid.data());
        QCOMPARE(FKNMap->geometry().topLeft(), FKNGrid->cellsRect().topLeft());
        QCOMPARE(FKNMap->size(), QSize(204, 103));
        QCOMPARE(FEumap->size(), QSize(798, 404));
        // Nothing stays above other windows: the main window comes over the
        // grids when the operator works in it.
        for (QWidget *w : windows_) {
            QVERIFY2(!(w->windowFlags() & Qt::WindowStaysOnTopHint), qPrintable(w->objectName()));
            QVERIFY(w->windowType() != Qt::Tool);
        }
        const auto cells = [] {
            return FKNGrid->StringGrid1->viewport()->mapToGlobal(QPoint(0, 0));
        };

        // Ctrl and the left button drag the map; a smaller move does nothing.
        QTest::mousePress(FKNMap, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
        QTest::mouseMove(FKNMap, QPoint(12, 11));
        QTest::mouseRelease(FKNMap, Qt::LeftButton, Qt::ControlModifier, QPoint(12, 11));
        QVERIFY(!FKNMap->isFloating());
        QCOMPARE(FKNMap->geometry().topLeft(), FKNGrid->cellsRect().topLeft());
        const QPoint at = cells();
        QTest::mousePress(FKNMap, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(50, 30), QPointF(at + QPoint(50, 30)),
                         Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(FKNMap, &move);
        QVERIFY(FKNMap->isFloating());
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(50, 30), QPointF(at + QPoint(50, 30)),
                       Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
        QApplication::sendEvent(FKNMap, &up);
        QVERIFY(FKNMap->isVisible());
        QCOMPARE(FKNMap->pos(), at + QPoint(40, 20));
        QCOMPARE(FKNMap->offsetFromGrid(), QPoint(40, 20));
        // Floating, it is kept above its own grid window only.
        QVERIFY(FKNMap->windowHandle());
        QCOMPARE(FKNMap->windowHandle()->transientParent(), FKNGrid->windowHandle());
        QVERIFY(!(FKNMap->windowFlags() & Qt::WindowStaysOnTopHint));
        // Moved aside, it keeps its place relative to the grid.
        FKNGrid->move(FKNGrid->pos() + QPoint(-10, 5));
        QTRY_COMPARE(FKNMap->pos(), cells() + QPoint(40, 20));
        // A press on the cells only brings it to the front.
        QTest::mousePress(FKNGrid->StringGrid1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(FKNMap->pos(), cells() + QPoint(40, 20));

        // Any other press puts it away; a press on the cells lays it over again.
        QTest::mousePress(FKNMap, Qt::RightButton, Qt::ControlModifier, QPoint(10, 10));
        QVERIFY(!FKNMap->isVisible() && FKNGrid->isVisible());
        QTest::mousePress(FKNGrid->StringGrid1->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(FKNMap->isVisible());
        QVERIFY(!FKNMap->isFloating());
        QCOMPARE(FKNMap->window(), FKNGrid.data());
        QCOMPARE(FKNMap->geometry().topLeft(), FKNGrid->cellsRect().topLeft());

        FKNGrid->close();
        QVERIFY(!FKNGrid->isVisible() && !FKNMap->isVisible());
    }

    // What the operator sees of a grid and its map: the marks in the cells of
    // their squares, through the picture, after the first show and after the
    // window moved; nothing where no square was worked.
    void marksInTheirSquares_data() {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QList<QPoint>>("marked");
        QTest::addColumn<QList<QPoint>>("empty");
        // KN88, KN79, KN41 and JN18, JN45 as in the field windows and Europe.
        QTest::newRow("KN") << "FKNGrid" << QList<QPoint>{{8, 1}, {7, 0}, {4, 8}}
                            << QList<QPoint>{{8, 3}, {7, 2}, {4, 9}, {0, 0}, {5, 5}};
        QTest::newRow("JN") << "FJNGrid" << QList<QPoint>{{1, 1}, {4, 4}}
                            << QList<QPoint>{{1, 3}, {4, 6}, {9, 9}};
        QTest::newRow("Europe") << "FEur"
                                << QList<QPoint>{{28, 21}, {27, 20}, {24, 28}, {11, 21}, {14, 24}}
                                << QList<QPoint>{{28, 23}, {27, 22}, {24, 29}, {11, 23}, {0, 0}};
    }
    void marksInTheirSquares() {
        QFETCH(QString, grid);
        QFETCH(QList<QPoint>, marked);
        QFETCH(QList<QPoint>, empty);
        auto *g = TFGridBase::byName(grid);
        FillLocatorGrid(g, g->field(), {" KN88", " KN79", " KN41", " JN18", " JN45"});
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(g));
        QVERIFY(!g->mapWindow()->picture().isNull()); // seen through the picture
        const auto check = [&](const char *when) {
            const QImage img = g->grab().toImage();
            for (const QPoint &c : marked)
                QVERIFY2(
                    darkPixels(img, cellOf(g, c)) > 3,
                    qPrintable(
                        QStringLiteral("%1: no mark at %2,%3").arg(when).arg(c.x()).arg(c.y())));
            for (const QPoint &c : empty)
                QVERIFY2(
                    darkPixels(img, cellOf(g, c)) == 0,
                    qPrintable(
                        QStringLiteral("%1: a mark at %2,%3").arg(when).arg(c.x()).arg(c.y())));
        };
        check("first show");
        const QPoint before = g->pos();
        g->move(before + QPoint(37, 23));
        QTRY_COMPARE(g->pos(), before + QPoint(37, 23));
        check("after a move");
    }

    // The digits stay legible under the map: dark against the picture.
    void marksStandOutUnderTheMap() {
        FillLocatorGrid(FKNGrid, "KN", {" KN41"});
        FKNGrid->show();
        QVERIFY(QTest::qWaitForWindowExposed(FKNGrid));
        const QImage img = FKNGrid->grab().toImage();
        const QRect cell = cellOf(FKNGrid, {4, 8});
        int darkest = 255;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                darkest = std::min(darkest, qGray(img.pixel(x, y)));
        QVERIFY2(darkest < 100, qPrintable(QString::number(darkest)));
        // ... while the map is still seen through around them.
        QVERIFY(qGray(img.pixel(cellOf(FKNGrid, {7, 8}).center())) < 240);
    }

    // Floating aside, the map shows the cells under it where they lie.
    void floatingMapShowsTheCellsUnderIt() {
        stats::ui::setShippedMapDirs({});
        FillLocatorGrid(FKNGrid, "KN", {" KN56"});
        FKNGrid->show();
        QVERIFY(QTest::qWaitForWindowExposed(FKNGrid));
        const QPoint at = FKNMap->mapToGlobal(QPoint(0, 0));
        QTest::mousePress(FKNMap, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(50, 30), QPointF(at + QPoint(50, 30)),
                         Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(FKNMap, &move);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(50, 30), QPointF(at + QPoint(50, 30)),
                       Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
        QApplication::sendEvent(FKNMap, &up);
        QCOMPARE(FKNMap->offsetFromGrid(), QPoint(40, 20));
        const QImage img = FKNMap->grab().toImage();
        QVERIFY(darkPixels(img, QRect(5 * 20 - 40, 3 * 10 - 20, 20, 10)) > 3);
        QCOMPARE(darkPixels(img, QRect(5 * 20 - 40, 5 * 10 - 20, 20, 10)), 0);
    }

    // A click on a cell selects it, as the operator may type into it, but
    // paints nothing there: a selected cell never looks like a worked one.
    void selectingACellPaintsNoMark_data() {
        QTest::addColumn<QString>("grid");
        QTest::newRow("field") << "FKNGrid";
        QTest::newRow("Europe") << "FEur";
    }
    void selectingACellPaintsNoMark() {
        QFETCH(QString, grid);
        auto *g = TFGridBase::byName(grid);
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(g));
        const QRect cell = cellOf(g, {3, 4});
        const QRect cell2 = cellOf(g, {4, 4});
        const auto shot = [g](const QRect &r) { return g->grab().toImage().copy(r); };
        const QImage before = shot(cell), before2 = shot(cell2);
        g->mapWindow()->hide();
        const QImage bare = shot(cell);
        // The press selects the cell and lays the map over the cells again.
        QTest::mouseClick(g->StringGrid1->viewport(), Qt::LeftButton, {},
                          cell.center() - g->cellsRect().topLeft());
        QVERIFY(g->StringGrid1->selectionModel()->isSelected(g->StringGrid1->model()->index(4, 3)));
        QVERIFY(g->mapWindow()->isVisible());
        QCOMPARE(shot(cell), before);
        // A range dragged over the cells shows nothing either.
        g->StringGrid1->selectionModel()->select(
            QItemSelection(g->StringGrid1->model()->index(4, 3),
                           g->StringGrid1->model()->index(4, 4)),
            QItemSelectionModel::Select);
        QCOMPARE(shot(cell2), before2);
        g->mapWindow()->hide();
        QCOMPARE(shot(cell), bare);
    }

    void unreadablePictureIsReportedOnce() {
        QVERIFY(QDir().mkpath(dir() + "/Map"));
        QString error;
        QVERIFY(platform::writeLines(dir() + "/Map/KO.map", {"not a bitmap"}, &error));
        FKOGrid->show();
        QVERIFY(FKOMap->picture().isNull());
        for (int i = 0; i < 3; ++i) {
            FKOMap->repaint();
            FKOMap->grab();
        }
        QTRY_COMPARE(Boxes::shown().size(), 1);
        QVERIFY(Boxes::shown()[0].text.contains("KO.map"));
        QTest::qWait(5);
        QCOMPARE(Boxes::shown().size(), 1);
        // Replaced on disk, it shows at the next paint.
        QFile::remove(dir() + "/Map/KO.map");
        QVERIFY(QFile::copy(kShippedMaps + "/KO.map", dir() + "/Map/KO.map"));
        QCOMPARE(FKOMap->picture().size(), QSize(200, 100));
    }

    // The chosen-field map follows the field text; a text that is no field
    // names no file.
    void chosenFieldPicture() {
        QVERIFY(FMap->picturePath().isEmpty());
        FStat->Edit1->setText("JO");
        QCOMPARE(FMap->picturePath(), kShippedMaps + "/JO.map");
        FStat->BtnEu->click();
        QVERIFY(FMap->picturePath().isEmpty());
        QCOMPARE(FEumap->picturePath(), kShippedMaps + "/WWLEU.map");
        FGrid->FormPaint();
        QCOMPARE(FGrid->windowTitle(),
                 QStringLiteral("Зв'язки з локатором IM-P, JM-P, KM-P, LM-P 144МГц"));
    }

    // Shown from the dialog, a grid and its map leave the keyboard in the
    // entry row: the dialog gives it back, and neither window asks for it.
    void showingAGridLeavesTheFocusAlone() {
        QLineEdit entry;
        stats::ui::setGridContext({[this] { return dir(); }, [this] { return band_; },
                                   [this] { return dir() + "/Data/loc144.qth"; },
                                   [&entry] {
                                       entry.activateWindow();
                                       entry.setFocus();
                                   }});
        writeList({" KN56"});
        entry.show();
        entry.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&entry));
        for (auto *view : {FStat->BtnEu, FStat->BtnNext}) {
            FStat->show();
            FStat->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(FStat));
            choose(view, view == FStat->BtnNext ? QStringLiteral("KN") : QString());
            FStat->Button1->click();
            QTRY_COMPARE(QApplication::focusWidget(), &entry);
        }
        QVERIFY(FEur->isVisible() && FKNGrid->isVisible());
        for (QWidget *w : windows_)
            if (w != FStat)
                QVERIFY2(w->testAttribute(Qt::WA_ShowWithoutActivating),
                         qPrintable(w->objectName()));
    }

    // Opened together, the grid windows overlap nowhere, so no title bar is
    // hidden under another window.
    void gridWindowsOpenApart() {
        const QList<TFGridBase *> grids{FJOGrid, FKOGrid, FLOGrid, FJNGrid, FKNGrid, FLNGrid};
        for (TFGridBase *g : grids) {
            g->show();
            QVERIFY(QTest::qWaitForWindowExposed(g));
        }
        const QRect screen = FKNGrid->screen()->availableGeometry();
        for (TFGridBase *g : grids) {
            QVERIFY2(screen.contains(g->frameGeometry()), qPrintable(g->objectName()));
            for (TFGridBase *other : grids)
                QVERIFY2(g == other || !g->frameGeometry().intersects(other->frameGeometry()),
                         qPrintable(g->objectName() + " overlaps " + other->objectName()));
        }
        // The window of the upper row nearest its given place keeps it.
        QCOMPARE(FJOGrid->pos(), FJOGrid->designPos());
    }

    // The dialog shows every text whole: each label and button is as wide
    // as its text, the note stands beside the narrow field box, and the
    // Europe text fits the wide one.
    void dialogTextsAreWhole() {
        FStat->show();
        QVERIFY(QTest::qWaitForWindowExposed(FStat));
        const QRect inside = FStat->rect();
        for (QWidget *w : FStat->findChildren<QWidget *>()) {
            if (!qobject_cast<QLabel *>(w) && !qobject_cast<QAbstractButton *>(w) &&
                !qobject_cast<QGroupBox *>(w))
                continue;
            QVERIFY2(w->sizeHint().width() <= w->width(),
                     qPrintable(w->objectName() + " cuts its text"));
            const QRect r(w->mapTo(FStat, QPoint(0, 0)), w->size());
            QVERIFY2(inside.contains(r), qPrintable(w->objectName() + " leaves the dialog"));
        }
        // Wide, the box covers the note whole; narrow, the note stands beside it.
        QVERIFY(!FStat->Label2->isVisible());
        FStat->BtnSingle->click();
        QVERIFY(FStat->Label2->isVisible());
        QVERIFY(!FStat->Edit1->geometry().intersects(FStat->Label2->geometry()));
        FStat->BtnEu->click();
        QVERIFY(!FStat->Label2->isVisible());
        QVERIFY(FStat->Edit1->fontMetrics().horizontalAdvance(FStat->Edit1->text()) + 8 <=
                FStat->Edit1->width());
    }
};

QTEST_MAIN(TestStatWindows)
#include "test_statwindows.moc"
