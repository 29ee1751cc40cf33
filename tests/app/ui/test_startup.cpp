// Start-up of the main window in a fresh contest folder and over an existing
// log: the first-run file set, the settings, the figures, the own-station
// commits, and a database lost beside the files that hold its QSOs.

#include "app/mainsettings.h"
#include "app/mainunit.h"
#include "app/ui/programentry.h"
#include "app/ui/tfmain.h"
#include "common/bands.h"
#include "common/qtext.h"
#include "platform/database.h"
#include "platform/dataset.h"
#include "platform/settings.h"
#include "platform/textfile.h"
#include "platform/ui/messages.h"
#include "setup/preparedfiles.h"

#include "../folderholder.h"

#include "stationsettings.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

namespace {

using Key = platform::SettingsRegistry::Key;

// Collects every file under dir with its bytes, keyed by its path relative to dir such as
// "Log/sum.log". Any path containing "contest.db" is skipped, which also covers the database's
// side files, and so is any ".conf" file, so neither the database nor the settings ever count as a
// change between two snapshots.
QMap<QString, QByteArray> snapshot(const QString &dir) {
    QMap<QString, QByteArray> files;
    // QDir::Hidden takes in dot files too, and Subdirectories walks the per-band folders under
    // Log/ and anything under Data/.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (p.contains(QLatin1String("contest.db")) || p.endsWith(QLatin1String(".conf")))
            continue;
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        files.insert(QDir(dir).relativeFilePath(p), f.readAll());
    }
    return files;
}

// Every file under `dir` with its bytes, the database too; SQLite's
// shared-memory index ("-shm") holds no record and is left out.
QMap<QString, QByteArray> everything(const QString &dir) {
    // Unlike snapshot, this keeps the database files and any ".conf" file, so a test can prove
    // that a start wrote nothing at all.
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (p.endsWith(QLatin1String("-shm")))
            continue;
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        files.insert(QDir(dir).relativeFilePath(p), f.readAll());
    }
    return files;
}

// The first path where two folder maps differ, for a readable failure.
QString firstDifference(const QMap<QString, QByteArray> &a, const QMap<QString, QByteArray> &b) {
    for (auto it = a.begin(); it != a.end(); ++it)
        if (b.value(it.key(), "<none>") != it.value())
            return it.key();
    for (auto it = b.begin(); it != b.end(); ++it)
        if (!a.contains(it.key()))
            return it.key();
    return {};
}

// One row for addQsos, every field given as text so that unreadable numbers such as "1x0" or an
// empty PTS can be stored; brace order is band, nr, qra, qrb, pts, notes, then call.
struct Qso {
    QString band, nr, qra, qrb, pts, notes;
    QString call = {}; // empty: a call of its own
};

} // namespace

// Each test gets a fresh temporary folder from init and loses it in cleanup; the contest folder
// and the settings file sit side by side in it, and each started window is closed by destroying
// it.
class TestStartup : public QObject {
    Q_OBJECT

    QTemporaryDir *tmp_ = nullptr;
    // The settings file lies beside the contest folder, not in it, so folder checks and settings
    // checks stay apart.
    QString dir() const { return tmp_->path() + QStringLiteral("/contest"); }
    QString ini() const { return tmp_->path() + QStringLiteral("/settings.conf"); }

    // MainUnitInit takes the contest folder and a registry on the test's settings file, which it
    // now owns, and runs before the window is built. Destroying the returned window is the close,
    // and the close writes the settings back, as closeWritesSettingsBack shows.
    std::unique_ptr<TFMain> start() {
        app::MainUnitInit(dir(), std::make_unique<platform::SettingsRegistry>(ini()));
        return std::make_unique<TFMain>();
    }

    // A first-run window, active, with the own-position group shown.
    std::unique_ptr<TFMain> startWithOwnPosition() {
        // Every start in these tests runs on a folder that already exists.
        QDir().mkpath(dir());
        auto w = start();
        w->show();
        w->activateWindow();
        // The commit tests move the focus between line edits, so the window must be active first.
        // QVERIFY cannot be used in a helper that returns a value, so qFail only records the
        // failure and the callers check currentTestFailed.
        if (!QTest::qWaitForWindowActive(w.get()))
            QTest::qFail("the main window did not become active", __FILE__, __LINE__);
        // The window is put into the state it has before the own position is committed; after the
        // locator commit the test expects the reverse.
        w->GroupBox3->hide();
        w->GroupBox2->show();
        return w;
    }

    // Writes the rows straight into the CONTEST table through the data link in the contest folder,
    // all on 13.12.26 at 10:00 in CW. A row with an empty call gets UR<n>ABC, where n counts every
    // row, the ones with their own call too, so the second row becomes UR2ABC.
    void addQsos(const QList<Qso> &qsos) {
        QDir().mkpath(dir());
        // Opening the data link leaves a database in the folder; lostDatabase uses the same call
        // alone to make a valid log without a QSO.
        auto db = platform::Database::openDataLink(dir() + QStringLiteral("/contest.udl"));
        platform::DataSet t(*db, QStringLiteral("CONTEST"));
        t.open();
        int n = 0;
        for (const Qso &q : qsos) {
            t.append();
            t.setFieldText("DATE", "13.12.26");
            t.setFieldText("TIME", "10:00");
            t.setFieldText("BAND", q.band);
            t.setFieldText("MODE", "CW");
            // Counted before the call is built, so the first row is UR1ABC.
            ++n;
            t.setFieldText("CALL", q.call.isEmpty() ? QStringLiteral("UR%1ABC").arg(n) : q.call);
            t.setFieldText("NR_S", q.nr);
            t.setFieldText("QRA", q.qra);
            t.setFieldText("QRB", q.qrb);
            t.setFieldText("PTS", q.pts);
            t.setFieldText("NOTES", q.notes);
            // The data set and the database close when this function returns, before any test
            // starts the program.
            t.post();
        }
    }

private slots:
    void initTestCase() {
        // Set once for the whole run, before any window is built.
        TFMain::splashMs = 0;
        // In test mode the boxes are recorded for shown() and take their answers from queueAnswer,
        // so a start runs to its end without an operator.
        platform::MessageBoxes::setTestMode(true);
    }
    void init() {
        // QTemporaryDir removes its folder with everything in it when deleted in cleanup.
        tmp_ = new QTemporaryDir;
        QVERIFY(tmp_->isValid());
        // Each test counts only the boxes its own start showed.
        platform::MessageBoxes::clearShown();
    }
    void cleanup() {
        delete tmp_;
        tmp_ = nullptr;
    }

