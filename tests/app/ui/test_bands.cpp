// The band switch: for each band, the log view, the band's figures, the
// cleared entry marks, and the worked-square windows (captions and cells)
// filled from the band's list as the save path writes it; the refresh after
// a post; the reports of a missing Europe map.

#include "app/mainunit.h"
#include "app/ui/tfmain.h"
#include "common/bands.h"
#include "common/qso.h"
#include "common/qsofields.h"
#include "common/qtext.h"
#include "logging/squares.h"
#include "platform/database.h"
#include "platform/dataset.h"
#include "platform/settings.h"
#include "platform/textfile.h"
#include "platform/ui/messages.h"
#include "stats/ui/gridcontext.h"
#include "stats/ui/statwindows.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

namespace {

using quill::QsoRecord;
using quill::QsoRecords;
using Boxes = platform::MessageBoxes;

QsoRecord qso(const char *band, const char *nr, const char *call, const char *qra, const char *qrb,
              const char *pts, const char *notes = "") {
    return {"06.07.26", QStringLiteral("14:%1").arg(nr + 1),
            band,       "CW",
            call,       "599",
            nr,         "599",
            "001",      qra,
            qrb,        pts,
            notes};
}

// The log on four bands; 2.3, 5.6 and 10 GHz have no QSOs. Serials are
// stored out of order, so the band view's order shows: the order logged,
// not the serials'.
const QsoRecords kLog{
    qso("50", "002", "SM5AAA", "JO99BB", "900", "900"),
    qso("144", "002", "UT7QQ/P", "KO50CD", "411", "411", "KO50"),
    qso("50", "001", "UA3XYZ", "KO85AA", "900", "900"),
    qso("144", "001", "UR5ABC", "KN39AB", "102", "102", "KN39"),
    qso("432", "001", "SP9XYZ", "JO90AA", "300", "1200", "JO90"),
    qso("144", "003", "UR5ABC", "KN39AB", "102", "0", "DUPE"),
    qso("432", "002", "OK1KHL", "JN79FX", "350", "1400", "JN79"),
    qso("1296", "001", "UR5ABC", "KN39AB", "102", "1020", "KN39"),
};

// Every cell of a grid that holds a text, as "column,row=text".
QStringList cellsOf(const TStringGrid *g) {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 0; c < g->colCount(); ++c)
            if (!g->cell(c, r).isEmpty())
                out << QStringLiteral("%1,%2=%3").arg(c).arg(r).arg(g->cell(c, r));
    out.sort();
    return out;
}

// The reports about maps among the boxes shown (the entry row has its own).
QStringList mapReports() {
    QStringList out;
    for (const auto &b : Boxes::shown())
        if (b.text.contains(QStringLiteral("Мапу")))
            out << b.text;
    return out;
}

int bandOf(const char *value) {
    return quill::bandIndexByValue(value);
}

} // namespace

class TestBands : public QObject {
    Q_OBJECT

    QTemporaryDir *tmp_ = nullptr;
    std::unique_ptr<TFMain> w_;
    QList<QWidget *> statWindows_;

    QString dir() const { return tmp_->path() + QStringLiteral("/contest"); }

