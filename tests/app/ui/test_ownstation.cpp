// The own station typed into the main window as an operator does it: keys
// into the focused box, Enter out of the own-call box and out of the last
// own-locator box; then the settings, the file set, the station data window
// and where the focus lands.

#include "test_commands_fixture.h"

#include "common/bands.h"
#include "common/qsofields.h"
#include "entry/locator.h"
#include "logcore/owed.h"
#include "logging/golden.h"
#include "logging/reg1test.h"
#include "logging/squares.h"
#include "platform/database.h"
#include "platform/settings.h"
#include "platform/textfile.h"
#include "setup/logfileset.h"
#include "setup/ui/setupwindows.h"

#include "fulldisk.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>

using Key = platform::SettingsRegistry::Key;

class TestOwnStation : public QObject {
    Q_OBJECT
    MainWindowFixture f;

    // Opens the own-position group from its menu item, or with Alt+H; the
    // focus is in the own-call box then, its call selected so that the call
    // typed replaces it.
    void openOwnPosition(bool altH = false) {
        if (altH)
            MainWindowFixture::key(Qt::Key_H, Qt::AltModifier);
        else
            f.w->MPos->trigger();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.w->Edit1));
        QVERIFY(f.w->GroupBox2->isVisible());
        QCOMPARE(f.w->Edit1->selectedText(), f.w->Edit1->text());
    }

    void typeKeys(const QString &text) {
        for (const QChar c : text)
            MainWindowFixture::key(c.toUpper().unicode());
    }

    // The operator's whole entry of a station: Alt+H, the call over the one
    // shown, Enter, the locator, Enter.
    void enterOwnStation(const QString &call, const QString &locator) {
        openOwnPosition(true);
        typeKeys(call);
        QCOMPARE(f.w->Edit1->text(), call.toUpper()); // "URCALL" replaced, not prefixed
        MainWindowFixture::key(Qt::Key_Return);
        typeKeys(locator);
        MainWindowFixture::key(Qt::Key_Return);
    }

    QString line2(const QString &path) {
        QStringList lines;
        platform::readLines(path, &lines, nullptr);
        return lines.value(1);
    }

    // The own locator corrected with Alt+H, the own call kept; the focus
    // back in the call box.
    void correctOwnLocator(const QString &locator) {
        MainWindowFixture::key(Qt::Key_H, Qt::AltModifier);
        QTRY_COMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit1"));
        MainWindowFixture::key(Qt::Key_Return); // the call stays
        typeKeys(locator);
        MainWindowFixture::key(Qt::Key_Return);
        QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit3"));
    }

    // The entry row filled and saved on the band shown.
    void saveQso(const QString &call, const QString &serial, const QString &locator) {
        TFMain *w = f.w;
        w->Edit3->setFocus(Qt::MouseFocusReason);
        w->Edit3->setText(call);
        for (int k = 0; k < 6; ++k)
            w->findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(6 + k))
                ->setText(locator.mid(k, 1));
        w->Edit5->setText(serial);
        w->BtnSaveClick();
    }

    static reg1test::File edi(const QString &path) {
        QStringList lines;
        platform::readLines(path, &lines, nullptr);
        return reg1test::read(lines);
    }

    // Every file that shows the own station or is named by its call shows
    // the call and locator committed, and the files of the call hold the
    // log: the one QSO, logged on 144 MHz.
    void checkStationFiles(const QString &call, const QString &locator) {
        const QString station = QStringLiteral("%1    %2").arg(call, locator);
        QCOMPARE(line2(f.dir() + "/Log/sum.log"), QLatin1Char(' ') + station);
        for (int i = 0; i < int(quill::kBands.size()); ++i) {
            const auto paths = setup::bandPaths(f.dir(), i, call);
            QVERIFY2(line2(paths.bandLog).endsWith(station), qPrintable(line2(paths.bandLog)));
            QVERIFY2(line2(paths.summary).contains(call), qPrintable(paths.summary));
            const reg1test::File file = edi(paths.edi);
            QCOMPARE(file.error, QString());
            QCOMPARE(file.header.value("PCall"), call);
            QCOMPARE(file.header.value("PWWLo"), locator);
            QCOMPARE(file.records.size(), i == 1 ? 1 : 0);
        }
    }

    // Empty when the 144 MHz files of `call` hold the band's QSOs as the
    // log has them: the EDI file a record per QSO in log order, its header
    // figures those the records add up to (with `ediOff`: no EDI file at
    // all); the summary, the worked-square list and the history a row per
    // square worked, per QSO. Else what differs.
    QString bandFilesDiffer(bool ediOff, const QString &call = QStringLiteral("UR5ABC")) {
        const auto paths = setup::bandPaths(f.dir(), 1, call);
        QStringList calls;
        QSet<QString> worked;
        platform::Statement st(*f.w->database(),
                               "SELECT CALL, QRA FROM CONTEST WHERE BAND = '144' ORDER BY rowid");
        while (st.step()) {
            calls << st.text(0);
            worked.insert(st.text(1).left(4));
        }
        QStringList problems;
        if (ediOff && QFile::exists(paths.edi))
            problems << QStringLiteral("an EDI file with EDI output off");
        if (!ediOff) {
            const reg1test::File e = edi(paths.edi);
            if (!e.error.isEmpty())
                problems << QStringLiteral("EDI: ") + e.error;
            QStringList recorded;
            int valid = 0, points = 0, newSquares = 0, best = -1;
            QString odx;
            for (const QStringList &r : e.records) {
                recorded << r.value(2);
                valid += r.value(14) == QLatin1String("D") ? 0 : 1;
                newSquares += r.value(12) == QLatin1String("N") ? 1 : 0;
                const int p = r.value(10).toInt();
                points += p;
                if (p > best) { // 144 MHz: a QSO's points are its km
                    best = p;
                    odx = QStringLiteral("%1;%2;%3").arg(r.value(2), r.value(9)).arg(p);
                }
            }
            if (recorded != calls)
                problems << QStringLiteral("EDI records ") + recorded.join(',');
            const QStringList header{e.header.value("CQSOs"), e.header.value("CToSc"),
                                     e.header.value("CWWLs").section(';', 0, 0),
                                     e.header.value("CODXC")};
            const QStringList figures{QStringLiteral("%1;1").arg(valid), QString::number(points),
                                      QString::number(newSquares), odx};
            if (header != figures)
                problems << QStringLiteral("EDI header %1 for records adding up to %2")
                                .arg(header.join(' '), figures.join(' '));
        }
        const auto squaresOf = [](const QStringList &lines) {
            static const QRegularExpression row(QStringLiteral("^ [A-R]{2}[0-9]{2}  "));
            QSet<QString> out;
            for (const QString &l : lines)
                if (row.match(l).hasMatch())
                    out.insert(l.mid(1, 4));
            return out;
        };
        QStringList summary;
        platform::readLines(paths.summary, &summary, nullptr);
        if (squaresOf(summary) != worked ||
            !summary.value(1).endsWith(QStringLiteral("Total WWLs - %1").arg(worked.size())))
            problems << QStringLiteral("summary: ") + summary.mid(0, 8).join('|');
        QStringList list, history;
        platform::readLines(logging::squareListPath(f.dir(), 1), &list, nullptr);
        platform::readLines(logging::squareHistoryPath(f.dir(), 1), &history, nullptr);
        if (squaresOf(list) != worked)
            problems << QStringLiteral("square list: ") + list.join('|');
        if (history.size() != calls.size())
            problems << QStringLiteral("square history: %1 rows").arg(history.size());
        return problems.join(QLatin1Char('\n'));
    }

    // Empty when every text log and the 144 MHz files of `call` hold the
    // log: sum.log a line per QSO, the 144 MHz log a line per 144 MHz QSO
    // and its summary line, the EDI file (unless `ediOff`) its header
    // figures as the log has them (CToSc the band's points), and
    // bandFilesDiffer. Else what differs.
    QString filesDifferFromTheLog(const QString &call, bool ediOff) {
        QStringList problems;
        QStringList all, on144;
        int points = 0;
        platform::Statement st(*f.w->database(),
                               "SELECT CALL, BAND, PTS FROM CONTEST ORDER BY rowid");
        while (st.step()) {
            all << st.text(0);
            if (st.text(1) == QLatin1String("144")) {
                on144 << st.text(0);
                points += st.text(2).toInt();
            }
        }
        const auto lacking = [](const QString &path, const QStringList &calls) {
            QStringList lines;
            platform::readLines(path, &lines, nullptr);
            QStringList out;
            for (const QString &c : calls)
                if (lines.filter(QStringLiteral("  %1 ").arg(c)).size() != calls.count(c))
                    out << c;
            return out.isEmpty() ? QString() : path + QStringLiteral(" lacks ") + out.join(' ');
        };
        const QString bandLog = setup::bandPaths(f.dir(), 1, call).bandLog;
        for (const QString &p : {lacking(setup::sumLogPath(f.dir()), all), lacking(bandLog, on144)})
            if (!p.isEmpty())
                problems << p;
        QStringList lines;
        platform::readLines(bandLog, &lines, nullptr);
        // One of the band's QSOs is a dupe.
        if (lines.filter(QStringLiteral("Valid QSOs - %1 ").arg(on144.size() - 1)).size() != 1)
            problems << QStringLiteral("band log summary: ") + lines.join('|');
        if (!ediOff) {
            const QString got = edi(setup::bandPaths(f.dir(), 1, call).edi).header.value("CToSc");
            if (got != QString::number(points))
                problems << QStringLiteral("CToSc=%1, the log's %2").arg(got).arg(points);
        }
        const QString band = bandFilesDiffer(ediOff, call);
        if (!band.isEmpty())
            problems << band;
        return problems.join(QLatin1Char('\n'));
    }