    void firstRunMakesTheFileSet() {
        QDir().mkpath(dir());
        {
            // The window lives only in this block; its close writes the settings and files that
            // the checks below read.
            auto w = start();
            // On an empty log the next serial is 001.
            QCOMPARE(w->Edit17->text(), QStringLiteral("001"));
            w->show(); // the whole-log totals follow the first paint
            QTRY_COMPARE(w->Panel1->text(), QStringLiteral("0"));
            QCOMPARE(w->Panel2->text(), QStringLiteral("0"));
            // Status panel 2 shows the band, 4 the best distance and 5 the QSO count on that band.
            QCOMPARE(w->StatusBar1->panel(2), QStringLiteral("144"));
            QCOMPARE(w->StatusBar1->panel(4), QStringLiteral("0 км"));
            QCOMPARE(w->StatusBar1->panel(5), QStringLiteral("0"));
            QCOMPARE(w->Panel10->text(), QStringLiteral("0"));
            QCOMPARE(w->Panel9->text(), QStringLiteral("0"));
            QCOMPARE(w->PanelDUP->text(), QStringLiteral("0"));
            QCOMPARE(w->Panel5->text(), QStringLiteral("0°"));
            QCOMPARE(w->Panel6->text(), QStringLiteral("1"));
            QCOMPARE(w->Edit1->text(), QStringLiteral("URCALL"));
            QCOMPARE(w->ownLocatorText(), QStringLiteral("URGRID"));
            QCOMPARE(w->Edit18->text(), QStringLiteral("99"));
            QCOMPARE(w->UpDown1->value(), 0);
            QCOMPARE(w->Panel17->text(), QStringLiteral("CALL"));
            QCOMPARE(w->Panel18->text(), QStringLiteral("WWL"));
            // The best distance is the log's, not the value stored at the last close.
            QCOMPARE(w->Panel19->text(), QStringLiteral("0"));

            // The worked-locator table holds its one seed record.
            w->ADOTable2->first();
            // One seed record, although the log has no QSO.
            QCOMPARE(w->ADOTable2->recordCount(), 1);
            QCOMPARE(w->ADOTable2->fieldText("CALL"), QStringLiteral("N9CALL"));
            QCOMPARE(w->ADOTable2->fieldText("L3"), QStringLiteral("0"));
        }
        const auto files = snapshot(dir());
        // The 22 files of the file set plus contest.udl; the database and the settings are left
        // out by snapshot.
        QCOMPARE(files.size(), 22 + 1); // the file set and the data-link file
        QVERIFY(files.contains("contest.udl"));
        const QByteArray sum = files.value("Log/sum.log");
        // The first-run summary has a fixed size; its heading carries the placeholder call and
        // locator that the locator commit later replaces.
        QCOMPARE(sum.size(), 166);
        QVERIFY(sum.startsWith("\r\n URCALL    URGRID\r\n \r\n DATE      TIME"));
        QVERIFY(sum.endsWith(" *\r\n --------------------\r\n Quillborovance V1.13\r\n"));
        // For each band the folder Log/<folder>/ holds <folder>.log, the square list
        // <call><suffix>.qra and the EDI file <call>.<suffix>; for 144 these are Log/144/144.log,
        // URCALL144.qra and URCALL.144.
        for (const auto &b : quill::kBands) {
            const QString folder = QStringLiteral("Log/") + quill::qs(b.folder) + "/";
            QVERIFY2(files.contains(folder + quill::qs(b.folder) + ".log"), qPrintable(folder));
            QVERIFY(files.contains(folder + "URCALL" + quill::qs(b.suffix) + ".qra"));
            const QByteArray edi = files.value(folder + "URCALL." + quill::qs(b.suffix));
            QVERIFY(edi.startsWith("[REG1TEST;1]\r\n"));
            // The claimed score of an empty log is 0; figuresOfAnExistingLog reads CToSc=2800 from
            // the 432 file.
            QVERIFY(edi.contains("\r\nCToSc=0\r\n"));
            QVERIFY(edi.endsWith("[END;Quillborovance V1.13]\r\n"));
        }

        // The nineteen Main values with their first-run defaults; the close
        // wrote the defaults back, not the panels' designed captions.
        platform::SettingsRegistry reg(ini());
        QCOMPARE(reg.readString(Key::Main, "OwnCall"), QStringLiteral("URCALL"));
        QCOMPARE(reg.readString(Key::Main, "Own_Call"), QStringLiteral("URCALL"));
        QCOMPARE(reg.readString(Key::Main, "GMToffset"), QStringLiteral("0"));
        QCOMPARE(reg.readString(Key::Main, "CWSpeed"), QStringLiteral("99"));
        QCOMPARE(reg.readString(Key::Main, "Terminal"),
                 QStringLiteral("CQ CQ DE N0CALL N0CALL PSE K"));
        QCOMPARE(reg.readString(Key::Main, "CL_QRB"), QStringLiteral("CALL"));
        QCOMPARE(reg.readString(Key::Main, "WL_QRB"), QStringLiteral("WWL"));
        QCOMPARE(reg.readString(Key::Main, "DS_QRB"), QStringLiteral("0"));
        // Each default passed to readBool is the opposite of the expected value, so a value
        // missing from the file fails the check.
        QCOMPARE(reg.readBool(Key::Main, "EDI", false), true);
        QCOMPARE(reg.readBool(Key::Main, "LOCHK", true), false);
        QCOMPARE(reg.readBool(Key::Main, "PCSpeaker", true), false);
        QCOMPARE(reg.readString(Key::Main, "OwnLoc6"), QStringLiteral("D"));
        // Only their presence is checked, since the window's position depends on the screen.
        QVERIFY(reg.valueExists(Key::Main, "Left"));
        QVERIFY(reg.valueExists(Key::Main, "Top"));
    }