    void addLog(const QsoRecords &log) {
        QDir().mkpath(dir());
        auto db = platform::Database::openDataLink(dir() + QStringLiteral("/contest.udl"));
        platform::Statement st(*db, "INSERT INTO CONTEST VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
        for (const QsoRecord &q : log) {
            const QStringList v{q.date, q.time, q.band, q.mode, q.call, q.rsts, q.nrS,
                                q.rstr, q.nrR,  q.qra,  q.qrb,  q.pts,  q.notes};
            for (int i = 0; i < v.size(); ++i)
                st.bind(i + 1, v[i]);
            st.step();
            st.reset();
        }
    }

    // The band's worked-square list as the save path writes it after posts.
    void writeLists(const QsoRecords &log) {
        QDir().mkpath(dir() + QStringLiteral("/Data"));
        for (int b = 0; b < int(quill::kBands.size()); ++b) {
            QsoRecords band;
            for (const QsoRecord &q : log)
                if (q.band == quill::qs(quill::kBands[b].value))
                    band << q;
            if (band.isEmpty())
                continue;
            writeList(b, logging::workedSquaresList({}, band));
        }
    }
    void writeList(int band, const QStringList &rows) {
        QString error;
        QVERIFY2(platform::writeLines(logging::squareListPath(dir(), band), rows, &error),
                 qPrintable(error));
    }

    void start() {
        app::MainUnitInit(dir(), std::make_unique<platform::SettingsRegistry>(
                                     tmp_->path() + QStringLiteral("/settings.conf")));
        w_ = std::make_unique<TFMain>();
        statWindows_ = CreateStatWindows();
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        Boxes::clearShown();
    }

    // Switches to `band`, through another band when it is the checked one.
    void switchTo(int band) {
        if (w_->bandSelectors[band]->isChecked())
            w_->bandSelectors[band == 0 ? 1 : 0]->click();
        w_->bandSelectors[band]->click();
    }

private slots:
    void initTestCase() {
        TFMain::splashMs = 0;
        Boxes::setTestMode(true);
        // The maps shipped with the program, unless a test takes them away.
        stats::ui::setShippedMapDirs({QDir::cleanPath(QUILL_TEST_DATA "/../../data/Map")});
    }
    void init() {
        tmp_ = new QTemporaryDir;
        QVERIFY(tmp_->isValid());
        Boxes::clearShown();
        stats::ui::setShippedMapDirs({QDir::cleanPath(QUILL_TEST_DATA "/../../data/Map")});
    }
    void cleanup() {
        for (QWidget *x : statWindows_)
            delete x;
        statWindows_.clear();
        w_.reset();
        app::MainUnitExit();
        delete tmp_;
        tmp_ = nullptr;
    }

    void switchFollowsTheBand_data() {
        QTest::addColumn<int>("band");
        QTest::addColumn<QStringList>("serials");  // NR_S down the band view, as logged
        QTest::addColumn<QStringList>("figures");  // valid QSOs, next, dupes, squares, points, best
        QTest::addColumn<QStringList>("bestDx");   // call, locator, km
        QTest::addColumn<QStringList>("chosenKN"); // FGrid showing KN
        QTest::addColumn<QStringList>("jo");       // FJOGrid
        QTest::addColumn<QStringList>("europe");
        QTest::newRow("50 MHz") << bandOf("50") << QStringList{"002", "001"}
                                << QStringList{"2", "003", "0", "2", "1800", "900 км"}
                                << QStringList{"UA3XYZ", "KO85AA", "900"} << QStringList{}
                                << QStringList{"9,0=99"} << QStringList{"19,10=99", "28,14=85"};
        QTest::newRow("144 MHz") << bandOf("144") << QStringList{"002", "001", "003"}
                                 << QStringList{"2", "004", "1", "2", "513", "411 км"}
                                 << QStringList{"UT7QQ/P", "KO50CD", "411"} << QStringList{"3,0=39"}
                                 << QStringList{} << QStringList{"23,20=39", "25,19=50"};
        QTest::newRow("432 MHz") << bandOf("432") << QStringList{"001", "002"}
                                 << QStringList{"2", "003", "0", "2", "2600", "350 км"}
                                 << QStringList{"OK1KHL", "JN79FX", "350"} << QStringList{}
                                 << QStringList{"9,9=90"} << QStringList{"17,20=79", "19,19=90"};
        QTest::newRow("1.3 GHz") << bandOf("1296") << QStringList{"001"}
                                 << QStringList{"1", "002", "0", "1", "1020", "102 км"}
                                 << QStringList{"UR5ABC", "KN39AB", "102"} << QStringList{"3,0=39"}
                                 << QStringList{} << QStringList{"23,20=39"};
        for (const char *v : {"2300", "5650", "10000"})
            QTest::newRow(v) << bandOf(v) << QStringList{}
                             << QStringList{"0", "001", "0", "0", "0", "0 км"}
                             << QStringList{"CALL", "WWL", "0"} << QStringList{} << QStringList{}
                             << QStringList{};
    }
    void switchFollowsTheBand() {
        QFETCH(int, band);
        QFETCH(QStringList, serials);
        QFETCH(QStringList, figures);
        QFETCH(QStringList, bestDx);
        QFETCH(QStringList, chosenKN);
        QFETCH(QStringList, jo);
        QFETCH(QStringList, europe);
        addLog(kLog);
        writeLists(kLog);
        start();
        const QString value = quill::qs(quill::kBands[band].value);
        const QString label =
            QStringList{"50MHz", "144MHz", "432MHz", "1.3GHz", "2.3GHz", "5.6GHz", "10GHz"}[band];

        FStat->Edit1->setText("KN");
        FJOGrid->show();
        FEur->show();
        // Hidden windows: the chosen-field window is refilled all the same,
        // a hidden fixed window keeps what it held.
        FJNGrid->setWindowTitle("JN as it was");
        FJNGrid->StringGrid1->setCell(4, 4, "xx");
        FGrid->StringGrid1->setCell(0, 0, "old");
        FJOGrid->StringGrid1->setCell(0, 0, "old");
        // A QSO in progress, marked as a dupe.
        w_->Edit3->setText("UR5ABC");
        TFMain::setFontColor(w_->Edit3, clRed);
        TFMain::setFontColor(w_->Edit5, clRed);
        w_->Edit5->setText("dupe");
        w_->Edit6->setText("K");
        w_->Edit9->setText("9");
        w_->Panel5->setText("87°");
        w_->Panel6->setText("1234.56");
        w_->Panel7->setText("50.1");
        w_->Panel8->setText("30.2");
        w_->Panel11->setText("earlier QSO");

        switchTo(band);

        QVERIFY(w_->bandSelectors[band]->isChecked());
        QCOMPARE(w_->StatusBar1->panel(2), value);
        // Band view: the band's QSOs as logged, the cursor on the last.
        const auto *t = w_->ADOTable1;
        QVERIFY(t->filtered());
        QCOMPARE(t->filterText(), QStringLiteral("BAND = '%1'").arg(value));
        QCOMPARE(t->indexFieldNames(), QString());
        QStringList shown;
        for (int r = 0; r < t->viewRowCount(); ++r)
            shown << t->viewText(r, quill::NrS);
        QCOMPARE(shown, serials);
        QCOMPARE(t->recNo(), t->viewRowCount() - 1);
        // Figures.
        QCOMPARE((QStringList{w_->StatusBar1->panel(5), w_->Edit17->text(), w_->PanelDUP->text(),
                              w_->Panel10->text(), w_->Panel9->text(), w_->StatusBar1->panel(4)}),
                 figures);
        QCOMPARE((QStringList{w_->Panel17->text(), w_->Panel18->text(), w_->Panel19->text()}),
                 bestDx);
        // The marks are cleared; what was typed stays.
        QCOMPARE(TFMain::fontColor(w_->Edit3), clNavy);
        QCOMPARE(TFMain::fontColor(w_->Edit5), clNavy);
        QCOMPARE(w_->Edit5->text(), QString());
        QCOMPARE(w_->Edit3->text(), QStringLiteral("UR5ABC"));
        QCOMPARE(w_->Edit6->text() + w_->Edit9->text(), QStringLiteral("K9"));
        QCOMPARE(w_->Panel5->text(), QStringLiteral("0°"));
        QCOMPARE(w_->Panel6->text(), QStringLiteral("1"));
        QVERIFY(w_->Panel7->text().isEmpty() && w_->Panel8->text().isEmpty());
        QVERIFY(w_->Panel11->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), w_->Edit3);
        // Grid windows.
        QCOMPARE(FGrid->windowTitle(), "Зв'язки з локатором KN " + label);
        QCOMPARE(FJOGrid->windowTitle(), "Зв'язки з локатором JO " + label);
        QCOMPARE(FEur->windowTitle(), " Зв'язки з локаторами IM-P, JM-P, KM-P, LM-P " + label);
        QCOMPARE(cellsOf(FGrid->StringGrid1), chosenKN);
        QCOMPARE(cellsOf(FJOGrid->StringGrid1), jo);
        QCOMPARE(cellsOf(FEur->StringGrid1), europe);
        QCOMPARE(FJNGrid->windowTitle(), QStringLiteral("JN as it was"));
        QCOMPARE(cellsOf(FJNGrid->StringGrid1), QStringList{"4,4=xx"});
        // The windows' own paint gives the band value in MHz.
        FJOGrid->FormPaint();
        FEur->FormPaint();
        QCOMPARE(FJOGrid->windowTitle(), "Зв'язки з локатором JO " + value + "МГц");
        QCOMPARE(FEur->windowTitle(),
                 " Зв'язки з локаторами IM-P, JM-P, KM-P, LM-P " + value + "MHz");
        QTest::qWait(1);
        QCOMPARE(mapReports(), QStringList{});
    }