private slots:
    void init() { f.init(); }
    void cleanup() {
        fulldisk::clear();
        f.stop();
    }

    void stationTypedAndCommittedByKeys() {
        f.start();
        openOwnPosition();
        typeKeys("ur5abc");
        MainWindowFixture::key(Qt::Key_Return); // leaves the own-call box: the call is committed
        QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit2"));
        platform::SettingsRegistry reg(f.ini());
        QCOMPARE(reg.readString(Key::Main, "Own_Call"), QStringLiteral("UR5ABC"));
        QCOMPARE(reg.readString(Key::Main, "OwnCall"), QStringLiteral("UR5ABC"));
        QCOMPARE(reg.readString(Key::Contest, "RCall"), QStringLiteral("UR5ABC"));
        // The station data window follows the commit.
        QCOMPARE(FTitle->edit(4)->text(), QStringLiteral("UR5ABC"));
        QCOMPARE(FTitle->edit(12)->text(), QStringLiteral("UR5ABC"));
        // Nothing of the file set has changed yet.
        QVERIFY(QFile::exists(f.dir() + "/Log/144/URCALL.144"));

        // The first box keeps its letter when entered, selected: typing replaces it.
        typeKeys("ko50hk"); // each box moves on to the next; the last keeps the focus
        QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit16"));
        QCOMPARE(f.w->ownLocatorText(), QStringLiteral("KO50HK"));
        MainWindowFixture::key(Qt::Key_Return); // leaves the last box: locator and file set
        QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit3"));
        QVERIFY(!f.w->GroupBox2->isVisible());
        QVERIFY(f.w->GroupBox3->isVisible());
        QVERIFY(!f.w->MPos->isChecked());
        QVERIFY(platform::MessageBoxes::shown().isEmpty());

        QCOMPARE(reg.readString(Key::Main, "OwnLoc1"), QStringLiteral("K"));
        QCOMPARE(reg.readString(Key::Main, "OwnLoc6"), QStringLiteral("K"));
        QCOMPARE(reg.readString(Key::Contest, "PWWLo"), QStringLiteral("KO50HK"));
        QCOMPARE(FTitle->edit(5)->text(), QStringLiteral("KO50HK"));
        QCOMPARE(line2(f.dir() + "/Log/sum.log"), QStringLiteral(" UR5ABC    KO50HK"));
        QCOMPARE(line2(f.dir() + "/Log/432/432.log"),
                 QStringLiteral(" 432MHz    UR5ABC    KO50HK"));
        for (int i = 0; i < int(quill::kBands.size()); ++i) {
            const auto own = setup::bandPaths(f.dir(), i, "UR5ABC");
            const auto ph = setup::bandPaths(f.dir(), i, "URCALL");
            QVERIFY2(QFile::exists(own.edi) && QFile::exists(own.summary), qPrintable(own.edi));
            QVERIFY2(!QFile::exists(ph.edi) && !QFile::exists(ph.summary), qPrintable(ph.edi));
        }
        QStringList edi;
        QVERIFY(platform::readLines(f.dir() + "/Log/144/UR5ABC.144", &edi, nullptr));
        QVERIFY(edi.contains("PCall=UR5ABC"));
        QVERIFY(edi.contains("PWWLo=KO50HK"));
    }

    void qsosUnderThePlaceholderAreKept() {
        // QSOs logged on 144 MHz before the own call was set, and a 432 MHz
        // file of the new call that exists already.
        f.addQsos({{"13.12.26", "10:00", "144", "UT7XY", "001", "KN29AA", "321", "321", "KN29"}});
        f.start();
        const QString ph144 = f.dir() + "/Log/144/URCALL.144";
        const QString ph432 = f.dir() + "/Log/432/URCALL.432";
        for (const QString &path : {ph144, ph432}) {
            QStringList lines;
            QVERIFY(platform::readLines(path, &lines, nullptr));
            lines.insert(lines.size() - 1, "261213;1000;UT7XY;2;599;001;599;005;;KN29AA;321;;N;;");
            lines.replaceInStrings("[QSORecords;]", "[QSORecords;1]");
            QVERIFY(platform::writeLines(path, lines, nullptr));
        }
        QVERIFY(platform::writeLines(f.dir() + "/Log/432/UR5ABC.432", {"[REG1TEST;1]"}, nullptr));

        enterOwnStation("ur5abc", "ko50hk");

        QStringList moved;
        QVERIFY(platform::readLines(f.dir() + "/Log/144/UR5ABC.144", &moved, nullptr));
        QVERIFY(moved.contains("[QSORecords;1]"));
        QVERIFY(moved.contains("PCall=UR5ABC"));
        QVERIFY(!QFile::exists(ph144));
        QVERIFY(QFile::exists(ph432));
        // Told: the file kept, and the QSO scored from the first own locator.
        const auto shown = platform::MessageBoxes::shown();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].text.contains(QDir::toNativeSeparators(ph432)),
                 qPrintable(shown[0].text));
        QVERIFY2(shown[1].text.contains(QStringLiteral("для 1 QSO")), qPrintable(shown[1].text));
        QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit3"));
    }

    void invalidStationIsRefused() {
        f.start();
        openOwnPosition();
        typeKeys("ur5abc.");
        MainWindowFixture::key(Qt::Key_Return);
        // Refused: the previous call is back, the focus stays, nothing stored.
        QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit1"));
        QCOMPARE(f.w->Edit1->text(), QStringLiteral("URCALL"));
        QCOMPARE(platform::MessageBoxes::shown().size(), 1);
        platform::MessageBoxes::clearShown();

        MainWindowFixture::key(Qt::Key_Return); // the placeholder itself may stay
        QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit2"));
        QVERIFY(platform::MessageBoxes::shown().isEmpty());
        typeKeys("ko50hz"); // "Z" is no sub-square letter
        MainWindowFixture::key(Qt::Key_Return);
        QCOMPARE(platform::MessageBoxes::shown().size(), 1);
        QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit2"));
        QCOMPARE(f.w->ownLocatorText(), QStringLiteral("URGRID"));
        QVERIFY(f.w->GroupBox2->isVisible());
        platform::SettingsRegistry reg(f.ini());
        QCOMPARE(reg.readString(Key::Main, "OwnLoc6"), QStringLiteral("D"));
        QCOMPARE(reg.readString(Key::Contest, "PWWLo"), QStringLiteral("URGRID"));
        QVERIFY(QFile::exists(f.dir() + "/Log/144/URCALL.144"));
        QCOMPARE(line2(f.dir() + "/Log/sum.log"), QStringLiteral(" URCALL    URGRID"));
    }

    // A refused own locator leaves the committed one in force: the boxes the
    // operator then passes through (and empties) are no part of a save.
    void aSaveUsesTheCommittedStationAfterARefusal() {
        f.start();
        enterOwnStation("ur5abc", "kn29aa");
        QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit3"));
        openOwnPosition();
        MainWindowFixture::key(Qt::Key_Return);
        typeKeys("ko50hz"); // "Z" is no sub-square letter
        MainWindowFixture::key(Qt::Key_Return);
        QCOMPARE(platform::MessageBoxes::shown().size(), 1);
        QCOMPARE(f.w->ownLocatorText(), QStringLiteral("KN29AA"));
        platform::MessageBoxes::clearShown();
        MainWindowFixture::key(Qt::Key_Right);
        MainWindowFixture::key(Qt::Key_Right); // Edit12 and Edit13 are emptied on entry
        QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit13"));
        QVERIFY(f.w->ownLocatorText() != QStringLiteral("KN29AA"));

        f.w->Edit3->setFocus(Qt::MouseFocusReason);
        f.w->Edit3->setText(QStringLiteral("UT7QQ"));
        const QString locator = QStringLiteral("KO50CD");
        for (int i = 0; i < 6; ++i)
            f.w->findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(6 + i))
                ->setText(locator.mid(i, 1));
        f.w->Edit5->setText(QStringLiteral("5"));
        f.w->BtnSaveClick();
        for (const auto &b : platform::MessageBoxes::shown())
            QFAIL(qPrintable(b.text));
        platform::Statement st(*f.w->database(), "SELECT QRB, QRA FROM CONTEST WHERE CALL = ?");
        st.bind(1, QStringLiteral("UT7QQ"));
        QVERIFY(st.step());
        QCOMPARE(st.text(0),
                 QString::number(*quill::locator::qrbKmRounded(QStringLiteral("KN29AA"), locator)));
    }

    // The own locator corrected with Alt+H once QSOs are logged (KN98TK ->
    // KO50HK): every QSO is scored from the new one, the figures follow,
    // every EDI header's PWWLo and the own-station line of every text log
    // and summary carry it, and the operator is told how many QSOs were
    // rescored.
    void ownLocatorCorrectedWithQsosLogged() {
        f.start();
        enterOwnStation("ur5abc", "kn98tk");
        auto *w = f.w;
        const QStringList calls{"UT7QQ", "DL1XYZ", "UT7QQ"}, squares{"KO50CD", "JO31AA", "KN88AB"};
        for (int i = 0; i < 3; ++i) {
            w->Edit3->setFocus(Qt::MouseFocusReason);
            w->Edit3->setText(calls[i]);
            for (int k = 0; k < 6; ++k)
                w->findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(6 + k))
                    ->setText(squares[i].mid(k, 1));
            w->Edit5->setText(QString::number(i + 5));
            w->BtnSaveClick();
        }
        // Each QSO's "QRB PTS" as stored, and as a save from `own` scores it.
        const auto scored = [w](const QString &own, QStringList *expected) {
            QStringList out;
            platform::Statement st(*w->database(),
                                   "SELECT QRA, QRB, PTS, NOTES FROM CONTEST ORDER BY rowid");
            while (st.step()) {
                const int km = *quill::locator::qrbKmRounded(own, st.text(0));
                const bool dupe = st.text(3) == QLatin1String("DUPE");
                *expected << QStringLiteral("%1 %2").arg(km).arg(dupe ? 0 : km);
                out << st.text(1) + QLatin1Char(' ') + st.text(2);
            }
            return out;
        };
        QStringList expected;
        QCOMPARE(scored("KN98TK", &expected), expected);
        QCOMPARE(expected.size(), 3);
        for (const auto &b : platform::MessageBoxes::shown())
            QFAIL(qPrintable(b.text));

        w->Edit3->setText(QStringLiteral("OK1AB")); // a call typed holds the grid
        correctOwnLocator("ko50hk");

        const auto shown = platform::MessageBoxes::shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(QStringLiteral("KO50HK")) &&
                     shown[0].text.contains(QStringLiteral("для 3 QSO")),
                 qPrintable(shown[0].text));
        expected.clear();
        const QStringList now = scored("KO50HK", &expected);
        QCOMPARE(now, expected);
        QVERIFY(now[2].endsWith(QStringLiteral(" 0"))); // still a dupe
        // The grid shows the new figures at once.
        const QAbstractItemModel *grid = w->DBGrid1->model();
        QStringList inGrid;
        for (int r = 0; r < grid->rowCount(); ++r)
            inGrid << grid->index(r, quill::Qrb).data().toString() + QLatin1Char(' ') +
                          grid->index(r, quill::Pts).data().toString();
        QCOMPARE(inGrid, now);
        QCOMPARE(w->Panel9->text(),
                 QString::number(now[0].section(' ', 1).toInt() + now[1].section(' ', 1).toInt()));
        QCOMPARE(line2(f.dir() + "/Log/sum.log"), QStringLiteral(" UR5ABC    KO50HK"));
        for (int i = 0; i < int(quill::kBands.size()); ++i) {
            const auto paths = setup::bandPaths(f.dir(), i, "UR5ABC");
            QVERIFY2(line2(paths.bandLog).endsWith(QStringLiteral("UR5ABC    KO50HK")),
                     qPrintable(paths.bandLog));
            QVERIFY2(line2(paths.summary).contains(QStringLiteral("KO50HK")),
                     qPrintable(line2(paths.summary)));
            QStringList edi;
            QVERIFY(platform::readLines(paths.edi, &edi, nullptr));
            QVERIFY2(edi.contains("PWWLo=KO50HK"), qPrintable(paths.edi));
        }
        QStringList edi144;
        QVERIFY(platform::readLines(f.dir() + "/Log/144/UR5ABC.144", &edi144, nullptr));
        QCOMPARE(edi144.filter(QStringLiteral(";UT7QQ;")).value(0).section(';', 10, 10),
                 now[0].section(' ', 1));
    }

    // A new own call committed with a new locator, then alone: the
    // own-station line of every text log shows the committed call and
    // locator, and the files named by the call hold the log.
    void ownCallCorrectedInEveryFile() {
        f.start();
        enterOwnStation("ur5abc", "kn98tk");
        saveQso("UT7QQ", "5", "KO50CD");
        for (const auto &[call, locator] :
             {std::pair{"UR5ABD", "KO50HK"}, std::pair{"UR5ABE", "KO50HK"}}) {
            enterOwnStation(QString::fromLatin1(call), QString::fromLatin1(locator));
            QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit3"));
            checkStationFiles(QString::fromLatin1(call), QString::fromLatin1(locator));
        }
    }

    // A new own call committed alone (Alt+H, the call, Tab), then Ctrl+X:
    // the close writes what the log owes before the program ends, as the
    // next start would: the text logs show the new call, and its EDI and
    // worked-square summary files exist, holding the log. On a full disk
    // the close says what it could not write, which stays owed: the next
    // start writes it.
    void aCloseWritesTheNewCallsFiles_data() {
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("room on the disk") << false;
        QTest::newRow("the Log folder's disk full") << true;
    }
    void aCloseWritesTheNewCallsFiles() {
        QFETCH(bool, diskFull);
        f.start();
        enterOwnStation("ur5abc", "kn98tk");
        saveQso("UT7QQ", "5", "KO50CD");
        openOwnPosition(true);
        typeKeys("ur5abd");
        MainWindowFixture::key(Qt::Key_Tab);
        QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit2"));
        const QString ediOf144 = setup::bandPaths(f.dir(), 1, QStringLiteral("UR5ABD")).edi;
        QVERIFY(!QFile::exists(ediOf144)); // not before the close
        if (diskFull)
            fulldisk::fill(f.dir() + QStringLiteral("/Log/"));
        platform::MessageBoxes::clearShown();

        MainWindowFixture::key(Qt::Key_X, Qt::ControlModifier);
        QVERIFY(!f.w->isVisible());
        const auto &shown = platform::MessageBoxes::shown();
        if (diskFull) {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].text.startsWith(QStringLiteral(
                         "Не всі файли журналу вдалося оновити; їх буде записано під час "
                         "наступного запуску:\n")),
                     qPrintable(shown[0].text));
            QVERIFY(!logcore::owedOutputs(*f.w->database()).isEmpty());
            QVERIFY(!QFile::exists(ediOf144));
            // The next start writes them.
            DestroyWindows();
            app::MainUnitExit();
            fulldisk::clear();
            f.start();
        } else {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.value(0).text));
        }
        QVERIFY(logcore::owedOutputs(*f.w->database()).isEmpty());
        checkStationFiles(QStringLiteral("UR5ABD"), QStringLiteral("KN98TK"));
    }

    // sum.log and the 144 MHz log moved away while the program runs (three
    // QSOs saved), then Ctrl+X: the close writes both whole from the log,
    // before the file set could make them anew as empty templates, and the
    // next start and its next save keep every QSO line in both.
    void aCloseRewritesTextLogsThatWentMissing() {
        f.start();
        enterOwnStation("ur5abc", "kn98tk");
        saveQso("UT7QQ", "5", "KO50CD");
        saveQso("SP9XYZ", "6", "KO00AA");
        saveQso("DL1XYZ", "7", "JO90AB");
        const QString sum = setup::sumLogPath(f.dir());
        const QString bandLog = setup::bandPaths(f.dir(), 1, QString()).bandLog;
        QVERIFY(QFile::remove(sum));
        QVERIFY(QFile::remove(bandLog));
        const auto qsoLines = [](const QString &path, const QStringList &calls) {
            QStringList lines;
            platform::readLines(path, &lines, nullptr);
            QStringList missing;
            for (const QString &call : calls)
                if (lines.filter(QStringLiteral("  %1 ").arg(call)).size() != 1)
                    missing << call;
            return missing.join(QLatin1Char(' '));
        };
        QStringList calls{"UT7QQ", "SP9XYZ", "DL1XYZ"};

        MainWindowFixture::key(Qt::Key_X, Qt::ControlModifier);
        QVERIFY(!f.w->isVisible());
        QVERIFY(logcore::owedOutputs(*f.w->database()).isEmpty());
        for (const QString &path : {sum, bandLog})
            QVERIFY2(qsoLines(path, calls).isEmpty(),
                     qPrintable(path + ": " + qsoLines(path, calls)));

        DestroyWindows();
        app::MainUnitExit();
        f.start();
        for (const QString &path : {sum, bandLog})
            QVERIFY2(qsoLines(path, calls).isEmpty(),
                     qPrintable(path + ": " + qsoLines(path, calls)));
        saveQso("OK1ABC", "8", "JN79AA");
        calls << "OK1ABC";
        for (const QString &path : {sum, bandLog})
            QVERIFY2(qsoLines(path, calls).isEmpty(),
                     qPrintable(path + ": " + qsoLines(path, calls)));
    }

    // The 144 MHz EDI file, worked-square summary and files, or the whole
    // Log/ folder, moved away while the program runs (four QSOs, one a
    // dupe), then Ctrl+X; or removed while it is closed. The close and the
    // next start write each whole from the log: a record per QSO, the
    // header's figures those its records add up to, a summary row per
    // square. With EDI output off the EDI file stays missing (never a
    // template that claims no QSO) until the output is switched on. On a
    // full disk the close names the file it could not write, makes none in
    // its place, and the next start writes it.
    void missingBandFilesAreWrittenWholeFromTheLog_data() {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<bool>("whileClosed");
        QTest::addColumn<bool>("ediOff");
        QTest::addColumn<bool>("diskFull"); // at the close
        const QString edi = QStringLiteral("Log/144/UR5ABC.144");
        const QString qra = QStringLiteral("Log/144/UR5ABC144.qra");
        const QStringList data{QStringLiteral("Data/loc144.dat"),
                               QStringLiteral("Data/loc144.qth")};
        const QStringList log{QStringLiteral("Log")};
        QTest::newRow("EDI file") << QStringList{edi} << false << false << false;
        QTest::newRow(".qra summary") << QStringList{qra} << false << false << false;
        QTest::newRow("worked-square files") << data << false << false << false;
        QTest::newRow("Log folder") << log << false << false << false;
        QTest::newRow("EDI file and .qra, closed")
            << QStringList{edi, qra} << true << false << false;
        QTest::newRow("Log folder, closed") << log << true << false << false;
        QTest::newRow("EDI file, EDI output off") << QStringList{edi} << false << true << false;
        QTest::newRow("EDI file, disk full") << QStringList{edi} << false << false << true;
    }
    void missingBandFilesAreWrittenWholeFromTheLog() {
        QFETCH(QStringList, removed);
        QFETCH(bool, whileClosed);
        QFETCH(bool, ediOff);
        QFETCH(bool, diskFull);
        f.start();
        enterOwnStation("ur5abc", "kn98tk");
        if (ediOff) {
            f.w->MEdi->trigger();
            QVERIFY(!f.w->MEdi->isChecked());
        }
        saveQso("UT7QQ", "5", "KO50CD");
        saveQso("SP9XYZ", "6", "KO00AA");
        saveQso("DL1XYZ", "7", "JO90AB");
        saveQso("UT7QQ", "8", "KO50CD");
        for (const auto &b : platform::MessageBoxes::shown())
            QFAIL(qPrintable(b.text));
        const auto remove = [&] {
            for (const QString &r : removed) {
                const QString p = f.dir() + QLatin1Char('/') + r;
                QVERIFY(QFileInfo(p).isDir() ? QDir(p).removeRecursively() : QFile::remove(p));
            }
        };
        if (!whileClosed)
            remove();

        if (diskFull)
            fulldisk::fill(f.dir() + QStringLiteral("/Log/"));
        MainWindowFixture::key(Qt::Key_X, Qt::ControlModifier);
        QVERIFY(!f.w->isVisible());
        if (diskFull) {
            const auto &shown = platform::MessageBoxes::shown();
            const QString edi = QDir::toNativeSeparators(f.dir() + QLatin1Char('/') + removed[0]);
            QVERIFY2(shown.size() == 1 && shown[0].text.contains(edi), qPrintable(edi));
            QVERIFY(!QFile::exists(edi));
            fulldisk::clear();
        } else {
            QVERIFY(logcore::owedOutputs(*f.w->database()).isEmpty());
            QVERIFY2(bandFilesDiffer(ediOff).isEmpty(), qPrintable(bandFilesDiffer(ediOff)));
        }
        DestroyWindows();
        app::MainUnitExit();
        if (whileClosed)
            remove();

        f.start();
        QVERIFY(logcore::owedOutputs(*f.w->database()).isEmpty());
        QVERIFY2(bandFilesDiffer(ediOff).isEmpty(), qPrintable(bandFilesDiffer(ediOff)));
        if (ediOff) {
            f.w->MEdi->trigger();
            QVERIFY(f.w->MEdi->isChecked());
            QVERIFY2(bandFilesDiffer(false).isEmpty(), qPrintable(bandFilesDiffer(false)));
        }
    }

    // The own station committed again (Alt+H, the call, the own locator,
    // Return) while files of the 144 MHz band, which holds QSOs, are
    // missing (moved away to be sent in, say), or (a new own call) the
    // files of that call are not there yet. No file of the band is ever a
    // template: each is written whole from the log and holds every QSO,
    // after the commit, after Ctrl+X and after the next start, and a
    // missing one is told once. With EDI output off the EDI file of a new
    // call is not made until the output is switched on.
    void ownStationCommittedAgainWithBandFilesMissing_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<bool>("ediOff");
        QTest::addColumn<QStringList>("told"); // the files told written whole
        const QStringList band144{QStringLiteral("Log/144/UR5ABC.144"),
                                  QStringLiteral("Log/144/UR5ABC144.qra"),
                                  QStringLiteral("Log/144/144.log")};
        QStringList logged = band144;
        logged << QStringLiteral("Log/sum.log") << QStringLiteral("Log/432/UR5ABC.432")
               << QStringLiteral("Log/432/UR5ABC432.qra") << QStringLiteral("Log/432/432.log");
        QTest::newRow("EDI file, .qra and band log") << "UR5ABC" << band144 << false << band144;
        QTest::newRow("Log folder")
            << "UR5ABC" << QStringList{QStringLiteral("Log")} << false << logged;
        QTest::newRow("band log, EDI output off")
            << "UR5ABC" << band144.mid(2) << true << band144.mid(2);
        QTest::newRow("new own call") << "UR5ABD" << QStringList() << false << QStringList();
        QTest::newRow("new own call, EDI output off")
            << "UR5ABD" << QStringList() << true << QStringList();
    }
    void ownStationCommittedAgainWithBandFilesMissing() {
        QFETCH(QString, call);
        QFETCH(QStringList, removed);
        QFETCH(bool, ediOff);
        QFETCH(QStringList, told);
        f.start();
        enterOwnStation("ur5abc", "kn98tk");
        saveQso("UT7QQ", "5", "KO50CD");
        saveQso("SP9XYZ", "6", "KO00AA");
        saveQso("UT7QQ", "7", "KO50CD"); // a dupe
        f.w->bandSelectors[2]->click();
        saveQso("DL1XYZ", "8", "JO90AB");
        f.w->bandSelectors[1]->click();
        if (ediOff) {
            f.w->MEdi->trigger();
            QVERIFY(!f.w->MEdi->isChecked());
        }
        for (const auto &b : platform::MessageBoxes::shown())
            QFAIL(qPrintable(b.text));
        for (const QString &r : removed) {
            const QString p = f.dir() + QLatin1Char('/') + r;
            QVERIFY(QFileInfo(p).isDir() ? QDir(p).removeRecursively() : QFile::remove(p));
        }
        // The EDI file a new call gets only once EDI output is on again.
        const bool noEdi = ediOff && call != QLatin1String("UR5ABC");
        const auto differ = [&] { return filesDifferFromTheLog(call, noEdi); };

        enterOwnStation(call, "kn98tk"); // the locator as it was: no rescoring
        QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit3"));
        QVERIFY(logcore::owedOutputs(*f.w->database()).isEmpty());
        QVERIFY2(differ().isEmpty(), qPrintable(differ()));
        // A file that went missing is told, once; the files of a new call
        // are no news.
        QStringList shown;
        for (const auto &b : platform::MessageBoxes::shown())
            shown << b.text;
        const QString text = shown.join(QLatin1Char('\n'));
        QCOMPARE(text.count(QStringLiteral("не знайдено")), told.size());
        for (const QString &r : told)
            QVERIFY2(text.count(QDir::toNativeSeparators(f.dir() + QLatin1Char('/') + r) +
                                QLatin1Char('"')) == 1,
                     qPrintable(r + QStringLiteral(": ") + text));
        if (told.isEmpty())
            QVERIFY2(shown.isEmpty(), qPrintable(text));

        MainWindowFixture::key(Qt::Key_X, Qt::ControlModifier);
        QVERIFY(!f.w->isVisible());
        QVERIFY(logcore::owedOutputs(*f.w->database()).isEmpty());
        QVERIFY2(differ().isEmpty(), qPrintable(differ()));
        DestroyWindows();
        app::MainUnitExit();

        f.start();
        QVERIFY(logcore::owedOutputs(*f.w->database()).isEmpty());
        QVERIFY2(differ().isEmpty(), qPrintable(differ()));
        if (noEdi) {
            f.w->MEdi->trigger();
            QVERIFY(f.w->MEdi->isChecked());
            QVERIFY2(filesDifferFromTheLog(call, false).isEmpty(),
                     qPrintable(filesDifferFromTheLog(call, false)));
        }
    }

    // The correspondent panels after the own locator is corrected with
    // Alt+H (KN98TK -> KO50HK) while SP9XYZ in KO00AA is typed: QRB and QTF
    // from the new locator at once (the save stores 753 km), and the
    // estimate of a locator typed only up to its field likewise.
    void correspondentPanelsFollowTheOwnLocator_data() {
        QTest::addColumn<QString>("typed");     // the station locator boxes
        QTest::addColumn<QString>("estimated"); // the locator computed
        QTest::newRow("complete row") << "KO00AA"
                                      << "KO00AA";
        QTest::newRow("field with the estimate on") << "KO"
                                                    << "KO55NN";
    }
    void correspondentPanelsFollowTheOwnLocator() {
        QFETCH(QString, typed);
        QFETCH(QString, estimated);
        f.start();
        enterOwnStation("ur5abc", "kn98tk");
        TFMain *w = f.w;
        const bool estimate = typed.size() < 6;
        w->SpWL->setChecked(estimate);
        w->SpTH->setChecked(estimate);
        w->Edit3->setFocus(Qt::MouseFocusReason);
        w->Edit3->setText(QStringLiteral("SP9XYZ"));
        for (int k = 0; k < typed.size(); ++k)
            w->findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(6 + k))
                ->setText(typed.mid(k, 1));
        if (estimate)
            w->Edit3KeyPress(QLatin1Char('Z')); // a key in the call box estimates
        else
            w->Timer1Timer(); // as the key in the last box arms it
        const auto shown = [w] { return w->Panel5->text() + QLatin1Char(' ') + w->Panel6->text(); };
        const auto from = [&](const char *own) {
            const quill::locator::Geometry g = quill::locator::compute(
                QString::fromLatin1(own), estimated, QLocale().decimalPoint().at(0));
            return g.qtfText + QLatin1Char(' ') + g.qrbText;
        };
        QCOMPARE(shown(), from("KN98TK"));

        correctOwnLocator("ko50hk");
        QVERIFY(from("KO50HK") != from("KN98TK"));
        QCOMPARE(shown(), from("KO50HK"));
        if (estimate)
            return;
        w->Edit5->setText(QStringLiteral("5"));
        w->BtnSaveClick();
        platform::Statement st(*w->database(), "SELECT QRB FROM CONTEST WHERE CALL = 'SP9XYZ'");
        QVERIFY(st.step());
        QCOMPARE(st.text(0), QStringLiteral("753"));
    }

    // EDI output switched off ("Звіт → EDI"), the own locator corrected,
    // EDI switched on, a 144 MHz QSO saved: every band's EDI file is the
    // log's, the 432 MHz one with the new PWWLo and the points the log gives
    // its QSO. The switch is kept in the settings at once.
    void ediSwitchedOnAfterALocatorCorrection() {
        f.start();
        enterOwnStation("ur5abc", "kn98tk");
        TFMain *w = f.w;
        w->bandSelectors[2]->click();
        saveQso("SP9XYZ", "5", "KO00AA");
        w->bandSelectors[1]->click();
        saveQso("UT7QQ", "6", "KO50CD");
        const QString edi432 = f.dir() + "/Log/432/UR5ABC.432";
        QCOMPARE(edi(edi432).header.value("PWWLo"), QStringLiteral("KN98TK"));

        platform::SettingsRegistry reg(f.ini());
        w->MEdi->trigger();
        QVERIFY(!w->MEdi->isChecked());
        QCOMPARE(reg.readBool(Key::Main, "EDI", true), false);
        enterOwnStation("ur5abc", "ko50hk");
        const QByteArray off = golden::readAll(edi432);
        QVERIFY(off.contains("PWWLo=KN98TK"));

        platform::MessageBoxes::clearShown();
        w->MEdi->trigger();
        QVERIFY(w->MEdi->isChecked());
        QCOMPARE(reg.readBool(Key::Main, "EDI", false), true);
        saveQso("UR5ABD", "7", "KN88AB");
        for (const auto &b : platform::MessageBoxes::shown())
            QFAIL(qPrintable(b.text));

        platform::Statement st(*w->database(), "SELECT BAND, CALL, PTS FROM CONTEST");
        QHash<QString, QString> points;
        while (st.step())
            points.insert(st.text(1), st.text(2));
        QCOMPARE(points.value("SP9XYZ"),
                 QString::number(*quill::locator::qrbKmRounded(QStringLiteral("KO50HK"),
                                                               QStringLiteral("KO00AA")) *
                                 4));
        for (int i = 0; i < int(quill::kBands.size()); ++i) {
            const reg1test::File file = edi(setup::bandPaths(f.dir(), i, "UR5ABC").edi);
            QCOMPARE(file.error, QString());
            QCOMPARE(file.header.value("PWWLo"), QStringLiteral("KO50HK"));
            for (const QStringList &r : file.records)
                QCOMPARE(r.value(10), points.value(r.value(2)));
        }
        QCOMPARE(edi(edi432).records.size(), 1);
        QCOMPARE(edi(f.dir() + "/Log/144/UR5ABC.144").records.size(), 2);
    }

    void stationDataSavedAndKeptOverARestart() {
        f.start();
        enterOwnStation("ur5abc", "ko50hk");
        QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit3"));

        f.w->MTitle->trigger();
        QTRY_VERIFY(FTitle->isVisible());
        FTitle->edit(11)->setText("Ivan Franko"); // RName
        FTitle->edit(22)->setText("IC-9700");     // STXEq
        FTitle->BtnSave->click();
        QVERIFY(!FTitle->isVisible());
        QStringList edi;
        QVERIFY(platform::readLines(f.dir() + "/Log/1296/UR5ABC.1g3", &edi, nullptr));
        QVERIFY(edi.contains("RName=Ivan Franko"));
        QVERIFY(edi.contains("STXEq=IC-9700"));
        QCOMPARE(edi.filter("=").size(), 36);
        // An edit never saved reaches the settings at the end, not the files.
        FTitle->edit(25)->setText("4 el. yagi"); // SAnte
        const QByteArray ediBefore = golden::readAll(f.dir() + "/Log/144/UR5ABC.144");

        DestroyWindows();
        app::MainUnitExit();
        f.start();
        QCOMPARE(f.w->Edit1->text(), QStringLiteral("UR5ABC"));
        QCOMPARE(f.w->ownLocatorText(), QStringLiteral("KO50HK"));
        QCOMPARE(FTitle->edit(11)->text(), QStringLiteral("Ivan Franko"));
        QCOMPARE(FTitle->edit(25)->text(), QStringLiteral("4 el. yagi"));
        QCOMPARE(FTitle->edit(4)->text(), QStringLiteral("UR5ABC"));
        QCOMPARE(golden::readAll(f.dir() + "/Log/144/UR5ABC.144"), ediBefore);
        QVERIFY(platform::MessageBoxes::shown().isEmpty());
    }

    void stationDataWithoutLogFilesOpensTheOwnPosition() {
        f.start();
        QVERIFY(QDir(f.dir() + "/Log").removeRecursively());
        f.w->MTitle->trigger();
        QTRY_VERIFY(FTitle->isVisible());
        FTitle->BtnSave->click();
        // (Leaving the call box for the own call then reads the missing
        // sum.log too, and says so.)
        QVERIFY(!platform::MessageBoxes::shown().isEmpty());
        QCOMPARE(platform::MessageBoxes::shown()[0].caption,
                 QStringLiteral("Помилка конфігурації"));
        QVERIFY(FTitle->isVisible());
        QVERIFY(f.w->GroupBox2->isVisible());
        QVERIFY(!f.w->GroupBox3->isVisible());
        QCOMPARE(f.w->focusWidget(), static_cast<QWidget *>(f.w->Edit1));
        // The operator comes back to the main window and types the station there.
        f.w->activateWindow();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.w->Edit1));
    }
};

QTEST_MAIN(TestOwnStation)
#include "test_ownstation.moc"
