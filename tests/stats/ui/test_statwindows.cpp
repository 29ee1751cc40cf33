// The band-locator dialog and the grid and map windows: the views and the
// press, the missing-map reports, the map laid over its grid (placing,
// following, hiding, dragging), what the map draws, and its pictures.

#include "platform/textfile.h"
#include "platform/ui/messages.h"
#include "stats/ui/gridcontext.h"
#include "stats/ui/statwindows.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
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
        for (QWidget *w : windows_)
            delete w;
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
        QCOMPARE(FStat->Edit1->width(), 125);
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

    void mapLiesOverItsGridAndFollowsIt() {
        FKNGrid->show();
        QVERIFY(QTest::qWaitForWindowExposed(FKNGrid));
        QVERIFY(FKNMap->isVisible());
        const auto cells = [] {
            return FKNGrid->StringGrid1->viewport()->mapToGlobal(QPoint(0, 0));
        };
        QCOMPARE(FKNMap->pos(), cells());
        QVERIFY(FKNMap->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(FEumap->windowFlags() & Qt::WindowStaysOnTopHint));

        FKNGrid->move(FKNGrid->pos() + QPoint(30, 17));
        QTRY_COMPARE(FKNMap->pos(), cells());

        // Ctrl and the left button drag the map; a smaller move does nothing.
        const QPoint at = FKNMap->pos();
        QTest::mousePress(FKNMap, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
        QTest::mouseMove(FKNMap, QPoint(12, 11));
        QTest::mouseRelease(FKNMap, Qt::LeftButton, Qt::ControlModifier, QPoint(12, 11));
        QCOMPARE(FKNMap->pos(), at);
        QTest::mousePress(FKNMap, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(50, 30), FKNMap->mapToGlobal(QPointF(50, 30)),
                         Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(FKNMap, &move);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(50, 30),
                       FKNMap->mapToGlobal(QPointF(50, 30)), Qt::LeftButton, Qt::NoButton,
                       Qt::ControlModifier);
        QApplication::sendEvent(FKNMap, &up);
        QCOMPARE(FKNMap->pos(), at + QPoint(40, 20));
        QCOMPARE(FKNMap->offsetFromGrid(), QPoint(40, 20));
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
        QCOMPARE(FKNMap->pos(), cells());

        FKNGrid->close();
        QVERIFY(!FKNGrid->isVisible() && !FKNMap->isVisible());
    }

    // The map shows the cells beneath it through the picture.
    void mapShowsTheMarksThroughThePicture() {
        stats::ui::setShippedMapDirs({});
        FKNGrid->show();
        QVERIFY(QTest::qWaitForWindowExposed(FKNMap));
        const QRect cell56(5 * 20, 3 * 10, 20, 10);
        const auto darkPixels = [](const QImage &img, QRect r) {
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    n += qGray(img.pixel(x, y)) < 150;
            return n;
        };
        QCOMPARE(darkPixels(FKNMap->grab().toImage(), cell56), 0);
        FillLocatorGrid(FKNGrid, "KN", {" KN56"});
        QVERIFY(darkPixels(FKNMap->grab().toImage(), cell56) > 3);

        // With its picture: the Black Sea is white water, the land is not.
        stats::ui::setShippedMapDirs({kShippedMaps});
        const QImage img = FKNMap->grab().toImage();
        const QPoint sea((34 - 20) * 10, (50 - 43.5) * 10);
        const QPoint land((25 - 20) * 10, (50 - 46.5) * 10);
        QVERIFY(qGray(img.pixel(sea)) > qGray(img.pixel(land)) + 10);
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

    void showingAGridLeavesTheFocusAlone() {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("the offscreen platform activates every window it shows; run on xcb");
        QLineEdit entry;
        entry.show();
        entry.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&entry));
        FKNGrid->show();
        FEur->show();
        QVERIFY(QTest::qWaitForWindowExposed(FEur));
        QCOMPARE(QApplication::activeWindow(), &entry);
        QCOMPARE(QApplication::focusWidget(), &entry);
    }
};

QTEST_MAIN(TestStatWindows)
#include "test_statwindows.moc"