    void allBandsViewKeepsTheBandsFigures() {
        addLog(kLog);
        start();
        w_->SpFlt->setChecked(false);
        w_->RadioButton1->click();
        const auto *t = w_->ADOTable1;
        QVERIFY(!t->filtered());
        QCOMPARE(t->indexFieldNames(), QString()); // logged order
        QCOMPARE(t->viewRowCount(), kLog.size());
        QCOMPARE(t->recNo(), t->viewRowCount() - 1);
        QCOMPARE(w_->StatusBar1->panel(5), QStringLiteral("2"));
        QCOMPARE(w_->Panel9->text(), QStringLiteral("1800"));
        QCOMPARE(w_->Edit17->text(), QStringLiteral("003"));
        w_->RadioButton3->click();
        QCOMPARE(t->indexFieldNames(), QString());
        QCOMPARE(t->viewRowCount(), kLog.size());
        QCOMPARE(w_->StatusBar1->panel(5), QStringLiteral("2"));
        QCOMPARE(w_->StatusBar1->panel(2), QStringLiteral("432"));
        // Back to the band view.
        w_->SpFlt->setChecked(true);
        w_->RadioButton4->click();
        QVERIFY(t->filtered());
        QCOMPARE(t->viewRowCount(), 1);
        QCOMPARE(t->indexFieldNames(), QString());
    }