    void secondStartChangesNothing() {
        QDir().mkpath(dir());
        // Builds a window and closes it at once; this first run makes the file set.
        start().reset();
        const auto before = snapshot(dir());
        start().reset();
        // A second start on the same folder changes no file, byte for byte.
        QCOMPARE(snapshot(dir()), before);

        // One missing file is made alone.
        const QString lost = dir() + "/Log/432/URCALL432.qra";
        // remove returns true only if the file was there, so this also proves the first run made
        // it.
        QVERIFY(QFile::remove(lost));
        {
            auto w = start();
            w->ADOTable2->first();
            // Removing one band file must not make the start add the seed record to the
            // worked-locator table a second time.
            QCOMPARE(w->ADOTable2->recordCount(), 1); // the seed is not added twice
        }
        // The one remade file has the same bytes as before, and no other file changed.
        QCOMPARE(snapshot(dir()), before);
    }

    void figuresOfAnExistingLog_data() {
        // on144 is the number of 144 MHz QSOs and next the serial the window must offer; 99 QSOs
        // give "100", past three digits of padding.
        QTest::addColumn<int>("on144");
        QTest::addColumn<QString>("next");
        QTest::newRow("8") << 8 << "009";
        QTest::newRow("9") << 9 << "010";
        QTest::newRow("99") << 99 << "100";
    }
    void figuresOfAnExistingLog() {
        QFETCH(int, on144);
        QList<Qso> qsos;
        // Serial i is padded to three digits (8 gives "008"); i % 3 spreads the locators over
        // KO50AA, KO51AA and KO52AA, three squares for every row of data; each QSO has 100 km and
        // 100 points.
        for (int i = 1; i <= on144; ++i)
            qsos << Qso{"144",
                        QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')),
                        QStringLiteral("KO%1AA").arg(50 + i % 3),
                        "100",
                        "100",
                        ""};
        // The one 432 MHz QSO counts only in the whole-log totals, not in the 144 figures.
        qsos << Qso{"432", "001", "KN09AA", "700", "2800", ""};
        addQsos(qsos);
        auto w = start();
        w->show();
        QTEST(w->Edit17->text(), "next");
        QCOMPARE(w->StatusBar1->panel(5), QString::number(on144));
        // Band points are 100 per QSO: 8 QSOs give 800.
        QCOMPARE(w->Panel9->text(), QString::number(100 * on144));
        QCOMPARE(w->Panel10->text(), QStringLiteral("3"));
        // The 144 band's best distance; the 432 QSO's 700 km is not shown here.
        QCOMPARE(w->StatusBar1->panel(4), QStringLiteral("100 км"));
        // The whole-log total adds the 432 points: 8 QSOs give 800 + 2800 = 3600.
        QTRY_COMPARE(w->Panel1->text(), QString::number(100 * on144 + 2800));
        // Four squares in all: KO50, KO51 and KO52 on 144 and KN09 on 432.
        QCOMPARE(w->Panel2->text(), QStringLiteral("4"));
        // Each band's EDI file starts with that band's own points.
        QStringList lines;
        QVERIFY(platform::readLines(dir() + "/Log/432/URCALL.432", &lines, nullptr));
        QVERIFY(lines.contains("CToSc=2800"));
    }

