// The save path through the real main window: a small contest replayed on
// 144 and 432 MHz (a dupe, a twelve-character call, a grid edit) with the
// stored fields, the figures, the cleared row and every derived file checked
// after each step; the entry refusals; failures after the commit; the run-mode
// reply; the snapshot reload.

#include "app/mainsettings.h"
#include "app/mainunit.h"
#include "app/ui/tfmain.h"
#include "common/bands.h"
#include "common/qtext.h"
#include "logcore/bandlog.h"
#include "logcore/logchanges.h"
#include "logcore/owed.h"
#include "logcore/session.h"
#include "logging/golden.h"
#include "logging/reg1test.h"
#include "logging/snapshot.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/dataset.h"
#include "platform/settings.h"
#include "platform/textfile.h"
#include "platform/ui/formtimer.h"
#include "platform/ui/messages.h"
#include "setup/logfileset.h"
#include "setup/stationmodel.h"
#include "setup/ui/setupwindows.h"
#include "setup/ui/tfinfo.h"
#include "setup/ui/tfnew.h"

#include "stationsettings.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using platform::MessageBoxes;

namespace {

const QString kGolden = QStringLiteral(QUILL_TEST_DATA "/app/save");
const setup::OwnStation kOwn{QStringLiteral("UT5ZZ"), QStringLiteral("UT5ZZ"),
                             QStringLiteral("KN29AA")};

// One QSO as the operator leaves the entry row before saving.
struct Entry {
    QString call, serial, locator; // locator: one box per character, "_" an empty box
    bool dupe = false;             // the call was worked on the band before
    bool newSquare = false;        // the square is new on the band
};

std::array<QLineEdit *, 6> stationBoxes(const TFMain &w) {
    return {w.Edit6, w.Edit7, w.Edit8, w.Edit9, w.Edit10, w.Edit11};
}

// Fills the row box by box as typing leaves it: every box's change handler
// runs, the call change and the new-square notice included. Nothing marks
// the dupe or the new square by hand: the save judges them from the log.
void type(TFMain &w, const Entry &e) {
    w.Edit3->setText(e.call);
    const auto boxes = stationBoxes(w);
    for (int i = 0; i < 6; ++i) {
        const QString c = e.locator.mid(i, 1);
        boxes[std::size_t(i)]->setText(c == QLatin1String("_") ? QString() : c);
    }
    w.Edit5->setText(e.serial);
}

QStringList row(const TFMain &w) {
    QStringList r{w.Edit3->text(), w.Edit5->text()};
    for (QLineEdit *b : stationBoxes(w))
        r << b->text();
    for (QLabel *p : {w.Panel5, w.Panel6, w.Panel7, w.Panel8, w.Panel11, w.Panel14})
        r << p->text();
    return r;
}

QList<QStringList> stored(TFMain &w) {
    platform::Statement st(*w.database(), "SELECT * FROM CONTEST ORDER BY rowid");
    QList<QStringList> out;
    while (st.step()) {
        QStringList r;
        for (int c = 0; c < 13; ++c)
            r << st.text(c);
        out << r;
    }
    return out;
}

// Panel9, Panel10, status panels 4 and 5, PanelDUP, BestDx, Edit17.
QStringList figures(const TFMain &w) {
    return {w.Panel9->text(),       w.Panel10->text(),  w.StatusBar1->panel(4),
            w.StatusBar1->panel(5), w.PanelDUP->text(), w.Panel17->text(),
            w.Panel18->text(),      w.Panel19->text(),  w.Edit17->text()};
}

QList<MessageBoxes::Shown> notices() {
    QList<MessageBoxes::Shown> out;
    for (const auto &s : MessageBoxes::shown())
        if (!s.modal)
            out << s;
    return out;
}

QList<MessageBoxes::Shown> refusals() {
    QList<MessageBoxes::Shown> out;
    for (const auto &s : MessageBoxes::shown())
        if (s.caption == QStringLiteral("Недостатні дані"))
            out << s;
    return out;
}

QByteArray bytesOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSave : public QObject {
    Q_OBJECT

    QTemporaryDir *tmp_ = nullptr;
    platform::FakeClock clock_;
    QString dir() const { return tmp_->path() + QStringLiteral("/contest"); }
    QString path(const QString &rel) const { return dir() + QLatin1Char('/') + rel; }

    // A contest folder as an earlier start left it (own station UT5ZZ in
    // KN29AA, the file set made on 31.12.2024, a 144 MHz square list of an
    // earlier contest), then the main window, shown and active.
    std::unique_ptr<TFMain> start() {
        QDir().mkpath(dir());
        {
            platform::SettingsRegistry reg(tmp_->path() + QStringLiteral("/settings.conf"));
            app::MainSettings s = apptest::ownStationSettings(kOwn.callText, kOwn.locator);
            s.gmtOffset = 0;
            app::writeFirstRunSettings(reg, s);
        }
        QString error;
        const QDate made(2024, 12, 31);
        const auto mode = setup::FileSetMode::CreateIfMissing;
        [&] {
            QVERIFY2(setup::makeSumLog(dir(), kOwn, mode, &error, {}), qPrintable(error));
            QVERIFY2(setup::makeBandFiles(dir(), kOwn, mode, &error, {}), qPrintable(error));
            QVERIFY2(setup::makeEdiFiles(dir(), kOwn, {}, made, mode, &error, {}),
                     qPrintable(error));
            QVERIFY(QFile::copy(QStringLiteral(QUILL_TEST_DATA "/logging/loc144-before.qth"),
                                path("Data/loc144.qth")));
        }();
        app::MainUnitInit(dir(), std::make_unique<platform::SettingsRegistry>(
                                     tmp_->path() + QStringLiteral("/settings.conf")));
        auto w = std::make_unique<TFMain>();
        w->setClock(&clock_);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("main window not active: focus checks may fail");
        MessageBoxes::clearShown();
        return w;
    }

    void at(const QString &hhmm) {
        clock_.set(QDateTime(QDate(2025, 1, 1), QTime::fromString(hhmm, QStringLiteral("hh:mm"))));
    }

    // The band switch as the operator makes it: the view, the band panel and
    // the next serial follow the selector.
    void switchBand(TFMain &w, int band, const QString &nextSerial) {
        w.bandSelectors[std::size_t(band)]->click();
        const QString value = quill::qs(quill::kBands[std::size_t(band)].value);
        QCOMPARE(w.StatusBar1->panel(2), value);
        QCOMPARE(w.ADOTable1->filterText(), QStringLiteral("BAND = '%1'").arg(value));
        QCOMPARE(w.Edit17->text(), nextSerial);
    }

    void switchMode(TFMain &w, int mode) {
        w.modeSelectors[std::size_t(mode)]->click();
        const auto &m = quill::kModes[std::size_t(mode)];
        w.StatusBar1->setPanel(3, quill::qs(m.name));
        w.Edit4->setText(quill::qs(m.report));
    }

    // Two 144 MHz QSOs saved at 00:03, UR5ABC in KN39AB and UT7QQ in
    // KN88AB, and the grid following the table again.
    void saveTwoQsos(TFMain &w) {
        at(QStringLiteral("00:03"));
        type(w, {"UR5ABC", "5", "KN39AB"});
        w.BtnSaveClick();
        type(w, {"UT7QQ", "6", "KN88AB"});
        w.BtnSaveClick();
        QTRY_COMPARE(w.Timer3->interval(), 0);
    }

    void compareGolden(const QString &checkpoint, const QStringList &files) {
        for (const QString &rel : files) {
            const QString diff = golden::compareFiles(
                path(rel), kGolden + QLatin1Char('/') + checkpoint + QLatin1Char('/') + rel);
            QVERIFY2(diff.isEmpty(), qPrintable(rel + QStringLiteral(": ") + diff));
        }
    }

private slots:
    void initTestCase() {
        TFMain::splashMs = 0;
        MessageBoxes::setTestMode(true);
    }
    void init() {
        tmp_ = new QTemporaryDir;
        QVERIFY(tmp_->isValid());
        MessageBoxes::clearShown();
    }
    void cleanup() {
        app::MainUnitExit();
        delete tmp_;
        tmp_ = nullptr;
    }

    void replayContest() {
        auto w = start();
        if (QTest::currentTestFailed())
            return;
        struct Step {
            const char *what;
            int band;           // -1: stay
            int mode;           // -1: stay
            QString time;       // of the save
            QString sendSerial; // typed over Edit17 before the save; empty: as it stands
            Entry entry;
            QStringList record;
            QStringList figures;
        };
        const QList<Step> steps{
            {"first QSO, new square",
             -1,
             -1,
             "00:03",
             "",
             {"UR5ABC", "5", "KN39AB", false, true},
             {"01.01.25", "00:03", "144", "CW", "UR5ABC", "599", "001", "599", "005", "KN39AB",
              "146", "146", "KN39"},
             {"146", "1", "146 км", "1", "0", "UR5ABC", "KN39AB", "146", "002"}},
            {"twelve-character call, four-digit serial",
             -1,
             1,
             "00:10",
             "",
             {"OH0/UR4LWW/P", "1234", "KO50CD", false, true},
             {"01.01.25", "00:10", "144", "SSB", "OH0/UR4LWW/P", "59", "002", "59", "1234",
              "KO50CD", "461", "461", "KO50"},
             {"607", "2", "461 км", "2", "0", "OH0/UR4LWW/P", "KO50CD", "461", "003"}},
            {"dupe with a new subsquare",
             -1,
             0,
             "00:15",
             "",
             {"UR5ABC", "7", "KN39AC", true, false},
             {"01.01.25", "00:15", "144", "CW", "UR5ABC", "599", "003", "599", "007", "KN39AC",
              "146", "0", "DUPE"},
             {"607", "2", "461 км", "2", "1", "OH0/UR4LWW/P", "KO50CD", "461", "004"}},
            {"432 MHz scores x4",
             2,
             -1,
             "00:20",
             "",
             {"SP9XYZ", "2", "JO90AA", false, true},
             {"01.01.25", "00:20", "432", "CW", "SP9XYZ", "599", "001", "599", "002", "JO90AA",
              "447", "1788", "JO90"},
             {"1788", "1", "447 км", "1", "0", "SP9XYZ", "JO90AA", "447", "002"}},
            {"square worked, serial typed by the operator",
             -1,
             -1,
             "00:25",
             "050",
             {"OK1ABC", "12", "JO90BB", false, false},
             {"01.01.25", "00:25", "432", "CW", "OK1ABC", "599", "050", "599", "012", "JO90BB",
              "442", "1768", ""},
             {"3556", "1", "447 км", "2", "0", "SP9XYZ", "JO90AA", "447", "051"}},
        };

        int n = 0;
        for (const Step &s : steps) {
            const QByteArray what(s.what);
            if (s.band >= 0)
                switchBand(*w, s.band, QStringLiteral("001"));
            if (s.mode >= 0)
                switchMode(*w, s.mode);
            if (!s.sendSerial.isEmpty())
                w->Edit17->setText(s.sendSerial);
            at(s.time);
            type(*w, s.entry);
            // The entry row's own check told the operator of the new square.
            QCOMPARE(!w->Panel14->text().isEmpty(), s.entry.newSquare);
            MessageBoxes::clearShown();
            w->BtnSave->click();
            ++n;

            const auto records = stored(*w);
            QVERIFY2(records.size() == n, what.constData());
            QCOMPARE(records.last(), s.record);
            QCOMPARE(figures(*w), s.figures);
            QCOMPARE(w->StatusBar1->panel(1), s.time);
            QCOMPARE(row(*w), QStringList(14, QString()));
            QCOMPARE(QApplication::focusWidget(), w->Edit3);
            QCOMPARE(w->Timer3->interval(), 100);
            QVERIFY2(refusals().isEmpty() && notices().isEmpty(), what.constData());

            if (n == 3) {
                compareGolden(QStringLiteral("after-144"),
                              {"Log/sum.log", "Log/144/144.log", "Log/144/UT5ZZ.144",
                               "Data/loc144.dat", "Data/loc144.qth", "Log/144/UT5ZZ144.qra"});
                if (QTest::currentTestFailed())
                    return;
                // The call's last locator is remembered, once per call.
                platform::Statement st(*w->database(),
                                       "SELECT L1||L2||L3||L4||L5||L6 FROM WKDLOC WHERE CALL = ?");
                st.bind(1, QStringLiteral("UR5ABC"));
                QVERIFY(st.step());
                QCOMPARE(st.text(0), QStringLiteral("KN39AC"));
                QVERIFY(!st.step());
            }
        }

        // An edit in the log grid, once the points timer has let the grid
        // follow the table again: the locator of the last QSO corrected.
        QTRY_COMPARE(w->Timer3->interval(), 0);
        auto *model = w->ADOTable1->model();
        int edited = -1;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 4).data().toString() == QLatin1String("OK1ABC"))
                edited = r;
        QVERIFY(edited >= 0);
        QVERIFY(model->setData(model->index(edited, 9), QStringLiteral("JO80BB")));
        QCOMPARE(stored(*w).size(), 5);
        // Scored as a save scores it: QRB from the new locator, 432 MHz
        // counts x4, and JO80 is a new square.
        QCOMPARE(stored(*w).last().mid(9),
                 QStringList({"JO80BB", "582", "2328", "JO80"}));
        QCOMPARE(figures(*w), QStringList({"4116", "2", "582 км", "2", "0", "OK1ABC", "JO80BB",
                                           "582", "051"}));
        QVERIFY(notices().isEmpty());