    // A damaged or foreign row is skipped; the rows after it still fill,
    // and the refresh goes on to the next windows.
    void badRowsAreSkipped() {
        addLog(kLog);
        start();
        writeList(bandOf("432"), {" KNX9 damaged", " kn28 lower case", " K", "", " HN00 west",
                                  " KN5\xd0\x87 not a digit", " KN28  1  UR1A"});
        FStat->Edit1->setText("KN");
        FKNGrid->show();
        FEur->show();
        w_->RadioButton3->click();
        QCOMPARE(cellsOf(FKNGrid->StringGrid1), QStringList{"2,1=28"});
        QCOMPARE(cellsOf(FGrid->StringGrid1), QStringList{"2,1=28"});
        QCOMPARE(cellsOf(FEur->StringGrid1), QStringList{"22,21=28"});
        QCOMPARE(FKNGrid->RichEdit1.size(), 7);
    }

    // After a post the windows on screen follow the list; hidden ones and
    // every caption stay as they were.
    void refreshAfterAPost() {
        addLog(kLog);
        writeLists(kLog);
        start();
        FStat->Edit1->setText("KN");
        w_->RadioButton3->click(); // 432 MHz
        FKNGrid->show();
        FEur->show();
        const QStringList captions{FGrid->windowTitle(), FKNGrid->windowTitle(),
                                   FEur->windowTitle()};
        QVERIFY(cellsOf(FKNGrid->StringGrid1).isEmpty());

        writeList(bandOf("432"), {" JO90", " KN56"});
        w_->refreshGridWindows();
        QCOMPARE(cellsOf(FKNGrid->StringGrid1), QStringList{"5,3=56"});
        QCOMPARE(cellsOf(FEur->StringGrid1), (QStringList{"19,19=90", "25,23=56"}));
        QVERIFY(cellsOf(FGrid->StringGrid1).isEmpty()); // hidden: not refilled
        QCOMPARE((QStringList{FGrid->windowTitle(), FKNGrid->windowTitle(), FEur->windowTitle()}),
                 captions);

        // The list gone: the open windows are blank, and nothing is said.
        QFile::remove(logging::squareListPath(dir(), bandOf("432")));
        w_->refreshGridWindows();
        QVERIFY(cellsOf(FKNGrid->StringGrid1).isEmpty());
        QVERIFY(cellsOf(FEur->StringGrid1).isEmpty());
        QTest::qWait(1);
        QCOMPARE(mapReports(), QStringList{});
    }

    // The missing Europe map is reported after the handler that refreshed
    // the window has returned, once however many refreshes came before.
    void missingEuropeMapReportedAfterwards() {
        stats::ui::setShippedMapDirs({});
        addLog(kLog);
        writeLists(kLog);
        start();
        // Closed: nothing is said.
        w_->RadioButton3->click();
        w_->refreshGridWindows();
        QTest::qWait(1);
        QCOMPARE(mapReports(), QStringList{});

        FEur->show();
        w_->RadioButton1->click();
        w_->refreshGridWindows();
        QCOMPARE(mapReports(), QStringList{});
        QCOMPARE(cellsOf(FEur->StringGrid1), (QStringList{"19,10=99", "28,14=85"}));
        QTRY_COMPARE(mapReports(), QStringList{" Мапу локаторів Європи не знайдено."});
        for (const auto &b : Boxes::shown())
            QVERIFY(!b.text.contains(QStringLiteral("Мапу")) || !b.modal);
        // A map in the contest folder is enough.
        QVERIFY(QDir().mkpath(dir() + "/Map"));
        QVERIFY(QFile::copy(QUILL_TEST_DATA "/../../data/Map/WWLEU.map", dir() + "/Map/WWLEU.map"));
        w_->refreshGridWindows();
        QTest::qWait(1);
        QCOMPARE(mapReports().size(), 1);
    }
};

QTEST_MAIN(TestBands)
#include "test_bands.moc"