    // Texts the operator reads whole: the longest previous-QSO line and the
    // longest position texts fit their panels, and the panels their window.
    void panelsShowTheirLongestTexts_data() {
        // The panel's object name and the longest text it must show whole.
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("text");
        QTest::newRow("previous QSO")
            << "Panel11"
            << "14.12.26  10:17  10000  SSB  Sent: 1234  Rcvd: 1234  KO61AB";
        QTest::newRow("latitude") << "Panel7"
                                  << "89°59'59'' S";
        QTest::newRow("longitude") << "Panel8"
                                   << "179°59'59'' W";
        QTest::newRow("band points") << "Panel9"
                                     << "9999999";
        QTest::newRow("band squares") << "Panel10"
                                      << "9999";
        QTest::newRow("dupes") << "PanelDUP"
                               << "9999";
    }
    void panelsShowTheirLongestTexts() {
        QFETCH(QString, panel);
        QFETCH(QString, text);
        QDir().mkpath(dir());
        auto w = start();
        w->show();
        // Looked up by object name; the widget must be a QLabel, or the next check fails.
        auto *l = w->findChild<QLabel *>(panel);
        QVERIFY(l);
        l->setText(text);
        // The text must fit the contents rect, the label's area inside its frame and margins.
        QVERIFY2(l->fontMetrics().horizontalAdvance(text) <= l->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 of %2 px")
                                .arg(l->fontMetrics().horizontalAdvance(text))
                                .arg(l->contentsRect().width())));
        // The label's rect mapped into window coordinates must lie inside the window, and the
        // label inside its parent, so neither the window nor a group box cuts it off.
        const QRect inWindow(l->mapTo(w.get(), QPoint(0, 0)), l->size());
        QVERIFY(w->rect().contains(inWindow));
        QVERIFY(l->parentWidget()->rect().contains(l->geometry()));
        // Read at a glance: never below eight points.
        QVERIFY2(l->font().pointSizeF() >= 8, qPrintable(QString::number(l->font().pointSizeF())));
    }

    // No caption touches its box: the caption's text ends before the box
    // begins, with room between.
    void captionsClearOfTheirBoxes_data() {
        // A caption label and the widget it names, both looked up by object name.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("box");
        QTest::newRow("CALL") << "Label7"
                              << "Edit3";
        QTest::newRow("NR") << "Label8"
                            << "Edit4";
        QTest::newRow("LOC") << "Label9"
                             << "Edit6";
        QTest::newRow("points") << "LabelPts"
                                << "Panel9";
        QTest::newRow("QTH") << "LabelLoc"
                             << "Panel10";
        QTest::newRow("DUP") << "LabelDup"
                             << "PanelDUP";
        QTest::newRow("QTF") << "Label3"
                             << "Panel5";
        QTest::newRow("QRB") << "Label4"
                             << "Panel6";
        QTest::newRow("LT") << "Label5"
                            << "Panel7";
        QTest::newRow("LN") << "Label6"
                            << "Panel8";
    }
    void captionsClearOfTheirBoxes() {
        QFETCH(QString, caption);
        QFETCH(QString, box);
        QDir().mkpath(dir());
        auto w = start();
        w->show();
        auto *l = w->findChild<QLabel *>(caption);
        auto *b = w->findChild<QWidget *>(box);
        QVERIFY(l && b);
        // The text's end in window coordinates is the contents rect's left edge plus the text
        // width, which holds for left-aligned text: contents at x=10 with a 40 px text end at 50,
        // so the box must start at 53 or later.
        const int textEnd = l->mapTo(w.get(), l->contentsRect().topLeft()).x() +
                            l->fontMetrics().horizontalAdvance(l->text());
        const int boxStart = b->mapTo(w.get(), QPoint(0, 0)).x();
        QVERIFY2(
            textEnd + 3 <= boxStart,
            qPrintable(QStringLiteral("text ends at %1, box at %2").arg(textEnd).arg(boxStart)));
        // Beyond the text gap, the two widgets' whole rects must not overlap either.
        QVERIFY(!QRect(l->mapTo(w.get(), QPoint(0, 0)), l->size())
                     .intersects(QRect(b->mapTo(w.get(), QPoint(0, 0)), b->size())));
    }

    // The log grid shows a whole QSO row at the window's size, the widest
    // texts of every field whole, without a horizontal scroll bar.
    void logGridShowsAWholeRow() {
        QDir().mkpath(dir());
        // The widest text of each of the thirteen CONTEST columns, in the table's column order.
        const QStringList widest{"28.12.26", "23:59",   "10000", "SSB",  "OE/DL1ABC/MM",
                                 "599",      "9999",    "599",   "9999", "KN88MM",
                                 "20000",    "9999999", "KN88"};
        {
            auto db = platform::Database::openDataLink(dir() + QStringLiteral("/contest.udl"));
            platform::DataSet t(*db, QStringLiteral("CONTEST"));
            t.open();
            t.append();
            for (int i = 0; i < widest.size(); ++i)
                t.setFieldText(i, widest[i]);
            t.post();
        }
        auto w = start();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // With the filter off the one row shows, whatever its band.
        w->ADOTable1->setFiltered(false);
        QTableView *grid = w->DBGrid1;
        QCOMPARE(grid->model()->rowCount(), 1);
        // QTRY waits while the layout settles; a maximum of 0 means the grid cannot scroll
        // sideways.
        QTRY_COMPARE(grid->horizontalScrollBar()->maximum(), 0);
        const int view = grid->viewport()->width();
        for (int c = 0; c < widest.size(); ++c) {
            // columnViewportPosition gives -1 for a column that is not shown, so left >= 0 also
            // proves each column is visible.
            const int left = grid->columnViewportPosition(c);
            const int width = grid->columnWidth(c);
            QVERIFY2(left >= 0 && left + width <= view,
                     qPrintable(QStringLiteral("column %1 at %2+%3 of %4")
                                    .arg(c)
                                    .arg(left)
                                    .arg(width)
                                    .arg(view)));
            QCOMPARE(grid->model()->index(0, c).data().toString(), widest[c]);
            // Six pixels are left beside the text for the cell's padding.
            QVERIFY2(grid->fontMetrics().horizontalAdvance(widest[c]) + 6 <= width,
                     qPrintable(widest[c]));
        }
        QVERIFY(grid->font().pointSizeF() >= 8);
    }

    void otherBandsOnlyAndBadNumbers() {
        // The second row gets UR2ABC from the counter and the third names UR2ABC itself, so 144
        // MHz holds that call twice; the second row's QRB and PTS cannot be read as numbers.
        addQsos({Qso{"432", "005", "KN09AA", "700", "2800", ""},
                 Qso{"144", "006", "KO50AA", "1x0", "", ""},
                 Qso{"144", "007", "KO50AB", "100", "0", "DUPE", "UR2ABC"}});
        auto w = start();
        // A serial never repeats: the largest one on the band plus one.
        QCOMPARE(w->Edit17->text(), QStringLiteral("008"));
        // The one dupe is the repeated UR2ABC.
        QCOMPARE(w->PanelDUP->text(), QStringLiteral("1"));
        // Neither 144 row gives points: the empty PTS counts 0 and the dupe has PTS "0".
        QCOMPARE(w->Panel9->text(), QStringLiteral("0"));
        // The dupe's 100 km does not count and the unreadable "1x0" counts 0, so no distance
        // shows.
        QCOMPARE(w->StatusBar1->panel(4), QStringLiteral("0 км"));
        // The unreadable numbers are reported once each, in Ukrainian, naming
        // the QSO; start-up went on to the end.
        w->show();
        // Only the 432 QSO gives points to the whole-log total.
        QTRY_COMPARE(w->Panel1->text(), QStringLiteral("2800"));
        QStringList told;
        // One box may carry several messages, one per line, so every box is split into lines
        // before the filter.
        for (const auto &b : platform::MessageBoxes::shown())
            told << b.text.split(QLatin1Char('\n'));
        QCOMPARE(told.filter(QStringLiteral("не є цілим числом")),
                 QStringList({QStringLiteral("QSO з UR2ABC (144 МГц, 13.12.26 10:00): QRB \"1x0\" "
                                             "не є цілим числом, враховано 0"),
                              QStringLiteral("QSO з UR2ABC (144 МГц, 13.12.26 10:00): PTS \"\" не "
                                             "є цілим числом, враховано 0")}));
        // The 10 GHz band has no QSO, yet its file set is made.
        QVERIFY(QFile::exists(dir() + "/Log/10000/URCALL.10g"));
    }

    void mistypedSettingsTakeDefaults() {
        {
            // A settings file written before the first start, with some values unreadable for
            // their kind and some valid.
            platform::SettingsRegistry reg(ini());
            reg.openKey(Key::Main);
            reg.writeString(Key::Main, "Left", "abc");
            reg.writeString(Key::Main, "GMToffset", "-3");
            reg.writeString(Key::Main, "CWSpeed", "fast");
            reg.writeString(Key::Main, "EDI", "maybe");
            reg.writeString(Key::Main, "Own_Call", "UT1ABC");
            // Written to disk before start opens its own registry on the same file.
            reg.sync();
        }
        QDir().mkpath(dir());
        auto w = start();
        // A valid negative offset is kept.
        QCOMPARE(w->UpDown1->value(), -3);
        // An unreadable speed shows 150, not the 99 of a fresh first run.
        QCOMPARE(w->Edit18->text(), QStringLiteral("150"));
        // The EDI option shows checked when its stored value is not a boolean.
        QVERIFY(w->MEdi->isChecked());
        QCOMPARE(w->Edit1->text(), QStringLiteral("UT1ABC"));
        // The locator and the file-name form are missing: defaults and the call's own form.
        QCOMPARE(w->ownLocatorText(), QStringLiteral("URGRID"));
        // The file names come from Own_Call, since OwnCall, the file-name form, was never written.
        QVERIFY(QFile::exists(dir() + "/Log/144/UT1ABC.144"));
    }

    void ownCallCommit() {
        auto w = startWithOwnPosition();
        // startWithOwnPosition could only record its failure, so the test stops here.
        if (QTest::currentTestFailed())
            return;
        w->Edit1->setFocus();
        w->Edit1->setText("DL/UR5ABC");
        // A focus change is what commits the call; setting the text alone commits nothing.
        w->Edit3->setFocus(); // leaving the own call commits it and moves on to Edit2
        QCOMPARE(QApplication::focusWidget(), w->Edit2);
        platform::SettingsRegistry reg(ini());
        QCOMPARE(reg.readString(Key::Main, "Own_Call"), QStringLiteral("DL/UR5ABC"));
        // The file-name form has the "/" turned into "_": DL/UR5ABC is stored as DL_UR5ABC.
        QCOMPARE(reg.readString(Key::Main, "OwnCall"), QStringLiteral("DL_UR5ABC"));
        // The call is also stored under the Contest key.
        QCOMPARE(reg.readString(Key::Contest, "PCall"), QStringLiteral("DL/UR5ABC"));

        // Anything that cannot name a file is refused and the committed call stays.
        w->Edit1->setFocus();
        // "../X" would point outside the folder once used in a file name.
        w->Edit1->setText("../X");
        w->Edit3->setFocus();
        QCOMPARE(w->Edit1->text(), QStringLiteral("DL/UR5ABC"));
        // One message for the refused call, and the box shows the committed call again.
        QCOMPARE(platform::MessageBoxes::shown().size(), 1);
        // The stored file-name form still holds the committed call.
        QCOMPARE(reg.readString(Key::Main, "OwnCall"), QStringLiteral("DL_UR5ABC"));
    }

    void ownLocatorCommitPatchesThePlaceholder() {
        auto w = startWithOwnPosition();
        if (QTest::currentTestFailed())
            return;
        w->Edit1->setFocus();
        w->Edit1->setText("UR5ABC");
        // The call is committed first, so the file set is renamed for UR5ABC, not URCALL.
        w->Edit16->setFocus(); // commits the call; the focus ends in Edit2
        const QString loc = "KO50HK";
        // The six own-locator boxes take one character each, in order.
        std::array<QLineEdit *, 6> own{w->Edit2,  w->Edit12, w->Edit13,
                                       w->Edit14, w->Edit15, w->Edit16};
        for (int i = 0; i < 6; ++i) {
            // Each box gets the focus before its text, as the operator would type it.
            own[i]->setFocus();
            own[i]->setText(loc.mid(i, 1));
        }
        w->Edit3->setFocus(); // leaving Edit16 commits the locator and the file set
        QVERIFY(w->GroupBox3->isVisible());
        QVERIFY(!w->GroupBox2->isVisible());
        QStringList sum;
        QVERIFY(platform::readLines(dir() + "/Log/sum.log", &sum, nullptr));
        // The summary's heading line now holds the committed call and locator in place of URCALL
        // and URGRID.
        QCOMPARE(sum.value(1), QStringLiteral(" UR5ABC    KO50HK"));
        QStringList band;
        QVERIFY(platform::readLines(dir() + "/Log/144/144.log", &band, nullptr));
        QCOMPARE(band.value(1), QStringLiteral(" 144MHz    UR5ABC    KO50HK"));
        QVERIFY(QFile::exists(dir() + "/Log/144/UR5ABC.144"));
        // The files named for the placeholder call are gone, not left beside the renamed ones.
        QVERIFY(!QFile::exists(dir() + "/Log/144/URCALL.144"));
        QVERIFY(!QFile::exists(dir() + "/Log/144/URCALL144.qra"));
    }

    // A log database that cannot be opened ends the program after one
    // message naming the file and the reason: no other window, no settings,
    // no file of the log file set, nothing written at all.
    void unopenableLogEndsTheProgram_data() {
        // The kind of damage, the path the message must name relative to the folder, and a phrase
        // of the reason the message must contain.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("reason");
        QTest::newRow("random bytes") << "random"
                                      << "contest.db"
                                      << "не база даних SQLite";
        QTest::newRow("a folder") << "folder"
                                  << "contest.db"
                                  << "це тека";
        QTest::newRow("data link to a missing folder") << "udl"
                                                       << "gone/log.db"
                                                       << "не існує";
        QTest::newRow("a table short of columns") << "columns"
                                                  << "contest.db"
                                                  << "немає стовпця";
        QTest::newRow("a damaged page") << "page"
                                        << "contest.db"
                                        << "база даних пошкоджена";
    }
    void unopenableLogEndsTheProgram() {
        QFETCH(QString, kind);
        QFETCH(QString, named);
        QFETCH(QString, reason);
        QDir().mkpath(dir());
        const QString db = dir() + QStringLiteral("/contest.db");
        if (kind == "random") {
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 4096 bytes that do not begin with an SQLite header.
            f.write(QByteArray(4096, '\x5a'));
        } else if (kind == "folder") {
            // A folder stands where the database file should be.
            QVERIFY(QDir().mkpath(db));
        } else if (kind == "udl") {
            QFile f(dir() + QStringLiteral("/contest.udl"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The data link points to a database whose folder does not exist, so the message names
            // dir/gone/log.db.
            f.write("[oledb]\r\nProvider=SQLite;Data Source=gone/log.db\r\n");
        } else if (kind == "page") {
            // Two hundred rows with long notes make the file longer than three 4096-byte pages.
            addQsos(QList<Qso>(200, Qso{"144", "001", "KN29AA", "100", "100",
                                        "long notes "
                                        "to fill pages"}));
            QFile f(db);
            QVERIFY(f.size() > 3 * 4096);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(4096));
            // Overwrites bytes 4096 to 8191 while leaving the header page whole, so the file still
            // opens as a database.
            f.write(QByteArray(4096, '\x5a'));
        } else {
            auto log = platform::Database::openFile(db);
            // The table is left one column short.
            log->exec("ALTER TABLE CONTEST DROP COLUMN NOTES");
        }
        // Names, bytes outside the database, and the database's own bytes are kept apart, since
        // snapshot skips the database.
        QStringList before = QDir(dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const auto bytes = snapshot(dir());
        const QByteArray dbBytes = [&] {
            QFile f(db);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        // RunProgram returns 1 for a start that ends.
        QCOMPARE(RunProgram(dir(), std::make_unique<platform::SettingsRegistry>(ini())), 1);
        QCOMPARE(platform::MessageBoxes::shown().size(), 1);
        const auto box = platform::MessageBoxes::shown().first();
        QCOMPARE(box.icon, platform::MessageBoxes::Icon::Error);
        // The message names the path in the platform's separators.
        QVERIFY2(box.text.contains(QDir::toNativeSeparators(dir() + u'/' + named)),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(reason), qPrintable(box.text));
        // No main window was kept.
        QVERIFY(FMain.isNull());
        QCOMPARE(QDir(dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QCOMPARE(snapshot(dir()), bytes);
        QFile f(db);
        QCOMPARE(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), dbBytes);
        // The settings file was never created, so nothing was written on the way out either.
        QVERIFY(!QFile::exists(ini()));
    }

    // A second copy on a folder another program holds says so, naming the
    // folder, and ends with 1 before it writes anything.
    void secondCopyIsRefused() {
        QDir().mkpath(dir());
        // Another process holds the contest folder for the whole test.
        FolderHolder first;
        QVERIFY(first.start(dir()));
        QCOMPARE(RunProgram(dir(), std::make_unique<platform::SettingsRegistry>(ini())), 1);
        QCOMPARE(platform::MessageBoxes::shown().size(), 1);
        const auto box = platform::MessageBoxes::shown().first();
        QCOMPARE(box.icon, platform::MessageBoxes::Icon::Error);
        QVERIFY2(box.text.contains(QDir::toNativeSeparators(dir())), qPrintable(box.text));
        QVERIFY(FMain.isNull());
        // Hidden entries count too, so the refused copy left no marker or lock of its own.
        QVERIFY(QDir(dir())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
        // The settings file is never made.
        QVERIFY(!QFile::exists(ini()));
    }

    // Three QSOs saved by the program on 144 MHz, as a contest leaves the
    // folder: the text logs with their lines, the EDI file with its
    // records, the worked-square files and the snapshot with its rows.
    void logThreeQsos() {
        QDir().mkpath(dir());
        {
            platform::SettingsRegistry reg(ini());
            // The own-station settings are written first, so this start takes them and builds its
            // file set with that call instead of the placeholder.
            app::writeFirstRunSettings(reg, apptest::ownStationSettings());
        }
        auto w = start();
        const QStringList calls{"UR1ABC", "UR2ABC", "UR3ABC"};
        const QStringList locators{"KN39AB", "KO50AA", "KN18CD"};
        for (int q = 0; q < 3; ++q) {
            w->Edit3->setText(calls[q]);
            // The six locator boxes take one character each.
            QLineEdit *boxes[] = {w->Edit6, w->Edit7, w->Edit8, w->Edit9, w->Edit10, w->Edit11};
            for (int i = 0; i < 6; ++i)
                boxes[i]->setText(locators[q].mid(i, 1));
            // The QSOs carry the numbers 1, 2 and 3.
            w->Edit5->setText(QString::number(q + 1));
            // Each click saves one QSO from the boxes.
            w->BtnSave->click();
        }
        QCOMPARE(w->ADOTable1->recordCount(), 3);
        // No QSO raised a message.
        QVERIFY(platform::MessageBoxes::shown().isEmpty());
    }

    // The database missing, a file of 0 bytes or a valid database without a
    // QSO, beside a folder whose files hold QSOs or hold none. A folder
    // without QSOs starts as always. Otherwise the operator is told what was
    // found; "Ні" ends a start without a log before anything is written and
    // goes on with an existing empty log, writing nothing either; "Так"
    // brings back every QSO of the snapshot, and every file the log writes
    // is again as the contest left it. The copy a killed restore left beside
    // the database is gone after the start, whatever the answer.
    void lostDatabase_data() {
        QTest::addColumn<QString>("database");   // "missing", "0 bytes", "empty"
        QTest::addColumn<QString>("files");      // "none", "skeletons", "QSOs", "QSOs, no copy"
        QTest::addColumn<int>("answer");         // queued for a question; 0: none asked
        QTest::addColumn<int>("box");            // -1 none, else the icon shown
        QTest::addColumn<bool>("runs");          // the program goes on
        QTest::addColumn<int>("qsos");           // in the log once it runs
        QTest::addColumn<bool>("killedRestore"); // a killed restore's copy beside the database
        // Button ids are queued as answers; icons are stored as ints in the data rows.
        const int yes = platform::MessageBoxes::IdYes, no = platform::MessageBoxes::IdNo;
        const int question = int(platform::MessageBoxes::Icon::Question);
        const int warning = int(platform::MessageBoxes::Icon::Warning);
        // Without QSOs in the files no question is asked and the program runs on an empty log.
        for (const char *db : {"missing", "0 bytes", "empty"}) {
            QTest::addRow("%s, no files", db) << db << "none" << 0 << -1 << true << 0 << false;
            QTest::addRow("%s, skeletons", db)
                << db << "skeletons" << 0 << -1 << true << 0 << false;
        }
        QTest::newRow("missing, QSOs, Ні") << "missing"
                                           << "QSOs" << no << question << false << 0 << false;
        QTest::newRow("missing, QSOs, Так") << "missing"
                                            << "QSOs" << yes << question << true << 3 << false;
        QTest::newRow("0 bytes, QSOs, Ні") << "0 bytes"
                                           << "QSOs" << no << question << false << 0 << false;
        QTest::newRow("0 bytes, QSOs, Так") << "0 bytes"
                                            << "QSOs" << yes << question << true << 3 << false;
        QTest::newRow("empty, QSOs, Ні") << "empty"
                                         << "QSOs" << no << question << true << 0 << false;
        QTest::newRow("empty, QSOs, Так") << "empty"
                                          << "QSOs" << yes << question << true << 3 << false;
        QTest::newRow("missing, no copy, Ні")
            << "missing"
            << "QSOs, no copy" << no << question << false << 0 << false;
        // Without base.log nothing can be brought back, so a yes still gives an empty log.
        QTest::newRow("missing, no copy, Так")
            << "missing"
            << "QSOs, no copy" << yes << question << true << 0 << false;
        // An existing empty log beside files without a copy only gets a warning, with no question.
        QTest::newRow("empty, no copy") << "empty"
                                        << "QSOs, no copy" << 0 << warning << true << 0 << false;
        QTest::newRow("missing, QSOs, Ні, a killed restore")
            << "missing"
            << "QSOs" << no << question << false << 0 << true;
        QTest::newRow("0 bytes, QSOs, Ні, a killed restore")
            << "0 bytes"
            << "QSOs" << no << question << false << 0 << true;
        QTest::newRow("missing, QSOs, Так, a killed restore")
            << "missing"
            << "QSOs" << yes << question << true << 3 << true;
    }
    void lostDatabase() {
        QFETCH(QString, database);
        QFETCH(QString, files);
        QFETCH(int, answer);
        QFETCH(int, box);
        QFETCH(bool, runs);
        QFETCH(int, qsos);
        QFETCH(bool, killedRestore);
        const QString db = dir() + QStringLiteral("/contest.db");
        QMap<QString, QByteArray> logged;
        // With no files the folder is made bare; "empty" adds a database with no QSO through the
        // data link.
        if (files == QLatin1String("none")) {
            QDir().mkpath(dir());
            if (database == QLatin1String("empty"))
                platform::Database::openDataLink(dir() + QStringLiteral("/contest.udl"));
        } else {
            if (files == QLatin1String("skeletons")) {
                QDir().mkpath(dir());
                // A first start's file set, without a QSO.
                start().reset();
            } else {
                logThreeQsos();
            }
            // What the contest left, recorded before the database is taken away.
            logged = everything(dir());
            if (files == QLatin1String("QSOs, no copy"))
                QVERIFY(QFile::remove(dir() + QStringLiteral("/Log/base.log")));
            if (database == QLatin1String("empty"))
                platform::Database::openFile(db)->exec("DELETE FROM CONTEST");
            else
                QVERIFY(QFile::remove(db));
        }
        // Opening for writing makes the file or cuts it to 0 bytes.
        if (database == QLatin1String("0 bytes")) {
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Recorded after the damage, to prove a "no" answer wrote nothing.
        const auto before = everything(dir());
        const QByteArray settingsBefore = [&] {
            QFile f(ini());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        platform::MessageBoxes::clearShown();
        // An answer is queued only for rows that expect a question.
        if (answer)
            platform::MessageBoxes::queueAnswer(answer);
        const QString copy = platform::temporaryPath(db, QStringLiteral("restore"));
        const QStringList copyFiles{copy, copy + QStringLiteral("-journal")};
        // A half-built copy and its journal, as a killed restore leaves them.
        if (killedRestore)
            for (const QString &file : copyFiles) {
                QFile f(file);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("half built");
            }

        auto w = start();
        for (const QString &file : copyFiles)
            QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
        const auto shown = platform::MessageBoxes::shown();
        QCOMPARE(shown.size(), box < 0 ? 0 : 1);
        if (box >= 0) {
            QCOMPARE(int(shown[0].icon), box);
            if (box == int(platform::MessageBoxes::Icon::Question))
                QCOMPARE(shown[0].buttons, platform::MessageBoxes::Buttons::YesNoDefaultNo);
            // What was found, file by file.
            QStringList found{"Log/sum.log: 3 QSO", "Log/144/144.log: 3 QSO",
                              "Log/144/UT5ZZ.144: 3 QSO"};
            if (files == QLatin1String("QSOs"))
                found << "Log/base.log: 3 QSO";
            for (const QString &f : found)
                QVERIFY2(shown[0].text.contains(f), qPrintable(shown[0].text));
            // The message names the database's path in native separators.
            QVERIFY2(shown[0].text.contains(QDir::toNativeSeparators(db)),
                     qPrintable(shown[0].text));
        }
        // Whether the program went on with an open log.
        QCOMPARE(w->logOpen(), runs);
        if (runs) {
            // The log holds the QSOs the row expects: 3 after a restore, else 0.
            platform::Statement count(*w->database(), "SELECT COUNT(*) FROM CONTEST");
            QVERIFY(count.step());
            QCOMPARE(count.int64(0), qsos);
        }
        // The window is closed before the checks, so the files and settings it writes on close are
        // counted.
        w.reset();

        if (answer == platform::MessageBoxes::IdNo) {
            // Nothing written: every file and the settings as they were.
            const auto after = everything(dir());
            QVERIFY2(after == before, qPrintable(firstDifference(before, after)));
            // A window that ran writes the settings when it closes, so the settings are compared
            // only when no window ran.
            if (!runs) {
                QFile f(ini());
                QCOMPARE(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), settingsBefore);
            }
        }
        if (qsos > 0) {
            // The snapshot's QSOs are the log again, and every file of the
            // 144 MHz contest is as it left it; the other bands, without
            // QSOs, keep the file set's files (no count of records, no
            // square list).
            const auto contestFiles = [](QMap<QString, QByteArray> files) {
                // Drops the files of other bands, those two slashes deep in Log/ outside Log/144/,
                // for example "Log/432/UT5ZZ.432", as well as the Data/loc files of other bands
                // and the database files; "Log/sum.log" has one slash and is kept.
                files.removeIf([](const auto &f) {
                    const QString &k = f.key();
                    const bool otherBand =
                        (k.startsWith(QLatin1String("Log/")) && k.count(u'/') == 2 &&
                         !k.startsWith(QLatin1String("Log/144/"))) ||
                        (k.startsWith(QLatin1String("Data/loc")) &&
                         !k.startsWith(QLatin1String("Data/loc144.")));
                    return otherBand || k.startsWith(QLatin1String("contest."));
                });
                return files;
            };
            const auto after = contestFiles(everything(dir()));
            logged = contestFiles(logged);
            // After the restore every 144 MHz file and each shared file has the bytes the contest
            // left.
            QVERIFY2(after == logged, qPrintable(firstDifference(logged, after)));
            // The 432 EDI file is rewritten without a QSO: a count field with no number and an
            // empty records section.
            QVERIFY(everything(dir())
                        .value(QStringLiteral("Log/432/UT5ZZ.432"))
                        .contains("\r\nCQSOs=;1\r\n"));
            QVERIFY(everything(dir())
                        .value(QStringLiteral("Log/432/UT5ZZ.432"))
                        .contains("\r\n[QSORecords;]\r\n"));
            // A band without QSOs gets no square list.
            QVERIFY(!everything(dir()).contains(QStringLiteral("Data/loc432.qth")));
        }
    }

    void closeWritesSettingsBack() {
        QDir().mkpath(dir());
        {
            auto w = start();
            w->Edit18->setText("120");
            w->UpDown1->setValue(-1);
            // The figures on show at close are what is saved, not figures read from the log.
            w->showBestDx({"UR5ABC", "KN39AB", "146"}); // the figures shown last
        }
        platform::SettingsRegistry reg(ini());
        QCOMPARE(reg.readString(Key::Main, "CWSpeed"), QStringLiteral("120"));
        // GMToffset holds the spin box value, negative values included.
        QCOMPARE(reg.readString(Key::Main, "GMToffset"), QStringLiteral("-1"));
        QCOMPARE(reg.readString(Key::Main, "CL_QRB"), QStringLiteral("UR5ABC"));
        // The best distance written is the one shown last, 146.
        QCOMPARE(reg.readString(Key::Main, "DS_QRB"), QStringLiteral("146"));
    }
};

// Builds the application object and runs every private slot in order, each data row of a test as a
// case of its own.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