        compareGolden(QStringLiteral("final"),
                      {"Log/sum.log", "Log/144/144.log", "Log/432/432.log", "Log/144/UT5ZZ.144",
                       "Log/432/UT5ZZ.432", "Data/loc144.dat", "Data/loc144.qth", "Data/loc432.dat",
                       "Data/loc432.qth", "Log/144/UT5ZZ144.qra", "Log/432/UT5ZZ432.qra"});
        if (QTest::currentTestFailed())
            return;

        // The EDI files read back with a reader of the public REG1TEST layout.
        struct Edi {
            QString file, band;
            int records;
            QString qsos, score, odx;
        };
        for (const Edi &e :
             {Edi{"Log/144/UT5ZZ.144", "144 MHz", 3, "2;1", "607", "OH0/UR4LWW/P;KO50CD;461"},
              Edi{"Log/432/UT5ZZ.432", "432 MHz", 2, "2;1", "4116", "OK1ABC;JO80BB;582"}}) {
            QStringList lines;
            QString error;
            QVERIFY2(platform::readLines(path(e.file), &lines, &error), qPrintable(error));
            const reg1test::File f = reg1test::read(lines);
            QVERIFY2(f.error.isEmpty(), qPrintable(e.file + QStringLiteral(": ") + f.error));
            QCOMPARE(f.records.size(), e.records);
            QCOMPARE(f.header.value("PCall"), QStringLiteral("UT5ZZ"));
            QCOMPARE(f.header.value("PWWLo"), QStringLiteral("KN29AA"));
            QCOMPARE(f.header.value("PBand"), e.band);
            QCOMPARE(f.header.value("CQSOs"), e.qsos);
            QCOMPARE(f.header.value("CQSOP"), e.score);
            QCOMPARE(f.header.value("CToSc"), e.score);
            QCOMPARE(f.header.value("CODXC"), e.odx);
        }

        // The snapshot brings back every QSO of every band.
        const auto before = stored(*w);
        QList<qint64> all;
        {
            platform::Statement st(*w->database(), "SELECT rowid FROM CONTEST");
            while (st.step())
                all << st.int64(0);
        }
        logcore::deleteQsos(*w->database(), all, true);
        QCOMPARE(stored(*w).size(), 0);
        QString error;
        int restored = 0;
        QVERIFY2(logging::reloadSnapshot(*w->database(), logging::snapshotPath(dir()), &error,
                                         &restored),
                 qPrintable(error));
        QCOMPARE(restored, 5);
        QCOMPARE(stored(*w), before);
    }

    // Whatever path last wrote them (a save, a dupe, a band switch and back,
    // the recount, a deletion), the figure panels show what the log core
    // computes from the table for the band on screen.
    void everyPathShowsTheCoreFigures() {
        auto w = start();
        auto check = [&](const char *what) {
            const int band = w->currentBandIndex();
            const auto t = logcore::figureTexts(logcore::bandFigures(*w->database(), band));
            const QStringList shown{w->StatusBar1->panel(5), w->PanelDUP->text(),
                                    w->Panel9->text(),       w->Panel10->text(),
                                    w->StatusBar1->panel(4), w->Panel17->text(),
                                    w->Panel18->text(),      w->Panel19->text()};
            const QStringList core{t.qsos, t.dupes,    t.points,      t.squares,
                                   t.best, t.bestCall, t.bestLocator, t.bestKm};
            if (shown != core)
                QFAIL(qPrintable(QStringLiteral("%1: %2 shown, %3 computed")
                                     .arg(what, shown.join('|'), core.join('|'))));
        };
        at(QStringLiteral("00:03"));
        type(*w, {"UR5ABC", "5", "KN39AB"});
        w->BtnSave->click();
        check("save");
        type(*w, {"UR5ABC", "6", "KN39AC"});
        w->BtnSave->click();
        check("dupe");
        QCOMPARE(w->PanelDUP->text(), QStringLiteral("1"));
        QCOMPARE(w->StatusBar1->panel(4), QStringLiteral("146 км"));
        w->bandSelectors[2]->click();
        check("432 MHz");
        w->bandSelectors[1]->click();
        check("back on 144 MHz");
        QCOMPARE(w->StatusBar1->panel(5), QStringLiteral("1"));
        QCOMPARE(w->StatusBar1->panel(4), QStringLiteral("146 км"));
        for (QLabel *l : {w->Panel9, w->Panel10, w->PanelDUP})
            l->setText("x");
        QTest::mouseClick(w->Panel10, Qt::LeftButton);
        check("recount");
        // The first QSO deleted: the dupe is the first of its call now.
        FDelRec = new TFDelRec(w.get());
        FDelRec->setWindowTitle(TFDelRec::kDeleteRecord);
        w->ADOTable1->first();
        QTimer::singleShot(0, FDelRec, [] {
            QTRY_VERIFY(FDelRec->isVisible());
            FDelRec->Button1->click();
        });
        w->BtnDelRecClick();
        check("deletion");
        QCOMPARE(w->PanelDUP->text(), QStringLiteral("0"));
        QCOMPARE(w->StatusBar1->panel(5), QStringLiteral("1"));
        QStringList lines;
        QString error;
        QVERIFY(platform::readLines(path("Log/144/UT5ZZ.144"), &lines, &error));
        const reg1test::File f = reg1test::read(lines);
        QCOMPARE(f.records.size(), 1);
        QCOMPARE(f.records[0].value(12), QStringLiteral("N"));
        QCOMPARE(f.records[0].value(14), QString());
        QCOMPARE(f.records[0].value(10), QStringLiteral("146"));
    }

    void refusalsLeaveTheRow_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("locator"); // "_": an empty box
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("focus");
        const QString number = QStringLiteral("Потрібно вказати номер!");
        const QString locator = QStringLiteral("Невірний локатор!");
        QTest::newRow("call missing")
            << ""
            << "7"
            << "KN39AB" << QStringLiteral("Потрібно вказати викличний!") << "Edit3";
        QTest::newRow("serial still dupe") << "UR5ABC"
                                           << "dupe"
                                           << "KN39AB" << number << "Edit5";
        QTest::newRow("digit in Edit6") << "UR5ABC"
                                        << "7"
                                        << "5N39AB" << locator << "Edit6";
        QTest::newRow("digit in Edit7") << "UR5ABC"
                                        << "7"
                                        << "K539AB" << locator << "Edit7";
        QTest::newRow("subsquare boxes empty") << "UR5ABC"
                                               << "7"
                                               << "KN39__" << locator << "Edit10";
        QTest::newRow("digit in Edit11") << "UR5ABC"
                                         << "7"
                                         << "KN39A5" << locator << "Edit11";
        QTest::newRow("letter in Edit8") << "UR5ABC"
                                         << "7"
                                         << "KNX9AB" << locator << "Edit8";
        QTest::newRow("five-digit serial") << "UR5ABC"
                                           << "12345"
                                           << "KN39AB" << number << "Edit5";
        QTest::newRow("serial to send not a number")
            << "UR5ABC"
            << "7"
            << "KN39AB"
            << QStringLiteral("Номер QSO для передачі має бути числом не більше ніж з 4 цифр (до "
                              "9999): вкажіть його в полі QSO No!")
            << "Edit17";
        QTest::newRow("own locator unset")
            << "UR5ABC"
            << "7"
            << "KN39AB" << QStringLiteral("Невірний власний локатор!") << "";
    }
    void refusalsLeaveTheRow() {
        QFETCH(QString, call);
        QFETCH(QString, serial);
        QFETCH(QString, locator);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        auto w = start();
        if (focus == QLatin1String("Edit17"))
            w->Edit17->setText(QStringLiteral("0O1"));
        if (text.contains(QStringLiteral("власний")))
            w->stationModel()->commitOwnLocator(QStringLiteral("KN29A")); // the committed one
        at(QStringLiteral("00:03"));
        type(*w, {call, serial, locator, false, false});
        const QStringList typed = row(*w);
        const QString serialSent = w->Edit17->text();
        w->Edit3->setFocus();
        MessageBoxes::clearShown();

        w->BtnSave->click();

        const auto shown = refusals();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, MessageBoxes::Icon::Error);
        QCOMPARE(shown[0].buttons, MessageBoxes::Buttons::Ok);
        QCOMPARE(shown[0].text, text);
        if (!focus.isEmpty())
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(stored(*w).size(), 0);
        QCOMPARE(row(*w), typed);
        QCOMPARE(w->Edit17->text(), serialSent);
        QCOMPARE(w->Timer3->interval(), 0);
    }

    void failureAfterCommit_data() {
        QTest::addColumn<QString>("blocked");     // a folder stands at this file's path
        QTest::addColumn<QStringList>("updated"); // files that still get the QSO
        QTest::newRow("band log") << "Log/144/144.log"
                                  << QStringList{"Log/sum.log", "Log/144/UT5ZZ.144"};
        QTest::newRow("sum.log") << "Log/sum.log"
                                 << QStringList{"Log/144/144.log", "Log/144/UT5ZZ.144"};
        QTest::newRow("EDI file") << "Log/144/UT5ZZ.144"
                                  << QStringList{"Log/sum.log", "Log/144/144.log"};
        // The history waits for the list: it tells this contest's rows from
        // those of earlier contests that the list keeps.
        QTest::newRow("square list")
            << "Data/loc144.qth" << QStringList{"Log/sum.log", "Log/144/UT5ZZ.144"};
        QTest::newRow("snapshot") << "Log/base.log"
                                  << QStringList{"Log/sum.log", "Log/144/UT5ZZ.144"};
    }
    void failureAfterCommit() {
        QFETCH(QString, blocked);
        QFETCH(QStringList, updated);
        auto w = start();
        const QByteArray original = bytesOf(path(blocked));
        QFile::remove(path(blocked));
        QVERIFY(QDir().mkpath(path(blocked)));
        at(QStringLiteral("00:03"));
        type(*w, {"UR5ABC", "5", "KN39AB", false, true});
        MessageBoxes::clearShown();

        w->BtnSave->click();

        QCOMPARE(stored(*w).size(), 1);
        QCOMPARE(w->Edit17->text(), QStringLiteral("002"));
        QCOMPARE(row(*w), QStringList(14, QString()));
        QCOMPARE(QApplication::focusWidget(), w->Edit3);
        QCOMPARE(w->Timer3->interval(), 100);
        const auto shown = notices();
        QCOMPARE(shown.size(), 1);
        QVERIFY(MessageBoxes::shown().size() == 1); // and no modal box at all
        QVERIFY2(shown[0].text.contains(QFileInfo(blocked).fileName()), qPrintable(shown[0].text));
        QVERIFY(QFileInfo(path(blocked)).isDir());
        for (const QString &rel : updated)
            QVERIFY2(bytesOf(path(rel)).contains("UR5ABC"), qPrintable(rel));

        // Save again: the row is empty, nothing is stored twice; the file
        // still owed is tried first and reported again.
        MessageBoxes::clearShown();
        w->BtnSave->click();
        QCOMPARE(stored(*w).size(), 1);
        QCOMPARE(w->Edit17->text(), QStringLiteral("002"));
        QCOMPARE(notices().size(), 1);

        // Once the file can be written, the next save brings it into step.
        QVERIFY(QDir(path(blocked)).removeRecursively());
        if (!original.isEmpty()) {
            QFile back(path(blocked));
            QVERIFY(back.open(QIODevice::WriteOnly));
            back.write(original);
        }
        MessageBoxes::clearShown();
        w->BtnSave->click();
        QVERIFY(notices().isEmpty());
        // (The list keeps KN39 of an earlier contest, with more QSOs: the
        // history shows the row.)
        const QString check = blocked.endsWith(QLatin1String(".qth")) ? "Data/loc144.dat" : blocked;
        if (!blocked.endsWith(QLatin1String("base.log")))
            QVERIFY2(bytesOf(path(check)).contains("UR5ABC"), qPrintable(check));
        QCOMPARE(QFileInfo(path(blocked)).isFile(), true);
        QCOMPARE(bytesOf(path("Log/sum.log")).count("UR5ABC"), 1);
    }

    // Text logs removed while the program runs: the readers of sum.log (the
    // call box left, the locator's fourth character) write every missing
    // text log whole from the log, with one notice that takes no key; the
    // next save appends to the whole file. Removed while the program is
    // closed, the next start writes it whole again.
    void textLogsRemovedAreWrittenFromTheLog() {
        auto w = start();
        const std::unique_ptr<TFInfo> info(new TFInfo);
        FInfo = info.get();
        saveTwoQsos(*w);
        QVERIFY(QFile::remove(path("Log/sum.log")));
        QVERIFY(QFile::remove(path("Log/144/144.log")));
        MessageBoxes::clearShown();

        // Each key to the box that has the focus then, as typed.
        const auto typeKeys = [](const QString &keys) {
            for (const QChar c : keys)
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        };
        w->Edit3->setFocus();
        typeKeys(QStringLiteral("DL1XYZ"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // leaves the call box
        typeKeys(QStringLiteral("7"));
        w->Edit6->setFocus();
        typeKeys(QStringLiteral("KO50CD"));
        QCOMPARE(row(*w).mid(0, 8), (QStringList{"DL1XYZ", "7", "K", "O", "5", "0", "C", "D"}));
        QCOMPARE(MessageBoxes::shown().size(), 1);
        const MessageBoxes::Shown told = MessageBoxes::shown()[0];
        QVERIFY(!told.modal);
        QVERIFY2(told.text.contains(QStringLiteral("sum.log")) &&
                     told.text.contains(QStringLiteral("144.log")),
                 qPrintable(told.text));
        for (const char *log : {"Log/sum.log", "Log/144/144.log"}) {
            QVERIFY2(bytesOf(path(log)).contains("UR5ABC ") &&
                         bytesOf(path(log)).contains("UT7QQ "),
                     log);
        }
        QCOMPARE(info->cell(0, 0), QStringLiteral("DL1XYZ"));

        w->BtnSaveClick();
        QCOMPARE(stored(*w).size(), 3);
        QCOMPARE(notices().size(), 1);
        const QByteArray sum = bytesOf(path("Log/sum.log"));
        for (const char *call : {"UR5ABC ", "UT7QQ ", "DL1XYZ "})
            QCOMPARE(sum.count(call), 1);

        // Removed while the program is closed.
        w.reset();
        FInfo = nullptr;
        app::MainUnitExit();
        QVERIFY(QFile::remove(path("Log/sum.log")));
        app::MainUnitInit(dir(), std::make_unique<platform::SettingsRegistry>(
                                     tmp_->path() + QStringLiteral("/settings.conf")));
        w = std::make_unique<TFMain>();
        QCOMPARE(bytesOf(path("Log/sum.log")), sum);
        QCOMPARE(w->startupWarnings().filter(QStringLiteral("sum.log")).size(), 1);
    }

    // "Database or disk is full": nothing is stored, the error is shown and
    // the operator is back in the box the save left, the row as typed.
    void aFailedCommitReturnsToTheBox() {
        auto w = start();
        at(QStringLiteral("00:03"));
        type(*w, {"UR5ABC", "5", "KN39AB", false, true});
        w->database()->exec("CREATE TRIGGER full BEFORE INSERT ON CONTEST BEGIN SELECT "
                            "RAISE(ABORT, 'database or disk is full'); END");
        const QStringList typed = row(*w);
        w->Edit5->setFocus();
        MessageBoxes::clearShown();
        QTest::keyClick(static_cast<QWidget *>(nullptr),
                        Qt::Key_Return); // Enter in the serial box saves
        QCOMPARE(stored(*w).size(), 0);
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QVERIFY(MessageBoxes::shown()[0].text.contains(QStringLiteral("disk is full")));
        QCOMPARE(QApplication::focusWidget(), w->Edit5);
        QCOMPARE(row(*w), typed);

        w->database()->exec("DROP TRIGGER full");
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
        QCOMPARE(stored(*w).size(), 1);
    }

    void gridEditOnAnotherBandReachesItsFiles() {
        auto w = start();
        at(QStringLiteral("00:03"));
        type(*w, {"UR5ABC", "5", "KN39AB", false, true});
        w->BtnSave->click();
        switchBand(*w, 2, QStringLiteral("001"));
        type(*w, {"SP9XYZ", "2", "JO90AA", false, true});
        w->BtnSave->click();
        QTRY_COMPARE(w->Timer3->interval(), 0);

        // The whole log shown, the 144 MHz QSO's call corrected in the grid
        // while 432 MHz stays selected.
        w->ADOTable1->setFiltered(false);
        auto *model = w->ADOTable1->model();
        int edited = -1;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 4).data().toString() == QLatin1String("UR5ABC"))
                edited = r;
        QVERIFY(edited >= 0);
        MessageBoxes::clearShown();
        QVERIFY(model->setData(model->index(edited, 4), QStringLiteral("UR5ABD")));

        QVERIFY(notices().isEmpty());
        QVERIFY(bytesOf(path("Log/144/UT5ZZ.144")).contains(";UR5ABD;"));
        QVERIFY(!bytesOf(path("Log/144/UT5ZZ.144")).contains(";UR5ABC;"));
        QVERIFY(bytesOf(path("Data/loc144.dat")).contains("UR5ABD"));
        QVERIFY(bytesOf(path("Log/432/UT5ZZ.432")).contains(";SP9XYZ;"));
        QCOMPARE(figures(*w).mid(0, 8),
                 QStringList({"1788", "1", "447 км", "1", "0", "SP9XYZ", "JO90AA", "447"}));
        // The text logs say what the log says: the corrected call only.
        for (const char *log : {"Log/sum.log", "Log/144/144.log"}) {
            QVERIFY2(bytesOf(path(log)).contains("UR5ABD "), log);
            QVERIFY2(!bytesOf(path(log)).contains("UR5ABC "), log);
        }

        // The band summary window, which reads sum.log, shows the corrected
        // call worked on 144 MHz at its time, and the old call nowhere.
        const std::unique_ptr<TFInfo> info(new TFInfo);
        FInfo = info.get();
        for (const auto &[call, time] : {std::pair{"UR5ABD", " 00:03"}, std::pair{"UR5ABC", ""}}) {
            w->Edit3->setFocus();
            w->Edit3->setText(QString::fromLatin1(call));
            w->Edit5->setFocus(); // leaves the call box
            QCOMPARE(info->cell(0, 0), QString::fromLatin1(call));
            QCOMPARE(info->cell(1, 2), QString::fromLatin1(time));
            QCOMPARE(info->cell(1, 3), QString());
        }
    }

    // The new-square notice is the verdict the save stores: shown exactly
    // when NOTES takes the square. A dupe's square counts for nothing, and
    // a band switch judges the row already typed on the new band.
    void newSquareNoticeMatchesTheStoredFlag() {
        auto w = start();
        at(QStringLiteral("00:03"));
        struct Step {
            int band; // switched to after typing; -1: stay
            Entry entry;
            bool notice;
            QString notes;
        };
        const QList<Step> steps{
            {-1, {"UR5ABC", "5", "KN39AB"}, true, "KN39"},
            {-1, {"UR5ABC", "6", "KO50AA"}, false, "DUPE"},
            {-1, {"DL1XYZ", "7", "KO50BB"}, true, "KO50"},
            {-1, {"UT7QQ", "8", "KO50CC"}, false, ""},
            {-1, {"UR3AAA", "9", "KN39XX"}, false, ""},
            {2, {"UR3BBB", "10", "KN39XX"}, true, "KN39"},
            {1, {"UR3CCC", "11", "KN39XX"}, false, ""},
        };
        for (const Step &st : steps) {
            const QString what = st.entry.call + QLatin1Char(' ') + st.entry.locator;
            type(*w, st.entry);
            if (st.band >= 0) {
                w->bandSelectorClick(st.band);
                w->Edit5->setText(st.entry.serial); // the switch empties the serial box
            }
            QVERIFY2(w->Panel14->text() ==
                         (st.notice ? QStringLiteral("Новий локатор!") : QString()),
                     qPrintable(what));
            w->BtnSaveClick();
            const QStringList last = stored(*w).last();
            QVERIFY2(last[4] == st.entry.call, qPrintable(what));
            QVERIFY2(last[12] == st.notes, qPrintable(what + QStringLiteral(": ") + last[12]));
        }
    }

    // No window code runs inside a commit of the log: every signal the
    // window's handlers hang on is probed for an open transaction during a
    // save, a grid edit (the grid then shows what the edit rescored), the
    // deletion of one QSO and of all, the reload and the new contest, with
    // the "EDI" item toggled between them.
    void noWindowCodeRunsInsideACommit() {
        auto w = start();
        at(QStringLiteral("00:03"));
        platform::Database &db = *w->database();
        QStringList inside;
        QObject probes; // the probes end with this test
        auto probe = [&](QObject *from, const char *what) {
            return [&inside, &db, from, what] {
                if (db.inTransaction())
                    inside << from->objectName() + QLatin1Char(':') + QLatin1String(what);
            };
        };
        for (platform::DataSet *t : {w->ADOTable1, w->ADOTable2}) {
            connect(t, &platform::DataSet::afterPost, &probes, probe(t, "afterPost"));
            connect(t, &platform::DataSet::afterScroll, &probes, probe(t, "afterScroll"));
            connect(t, &platform::DataSet::afterDelete, &probes, probe(t, "afterDelete"));
            QAbstractItemModel *m = t->model();
            connect(m, &QAbstractItemModel::rowsInserted, &probes, probe(t, "rowsInserted"));
            connect(m, &QAbstractItemModel::rowsMoved, &probes, probe(t, "rowsMoved"));
            connect(m, &QAbstractItemModel::dataChanged, &probes, probe(t, "dataChanged"));
            connect(m, &QAbstractItemModel::modelReset, &probes, probe(t, "modelReset"));
        }
        connect(qApp, &QApplication::focusChanged, &probes, probe(w.get(), "focusChanged"));
        for (QLineEdit *e : w->findChildren<QLineEdit *>())
            connect(e, &QLineEdit::textChanged, &probes, probe(e, "textChanged"));

        type(*w, {"UR5ABC", "5", "KN39AB"});
        w->BtnSaveClick();
        type(*w, {"UT7QQ", "6", "KN88AB"});
        w->BtnSaveClick();
        type(*w, {"UR5ABC", "7", "KN48EF"});
        w->BtnSaveClick();
        QCOMPARE(stored(*w).size(), 3);
        QCOMPARE(stored(*w)[2][12], QStringLiteral("DUPE"));
        QTRY_COMPARE(w->Timer3->interval(), 0); // the grid follows the table again

        // The first QSO's call corrected in the grid: the later UR5ABC is
        // no dupe any more, and the grid shows its points and flag at once.
        auto *model = w->ADOTable1->model();
        int first = -1, later = -1;
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 6).data().toString() == QLatin1String("001"))
                first = r;
            if (model->index(r, 6).data().toString() == QLatin1String("003"))
                later = r;
        }
        QVERIFY(first >= 0 && later >= 0);
        QVERIFY(model->setData(model->index(first, 4), QStringLiteral("UR5ABD")));
        QCOMPARE(stored(*w)[2][12], QStringLiteral("KN48"));
        QCOMPARE(stored(*w)[2][11], stored(*w)[2][10]);
        QCOMPARE(model->index(later, 12).data().toString(), QStringLiteral("KN48"));
        QCOMPARE(model->index(later, 11).data().toString(), stored(*w)[2][11]);
        const auto edi = reg1test::read(platform::decodeLines(bytesOf(path("Log/144/UT5ZZ.144"))));
        QCOMPARE(edi.error, QString());
        QCOMPARE(edi.records.size(), 3);
        QCOMPARE(edi.records[2].value(12), QStringLiteral("N"));
        QCOMPARE(edi.records[2].value(10), stored(*w)[2][11]);

        // A locator that is none is refused whole, and the operator is told.
        MessageBoxes::clearShown();
        const auto before = stored(*w);
        QVERIFY(!model->setData(model->index(later, 9), QStringLiteral("ZZ99ZZ")));
        QCOMPARE(stored(*w), before);
        QCOMPARE(notices().size(), 1);
        QCOMPARE(notices()[0].text, QStringLiteral("Невірний локатор! Поле QRA не змінено."));
        MessageBoxes::clearShown();

        // The "EDI" item goes down as a value between changes: an edit with
        // it off leaves the EDI file, the next with it on writes the band.
        const auto editCall = [&](const QString &from, const QString &to) {
            for (int r = 0; r < model->rowCount(); ++r)
                if (model->index(r, 4).data().toString() == from)
                    return model->setData(model->index(r, 4), to);
            return false;
        };
        const auto ediCalls = [&] {
            QStringList calls;
            const auto f =
                reg1test::read(platform::decodeLines(bytesOf(path("Log/144/UT5ZZ.144"))));
            for (const QStringList &r : f.records)
                calls << r.value(2);
            return calls;
        };
        w->MEdi->trigger();
        QVERIFY(!w->MEdi->isChecked());
        const QByteArray ediOff = bytesOf(path("Log/144/UT5ZZ.144"));
        QVERIFY(editCall(QStringLiteral("UT7QQ"), QStringLiteral("UT7QR")));
        QCOMPARE(bytesOf(path("Log/144/UT5ZZ.144")), ediOff);
        QVERIFY(bytesOf(path("Log/144/144.log")).contains("UT7QR"));
        w->MEdi->trigger();
        QVERIFY(editCall(QStringLiteral("UT7QR"), QStringLiteral("UT7QS")));
        QCOMPARE(ediCalls(), (QStringList{"UR5ABD", "UT7QS", "UR5ABC"}));

        // The deletion of one QSO and of all, the reload and the new
        // contest: the window hands the log core values and follows after.
        FDelRec = new TFDelRec(w.get());
        FNew = new TFNew(w.get());
        const auto answerDeletion = [] {
            QTimer::singleShot(0, FDelRec, [] {
                QTRY_VERIFY(FDelRec->isVisible());
                FDelRec->Button1->click();
            });
        };
        answerDeletion();
        w->BtnDelRecClick();
        QCOMPARE(stored(*w).size(), 2);
        QCOMPARE(ediCalls().size(), 2);
        // The deletion keeps the snapshot: Ctrl+F5 brings the QSO back.
        MessageBoxes::queueAnswer(MessageBoxes::IdYes);
        w->MReBase->trigger();
        QCOMPARE(stored(*w).size(), 3);
        QCOMPARE(ediCalls().size(), 3);
        w->MEdi->trigger();
        answerDeletion();
        w->MDelRecs->trigger();
        QCOMPARE(stored(*w).size(), 0);
        QCOMPARE(ediCalls().size(), 3); // EDI off: the file is left
        w->MEdi->trigger();
        type(*w, {"UR5ABC", "8", "KN39AB"});
        w->BtnSaveClick();
        QCOMPARE(stored(*w).size(), 1);
        w->MNewClick();
        FNew->Button1Click();
        QCOMPARE(stored(*w).size(), 0);
        QVERIFY(logcore::owedOutputs(db).isEmpty());
        // Nothing failed on the way: the reload's question was all that was asked.
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QCOMPARE(MessageBoxes::shown()[0].icon, MessageBoxes::Icon::Question);
        QVERIFY2(inside.isEmpty(), qPrintable(inside.join(QLatin1Char(' '))));
    }

    // A logged QSO changes only through a deliberate edit: keys typed while
    // the grid has the focus open no editor and write nothing (they are the
    // call box's); a double-click edits a cell, QRB, PTS and NOTES never, and
    // once an edit is committed, refused or dropped the next keys go to the
    // call box.
    void gridEditsAreDeliberate() {
        auto w = start();
        saveTwoQsos(*w);
        QTableView *grid = w->DBGrid1;
        QAbstractItemModel *m = grid->model();
        QCOMPARE(m->index(0, 4).data().toString(), QStringLiteral("UR5ABC"));
        const auto cell = [&](int column) { return m->index(0, column); };
        const auto editing = [&] {
            const auto editors = grid->findChildren<QLineEdit *>();
            return std::any_of(editors.begin(), editors.end(),
                               [](const QLineEdit *e) { return e->isVisible(); });
        };
        const auto editKey = [&](int column) {
            const QPoint at = grid->visualRect(cell(column)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        };
        const auto typeInEditor = [&](const QString &text, Qt::Key end) {
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(editor && grid->isAncestorOf(editor));
            editor->selectAll();
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, end);
        };
        const auto before = stored(*w);

        // The keys of the next QSO typed with the focus left in the grid: the
        // call lands in the call box, whole, and the row goes on from there.
        grid->setFocus();
        grid->setCurrentIndex(cell(4));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
        for (const char c : std::string("DL1XYZ\t7")) {
            QTest::keyClick(QApplication::focusWidget(), c);
            QVERIFY(!editing());
        }
        QCOMPARE(w->Edit3->text(), QStringLiteral("DL1XYZ"));
        QCOMPARE(w->Edit5->text(), QStringLiteral("7"));
        QCOMPARE(stored(*w), before);
        w->Edit3->clear();
        w->Edit5->clear();

        // The call edited on a double-click, typed, Tab: stored as the call
        // box stores it, and the next keys are the next call's.
        editKey(4);
        QVERIFY(editing());
        typeInEditor(QStringLiteral("ur5abd"), Qt::Key_Tab);
        QVERIFY(!editing());
        QCOMPARE(stored(*w)[0][4], QStringLiteral("UR5ABD"));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Edit3));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("dl1xyz"));
        QCOMPARE(w->Edit3->text(), QStringLiteral("DL1XYZ"));
        w->Edit3->clear();

        // A single click opens no editor; the double-click's does (its first
        // click picks the cell, as the mouse sends it). Esc drops the edit.
        const QPoint report = grid->visualRect(cell(5)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, report);
        QVERIFY(!editing());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, report);
        QVERIFY(editing());
        typeInEditor(QStringLiteral("7"), Qt::Key_Escape);
        QVERIFY(!editing());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Edit3));

        // A time that is none: one notice naming the field, nothing stored.
        MessageBoxes::clearShown();
        const auto edited = stored(*w);
        editKey(1);
        typeInEditor(QStringLiteral("25:99"), Qt::Key_Return);
        QTRY_COMPARE(notices().size(), 1); // Enter commits once the key is handled
        QVERIFY2(notices()[0].text.contains(QStringLiteral("Поле TIME")),
                 qPrintable(notices()[0].text));
        QCOMPARE(stored(*w), edited);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Edit3));

        // The log's verdict is offered for no edit.
        for (const int computed : {10, 11, 12}) {
            editKey(computed);
            QVERIFY(!editing());
        }
        QCOMPARE(stored(*w), edited);
    }

    // The row's marks are the log's judgement of what is typed after every
    // committed change of the log, and what the save stores is what was shown.
    void judgementsFollowTheLog() {
        auto w = start();
        saveTwoQsos(*w);
        auto *model = w->ADOTable1->model();
        const auto edit = [&](const QString &call, int column, const QString &value) {
            for (int r = 0; r < model->rowCount(); ++r)
                if (model->index(r, 4).data().toString() == call)
                    return model->setData(model->index(r, column), value);
            return false;
        };
        const QString newSquare = QStringLiteral("Новий локатор!");

        // A new square typed; another QSO's locator edited into it.
        type(*w, {"OK3AA", "1", "KO22AA"});
        QCOMPARE(w->Panel14->text(), newSquare);
        QVERIFY(edit(QStringLiteral("UT7QQ"), 9, QStringLiteral("KO22BB")));
        QTRY_COMPARE(w->Panel14->text(), QString());
        w->BtnSaveClick();
        QCOMPARE(stored(*w).last()[4], QStringLiteral("OK3AA"));
        QCOMPARE(stored(*w).last()[12], QString());

        // A new call typed; another QSO's call edited into it: a dupe at once.
        type(*w, {"OK4BB", "2", "KO22CC"});
        QCOMPARE(TFMain::fontColor(w->Edit3), clNavy);
        QVERIFY(edit(QStringLiteral("UR5ABC"), 4, QStringLiteral("OK4BB")));
        QTRY_COMPARE(TFMain::fontColor(w->Edit3), clRed);
        QVERIFY2(w->Panel11->text().contains(QStringLiteral("KN39AB")),
                 qPrintable(w->Panel11->text()));
        w->BtnSaveClick();
        QCOMPARE(stored(*w).last()[4], QStringLiteral("OK4BB"));
        QCOMPARE(stored(*w).last()[11], QStringLiteral("0"));
        QCOMPARE(stored(*w).last()[12], QStringLiteral("DUPE"));

        // Once that dupe is saved the next new calls are not marked.
        for (const char *call : {"DL1XYZ", "SP1AAA", "OK1ZZZ"}) {
            QTRY_COMPARE(TFMain::fontColor(w->Edit3), clNavy);
            type(*w, {call, "", ""});
            QVERIFY2(TFMain::fontColor(w->Edit3) == clNavy, call);
            w->Edit3->clear();
        }

        // A dupe typed; the QSO it duplicates edited away: the marks go.
        type(*w, {"UT7QQ", "", ""});
        QCOMPARE(TFMain::fontColor(w->Edit3), clRed);
        w->Edit5->setFocus(); // the dupe mark in the serial box
        QCOMPARE(w->Edit5->text(), QStringLiteral("dupe"));
        QVERIFY(edit(QStringLiteral("UT7QQ"), 4, QStringLiteral("UT7QR")));
        QTRY_COMPARE(TFMain::fontColor(w->Edit3), clNavy);
        QCOMPARE(w->Edit5->text(), QString());
        QCOMPARE(w->Panel11->text(), QString());
    }

    // The serial to send is stored, keyed and written zero-padded to three
    // digits, as the received one is.
    void serialToSendIsPadded() {
        auto w = start();
        at(QStringLiteral("00:03"));
        w->Edit17->setText(QStringLiteral("7"));
        type(*w, {"UR5ABC", "5", "KN39AB"});
        QCOMPARE(w->session().serialSent(), QStringLiteral("007"));
        w->BtnSaveClick();
        QCOMPARE(stored(*w).last()[6], QStringLiteral("007"));
        QCOMPARE(w->Edit17->text(), QStringLiteral("008"));
        const auto edi = reg1test::read(platform::decodeLines(bytesOf(path("Log/144/UT5ZZ.144"))));
        QCOMPARE(edi.records.last().value(5), QStringLiteral("007"));
    }

    void ediOutputOffLeavesTheEdiFile() {
        auto w = start();
        const QByteArray edi = bytesOf(path("Log/144/UT5ZZ.144"));
        w->MEdi->setChecked(false);
        at(QStringLiteral("00:03"));
        type(*w, {"UR5ABC", "5", "KN39AB", false, true});
        w->BtnSave->click();
        QCOMPARE(stored(*w).size(), 1);
        QCOMPARE(bytesOf(path("Log/144/UT5ZZ.144")), edi);
        QVERIFY(bytesOf(path("Data/loc144.dat")).contains("UR5ABC"));
        QVERIFY(bytesOf(path("Log/144/144.log")).contains("UR5ABC"));

        // Switched on again, the next post writes the whole band's log.
        w->MEdi->setChecked(true);
        type(*w, {"UR5ABD", "6", "KN39AB", false, false});
        w->BtnSave->click();
        const QByteArray now = bytesOf(path("Log/144/UT5ZZ.144"));
        QVERIFY(now.contains(";UR5ABC;") && now.contains(";UR5ABD;"));
        QVERIFY(now.contains("[QSORecords;2]"));
    }

    void onlyACallIsClearedNotStored() {
        auto w = start();
        w->Edit17->setText(QStringLiteral("077"));
        type(*w, {"UR5ABC", "", "", false, false});
        w->BtnSave->click();
        QCOMPARE(stored(*w).size(), 0);
        QCOMPARE(row(*w), QStringList(14, QString()));
        QCOMPARE(w->Edit17->text(), QStringLiteral("001")); // from the band's records
        QCOMPARE(figures(*w).mid(0, 5), QStringList({"0", "0", "0 км", "0", "0"}));
        QCOMPARE(w->Timer3->interval(), 100);
        QVERIFY(refusals().isEmpty());
    }

    void runModeRepliesAfterTheReset() {
        auto w = start();
        w->SpCQ->setChecked(true);
        QString callAtReply = QStringLiteral("<no reply>");
        QString serialAtReply;
        connect(w->BtnTU, &QPushButton::clicked, this, [&] {
            callAtReply = w->Edit3->text();
            serialAtReply = w->Edit17->text();
        });
        at(QStringLiteral("00:03"));
        type(*w, {"UR5ABC", "5", "KN39AB", false, true});
        w->BtnSave->click();
        QCOMPARE(callAtReply, QString());
        QCOMPARE(serialAtReply, QStringLiteral("002"));

        w->SpCQ->setChecked(false);
        callAtReply = QStringLiteral("<no reply>");
        type(*w, {"UR5ABD", "6", "KN39AB", false, false});
        w->BtnSave->click();
        QCOMPARE(stored(*w).size(), 2);
        QCOMPARE(callAtReply, QStringLiteral("<no reply>"));
    }
};

QTEST_MAIN(TestSave)
#include "test_save.moc"
