// A full disk in the running program. A save: the log database refuses the
// QSO with SQLite's "database or disk is full" (its page limit set where the
// file stands), and the operator reads that in Ukrainian, SQLite's own text
// after it; nothing is stored and the row stays as typed. The settings, the
// list of owed files and the payment at start on a disk with no room
// (fulldisk.h): each failure says what it is, and what was stored stays.

#include "test_commands_fixture.h"

#include "app/mainsettings.h"
#include "common/qsofields.h"
#include "keyer/ui/tfmacros.h"
#include "keyer/ui/tfports.h"
#include "logcore/owed.h"
#include "logcore/writer.h"
#include "platform/textfile.h"
#include "setup/logfileset.h"
#include "setup/stationmodel.h"
#include "setup/ui/setupwindows.h"

#include "fulldisk.h"
#include "keyer/recordingtone.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <cerrno>
#include <cstring>

namespace {

QByteArray bytesOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The switches whose state is a setting.
enum class Switch { Edi, Sidetone };

// The system's words for a full disk, as the operator reads them.
QString fullDiskWords() {
    return QStringLiteral("Недостатньо місця на диску (%1)")
        .arg(QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

} // namespace

Q_DECLARE_METATYPE(Switch)

class TestDiskFull : public QObject {
    Q_OBJECT
    MainWindowFixture f;

    qint64 stored() {
        platform::Statement st(*f.w->database(), "SELECT COUNT(*) FROM CONTEST");
        st.step();
        return st.int64(0);
    }

private slots:
    void init() {
        f.init();
        f.setOwnStation();
    }
    void cleanup() {
        fulldisk::clear();
        f.stop();
    }

    void save(const QString &call, const QString &serial, const QString &locator) {
        f.saveEntry(call, serial, locator);
    }

    QString storedField(const char *field, const QString &call) {
        platform::Statement st(*f.w->database(),
                               QByteArray("SELECT ") + field + " FROM CONTEST WHERE CALL = ?");
        st.bind(1, call);
        return st.step() ? st.text(0) : QStringLiteral("<none>");
    }

    static void typeKeys(const QString &text) {
        for (const QChar c : text)
            MainWindowFixture::key(c.toUpper().unicode());
    }

    QStringList failuresShown() const {
        QStringList texts;
        for (const auto &b : platform::MessageBoxes::shown())
            if (b.icon == platform::MessageBoxes::Icon::Error ||
                b.icon == platform::MessageBoxes::Icon::Warning)
                texts << b.text;
        return texts;
    }

    void saveOnAFullDiskSaysSo() {
        f.start();
        auto *w = f.w;
        platform::Database &db = *w->database();
        // The file may not grow; QSOs of another band fill its last page.
        platform::Statement pages(db, "PRAGMA page_count");
        QVERIFY(pages.step());
        db.exec(QByteArray("PRAGMA max_page_count = " + QByteArray::number(pages.int64(0)))
                    .constData());
        platform::Statement filler(db, "INSERT INTO CONTEST (DATE, TIME, BAND, MODE, CALL, QRA, "
                                       "QRB, PTS) VALUES ('13.12.26', '10:00', '50', 'CW', "
                                       "'UR1AA', 'KO50AA', '10', '10')");
        bool full = false;
        while (!full) {
            try {
                filler.step();
                filler.reset();
            } catch (const platform::DataError &) {
                full = true;
            }
        }
        const qint64 before = stored();

        w->Edit3->setText(QStringLiteral("UR5ABC"));
        const QString locator = QStringLiteral("KN39AB");
        QLineEdit *boxes[] = {w->Edit6, w->Edit7, w->Edit8, w->Edit9, w->Edit10, w->Edit11};
        for (int i = 0; i < 6; ++i)
            boxes[i]->setText(locator.mid(i, 1));
        w->Edit5->setText(QStringLiteral("5"));
        platform::MessageBoxes::clearShown();
        w->BtnSave->click();

        QCOMPARE(stored(), before);
        const auto &shown = platform::MessageBoxes::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, platform::MessageBoxes::Icon::Error);
        QVERIFY2(shown[0].text.startsWith(
                     QStringLiteral("QSO не збережено.\nНедостатньо місця на диску")),
                 qPrintable(shown[0].text));
        QVERIFY2(shown[0].text.contains(QStringLiteral("(database or disk is full)")),
                 qPrintable(shown[0].text));
        QCOMPARE(w->Edit3->text(), QStringLiteral("UR5ABC"));
        QCOMPARE(w->Edit5->text(), QStringLiteral("5"));
    }

    // The own locator corrected while the settings' disk is full (the
    // contest folder on a disk with room): the operator is told the disk is
    // full, the boxes show the locator in use again, and nothing of the
    // station changes: the settings, the EDI header, the QSOs' points. Once
    // the disk has room the same keys commit it, without a word of failure.
    void ownLocatorOnAFullDisk() {
        f.start();
        auto *w = f.w;
        save(QStringLiteral("UR5ABC"), QStringLiteral("5"), QStringLiteral("KN39AB"));
        const QString edi = f.dir() + QStringLiteral("/Log/144/UT5ZZ.144");
        const QByteArray settingsBefore = bytesOf(f.ini()), ediBefore = bytesOf(edi);
        const QString qrb = storedField("QRB", QStringLiteral("UR5ABC"));

        w->MPos->trigger();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Edit1));
        MainWindowFixture::key(Qt::Key_Return); // the call kept
        QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit2"));
        fulldisk::fill(f.tmp->path() + QLatin1Char('/'));
        fulldisk::spare(f.dir() + QLatin1Char('/'));
        platform::MessageBoxes::clearShown();
        typeKeys(QStringLiteral("KO50HK"));
        MainWindowFixture::key(Qt::Key_Return);

        const QStringList told = failuresShown();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith(QStringLiteral("Власний локатор не змінено.\n")) &&
                     told[0].contains(fullDiskWords()),
                 qPrintable(told[0]));
        QCOMPARE(w->ownLocatorText(), QStringLiteral("KN29AA"));
        QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit2"));
        QCOMPARE(w->stationModel()->ownLocator(), QStringLiteral("KN29AA"));
        QCOMPARE(FTitle->edit(5)->text(), QStringLiteral("KN29AA"));
        QCOMPARE(bytesOf(f.ini()), settingsBefore);
        QCOMPARE(bytesOf(edi), ediBefore);
        QCOMPARE(storedField("QRB", QStringLiteral("UR5ABC")), qrb);
        QVERIFY(logcore::owedOutputs(*w->database()).isEmpty());

        fulldisk::clear();
        platform::MessageBoxes::clearShown();
        typeKeys(QStringLiteral("KO50HK"));
        MainWindowFixture::key(Qt::Key_Return);
        QVERIFY2(failuresShown().isEmpty(), qPrintable(failuresShown().join('\n')));
        QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit3"));
        platform::SettingsRegistry reg(f.ini());
        using Key = platform::SettingsRegistry::Key;
        QString stored;
        for (int i = 1; i <= 6; ++i)
            stored += reg.readString(Key::Main, QStringLiteral("OwnLoc%1").arg(i));
        QCOMPARE(stored, QStringLiteral("KO50HK"));
        QCOMPARE(reg.readString(Key::Contest, QStringLiteral("PWWLo")), QStringLiteral("KO50HK"));
        QStringList lines;
        QVERIFY(platform::readLines(edi, &lines, nullptr));
        QVERIFY(lines.contains(QStringLiteral("PWWLo=KO50HK")));
        QVERIFY(storedField("QRB", QStringLiteral("UR5ABC")) != qrb);
    }

    // The own call left as it is while the settings' disk is full, by Enter
    // or typed again in small letters: nothing is written and nothing is
    // told; the call in use stays and the focus goes on to the locator.
    void anUnchangedOwnCallOnAFullDiskSaysNothing_data() {
        QTest::addColumn<QString>("typed"); // empty: Enter on the call shown
        QTest::newRow("left as it is") << QString();
        QTest::newRow("typed again") << QStringLiteral("ut5zz");
    }
    void anUnchangedOwnCallOnAFullDiskSaysNothing() {
        QFETCH(QString, typed);
        f.start();
        auto *w = f.w;
        w->MPos->trigger();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Edit1));
        const QByteArray settingsBefore = bytesOf(f.ini());
        fulldisk::fill(f.tmp->path() + QLatin1Char('/'));
        fulldisk::spare(f.dir() + QLatin1Char('/'));
        platform::MessageBoxes::clearShown();
        typeKeys(typed);
        MainWindowFixture::key(Qt::Key_Return);

        QVERIFY2(platform::MessageBoxes::shown().isEmpty(),
                 qPrintable(platform::MessageBoxes::shown().value(0).text));
        QCOMPARE(MainWindowFixture::focusName(), QStringLiteral("Edit2"));
        QCOMPARE(w->Edit1->text(), QStringLiteral("UT5ZZ"));
        QCOMPARE(w->stationModel()->ownCall(), QStringLiteral("UT5ZZ"));
        QCOMPARE(bytesOf(f.ini()), settingsBefore);
        using Key = platform::SettingsRegistry::Key;
        QCOMPARE(app::mainUnit().SettingsRegistry->unsavedValues(Key::Main), QStringList());
        QCOMPARE(app::mainUnit().SettingsRegistry->unsavedValues(Key::Contest), QStringList());
    }

    // Ctrl+X while the settings' disk is full (the contest folder on a disk
    // with room): one box names each setting the close could not keep, as
    // the window names it, and says why; the file stays as it was. The
    // macro editor and the ports window, which store theirs at their end
    // too, were moved: they are named in the same box.
    void aCloseOnAFullSettingsDiskTellsOnceWhatIsLost() {
        f.start();
        auto *w = f.w;
        app::mainUnit().Station->sidetone().setDevice(
            std::make_unique<RecordingTone>([] { return std::chrono::nanoseconds(0); }));
        w->MGrid->trigger();
        QVERIFY(w->MGrid->isChecked());
        w->CheckBox5->click();
        QVERIFY(w->CheckBox5->isChecked());
        w->move(w->pos() + QPoint(40, 30));
        FMacros->move(FMacros->pos() + QPoint(10, 10));
        FPorts->move(FPorts->pos() + QPoint(10, 10));
        const QByteArray settingsBefore = bytesOf(f.ini());
        fulldisk::fill(f.tmp->path() + QLatin1Char('/'));
        fulldisk::spare(f.dir() + QLatin1Char('/'));
        platform::MessageBoxes::clearShown();

        MainWindowFixture::key(Qt::Key_X, Qt::ControlModifier);
        QVERIFY(!w->isVisible());
        DestroyWindows(); // the program's end, once its event loop has stopped
        const QStringList told = failuresShown();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith(QStringLiteral("Налаштування не збережено: ")),
                 qPrintable(told[0]));
        for (const QString &named :
             {QStringLiteral("положення вікна (Left, Top)"),
              QStringLiteral("\"Спікер\" (PCSpeaker)"),
              QStringLiteral("\"Перевірка локатора\" (LOCHK)"), QStringLiteral("макроси (Macros)"),
              QStringLiteral("порти (Ports)"), fullDiskWords()})
            QVERIFY2(told[0].contains(named),
                     qPrintable(named + QStringLiteral(" in:\n") + told[0]));
        QVERIFY2(!told[0].contains(QStringLiteral("CWSpeed")), qPrintable(told[0]));
        QCOMPARE(bytesOf(f.ini()), settingsBefore);
    }

    // A grid edit committed and shown, whose files are written, while the
    // database's disk fills before the list of owed files is cleared: the
    // operator reads that the change is stored and which list failed, never
    // that the log could not be written. The files stay owed, and the next
    // save pays them without a word.
    void aCommittedEditWhoseOwedListFails() {
        f.start();
        auto *w = f.w;
        save(QStringLiteral("UR5ABC"), QStringLiteral("5"), QStringLiteral("KN39AB"));
        save(QStringLiteral("UT7QQ"), QStringLiteral("6"), QStringLiteral("KN88AB"));
        platform::MessageBoxes::clearShown();
        const QString wal = f.dir() + QStringLiteral("/contest.db-wal");
        w->writer()->setStepHook([wal](const char *step) {
            if (std::strcmp(step, "cleared") != 0)
                fulldisk::fill(wal); // once the first file is written
        });

        w->releaseGrid(); // as the points timer does after a save
        QAbstractItemModel *m = w->ADOTable1->model();
        const int row = f.gridRow(QStringLiteral("UT7QQ"));
        QVERIFY(row >= 0);
        QVERIFY(m->setData(m->index(row, quill::Call), QStringLiteral("UT7QR")));
        w->writer()->setStepHook({});
        fulldisk::clear();

        const auto &shown = platform::MessageBoxes::shown();
        QCOMPARE(shown.size(), 1);
        const QString text = shown[0].text;
        QVERIFY2(text.startsWith(QStringLiteral("Журнал змінено в базі, але не все вдалося "
                                                "оновити:\nСписок файлів, які ще треба записати, "
                                                "у базі журналу не оновлено: Недостатньо місця на "
                                                "диску")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("не вдалося записати")), qPrintable(text));
        QCOMPARE(storedField("CALL", QStringLiteral("UT7QR")), QStringLiteral("UT7QR"));
        QCOMPARE(m->index(row, quill::Call).data().toString(), QStringLiteral("UT7QR"));
        QVERIFY(bytesOf(f.dir() + QStringLiteral("/Log/144/UT5ZZ.144")).contains("UT7QR"));
        QVERIFY(!logcore::owedOutputs(*w->database()).isEmpty());

        platform::MessageBoxes::clearShown();
        save(QStringLiteral("DL1ABC"), QStringLiteral("7"), QStringLiteral("JO31AA"));
        QVERIFY(platform::MessageBoxes::shown().isEmpty());
        QVERIFY(logcore::owedOutputs(*w->database()).isEmpty());
    }

    // A switch toggled while the settings' disk is full (the contest folder
    // on a disk with room): it shows what the settings hold again, the
    // operator reads what was not changed and why, what the switch drives
    // stays as it was (the EDI file follows the stored switch, the sidetone
    // keeps its output), and no later write of the settings takes the
    // refused state along.
    void aSwitchTheSettingsRefuseStaysAsStored_data() {
        QTest::addColumn<Switch>("which");
        QTest::addColumn<bool>("storedOn"); // EDI on; the sidetone on the PC speaker
        QTest::newRow("EDI switched off") << Switch::Edi << true;
        QTest::newRow("EDI switched on") << Switch::Edi << false;
        QTest::newRow("sidetone to the PC speaker") << Switch::Sidetone << false;
        QTest::newRow("sidetone to the sound card") << Switch::Sidetone << true;
    }
    void aSwitchTheSettingsRefuseStaysAsStored() {
        QFETCH(Switch, which);
        QFETCH(bool, storedOn);
        using Key = platform::SettingsRegistry::Key;
        const bool edi = which == Switch::Edi;
        const QString name = edi ? QStringLiteral("EDI") : QStringLiteral("SidetoneOutput");
        const QString stored = edi        ? QString::number(storedOn ? 1 : 0)
                               : storedOn ? QStringLiteral("pcspkr")
                                          : QStringLiteral("audio");
        {
            platform::SettingsRegistry reg(f.ini());
            reg.writeString(Key::Main, name, stored);
            QVERIFY(reg.sync());
        }
        f.start();
        auto *w = f.w;
        // The switch's state: the item's check, or the output chosen.
        QList<QAction *> outputs = w->CheckBox5->actions();
        QCOMPARE(outputs.size(), 2); // the sound card, the PC speaker
        const auto shownOn = [&] { return edi ? w->MEdi->isChecked() : outputs[1]->isChecked(); };
        QCOMPARE(shownOn(), storedOn);
        auto &sidetone = app::mainUnit().Station->sidetone();
        sidetone.setDevice(
            std::make_unique<RecordingTone>([] { return std::chrono::nanoseconds(0); }));
        const platform::ToneDevice *output = sidetone.device();
        const QString ediPath = f.dir() + QStringLiteral("/Log/144/UT5ZZ.144");
        const QByteArray settingsBefore = bytesOf(f.ini()), ediBefore = bytesOf(ediPath);

        fulldisk::fill(f.tmp->path() + QLatin1Char('/'));
        fulldisk::spare(f.dir() + QLatin1Char('/'));
        platform::MessageBoxes::clearShown();
        (edi ? w->MEdi : outputs[storedOn ? 0 : 1])->trigger();

        QCOMPARE(shownOn(), storedOn);
        const QStringList told = failuresShown();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith(edi ? QStringLiteral("Вивід EDI не змінено.\n")
                                        : QStringLiteral("Вихід самоконтролю не змінено.\n")) &&
                     told[0].contains(fullDiskWords()),
                 qPrintable(told[0]));
        QCOMPARE(bytesOf(f.ini()), settingsBefore);
        QCOMPARE(app::mainUnit().SettingsRegistry->readString(Key::Main, name), stored);
        QCOMPARE(sidetone.device(), output);

        // A QSO logged meanwhile: the EDI file follows the switch as stored.
        save(QStringLiteral("UR5ABC"), QStringLiteral("5"), QStringLiteral("KN39AB"));
        QVERIFY2(failuresShown().size() == 1, qPrintable(failuresShown().join('\n')));
        if (edi && storedOn)
            QVERIFY(bytesOf(ediPath).contains("[QSORecords;1]"));
        else if (edi)
            QCOMPARE(bytesOf(ediPath), ediBefore);
        QVERIFY(logcore::owedOutputs(*w->database()).isEmpty());

        // The next write that reaches the disk keeps the stored state.
        fulldisk::clear();
        QVERIFY(app::mainUnit().SettingsRegistry->sync());
        const QString copy = f.ini() + QStringLiteral(".copy"); // no in-process cache knows it
        QVERIFY(QFile::copy(f.ini(), copy));
        QCOMPARE(platform::SettingsRegistry(copy).readString(Key::Main, name), stored);
    }

    // sum.log gone while the program runs, its disk full: the call box left
    // (its reader writes a missing sum.log whole from the log first) tells
    // the failure, in a notice the first time and on the status line, and
    // never says the file was written. Left again, the status line tells
    // it again, without another box. Once the disk has room the next try
    // writes it and only then says so; the status line clears.
    void aMissingTextLogIsToldWrittenOnlyOnceWritten() {
        f.start();
        auto *w = f.w;
        save(QStringLiteral("UR5ABC"), QStringLiteral("5"), QStringLiteral("KN39AB"));
        const QString sum = f.dir() + QStringLiteral("/Log/sum.log");
        QVERIFY(QFile::remove(sum));
        fulldisk::fill(f.dir() + QStringLiteral("/Log/"));
        const QString written = QStringLiteral("Файл \"%1\" не знайдено: його записано заново з "
                                               "журналу.")
                                    .arg(QDir::toNativeSeparators(sum));
        const auto told = [] {
            QStringList texts;
            for (const auto &b : platform::MessageBoxes::shown())
                texts << b.text;
            return texts;
        };
        const auto leaveCallBox = [w] {
            w->Edit3->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(w->Edit3, Qt::Key_Tab);
            QVERIFY(!w->Edit3->hasFocus());
        };
        platform::MessageBoxes::clearShown();

        w->Edit3->setText(QStringLiteral("DL1XYZ"));
        leaveCallBox();
        QVERIFY(!QFile::exists(sum));
        QVERIFY2(!told().contains(written), qPrintable(told().join('\n')));
        QVERIFY2(told().filter(QStringLiteral("Не вдалося оновити файли журналу:")).size() == 1,
                 qPrintable(told().join('\n')));
        QVERIFY2(told().join('\n').contains(fullDiskWords()), qPrintable(told().join('\n')));
        // The line names the file below the contest folder.
        const QString shortSum = QStringLiteral("\"Log/sum.log\"");
        const QString line = w->StatusBar1->panel(6);
        QVERIFY2(line.contains(shortSum) && line.contains(fullDiskWords()), qPrintable(line));

        const qsizetype boxes = told().size();
        w->StatusBar1->setPanel(6, QString());
        leaveCallBox();
        QVERIFY2(w->StatusBar1->panel(6).contains(shortSum), qPrintable(w->StatusBar1->panel(6)));
        QCOMPARE(told().size(), boxes);

        fulldisk::clear();
        leaveCallBox();
        QVERIFY(QFile::exists(sum));
        QCOMPARE(told().filter(written).size(), 1);
        QVERIFY(told().last().contains(written));
        QCOMPARE(w->StatusBar1->panel(6), QString());
    }

    // A save whose files find the disk full tells it on the status line's
    // last panel; a call typed next that was worked before shows that QSO
    // (once Enter has taken the operator to the serial box),
    // and both are read whole: neither line lies over the other, nor over
    // the grid, and the previous QSO fits its line.
    void theFailureLineStaysReadableBesideAPreviousQso() {
        f.start();
        auto *w = f.w;
        save(QStringLiteral("UR5ABC"), QStringLiteral("5"), QStringLiteral("KN39AB"));
        fulldisk::fill(f.dir() + QStringLiteral("/Log/"));
        save(QStringLiteral("UT7QQ"), QStringLiteral("6"), QStringLiteral("KN88AB"));
        // Every file of the save failed for one cause: told whole in its
        // room, the cause once with the files it names.
        QLabel *failure = w->StatusBar1->panelLabel(6);
        QVERIFY2(failure->text().contains(QStringLiteral("Не вдалося оновити файли журналу")) &&
                     failure->text().contains(QStringLiteral("\"Log/sum.log\"")) &&
                     failure->text().count(fullDiskWords()) == 1,
                 qPrintable(failure->text()));
        QVERIFY2(apptest::shownWhole(failure), qPrintable(failure->text()));

        w->Edit3->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(w->Edit3, QStringLiteral("UR5ABC"));
        QTest::keyClick(w->Edit3, Qt::Key_Return); // the serial box tells the dupe
        QVERIFY(w->Panel11->text().contains(QStringLiteral("KN39AB")));
        const auto place = [w](const QWidget *c) {
            return QRect(c->mapTo(w, QPoint()), c->size());
        };
        for (const QWidget *c :
             {static_cast<QWidget *>(failure), static_cast<QWidget *>(w->Panel11)})
            QVERIFY2(c->isVisible() && !place(c).isEmpty(), qPrintable(c->objectName()));
        QVERIFY(!place(w->Panel11).intersects(place(failure)));
        QVERIFY(!place(w->Panel11).intersects(place(w->StatusBar1)));
        QVERIFY(!place(w->Panel11).intersects(place(w->DBGrid1)));
        QVERIFY(w->rect().contains(place(w->StatusBar1)));
        QVERIFY(QFontMetrics(w->Panel11->font()).horizontalAdvance(w->Panel11->text()) <=
                w->Panel11->contentsRect().width());
    }

    // A start whose payment leaves three files unwritten (a folder stands
    // where each of three EDI files goes): the notice is worked out before
    // the window shows, and once it shows the notice line tells the whole
    // notice, naming all three files, since the whole text fits the line.
    void filesOwedAtStartAreToldWholeOnceShown() {
        f.start(false);
        DestroyWindows();
        app::MainUnitExit();
        QStringList files;
        {
            auto db = platform::Database::openDataLink(f.dir() + QStringLiteral("/contest.udl"));
            logcore::ensureOwedTable(*db);
            db->transaction([&] {
                for (const int b : {0, 1, 2})
                    logcore::owe(*db, logcore::Output::Edi, b);
            });
        }
        for (const int b : {0, 1, 2}) {
            const QString edi = setup::bandPaths(f.dir(), b, QStringLiteral("UT5ZZ")).edi;
            QVERIFY(QFile::remove(edi));
            QVERIFY(QDir().mkpath(edi));
            files << QDir(f.dir()).relativeFilePath(edi);
        }

        f.start();
        QLabel *line = f.w->StatusBar1->panelLabel(6);
        for (const QString &file : files)
            QVERIFY2(line->text().contains(QLatin1Char('"') + QDir::toNativeSeparators(file) +
                                           QLatin1Char('"')),
                     qPrintable(line->text()));
        QVERIFY2(!line->text().contains(QStringLiteral("та ще")), qPrintable(line->text()));
        QVERIFY2(apptest::shownWhole(line), qPrintable(line->text()));
    }

    // A start whose payment of owed outputs fails on a full disk (a
    // rescoring owed, the database's disk full) and whose file set cannot be
    // completed: the window still has its log grid with its read-only
    // columns, both failures are shown in Ukrainian, the outputs stay owed,
    // and once the disk has room the next save pays them.
    void aFailedPaymentAtStartKeepsTheGrid() {
        f.addQsos({{"", "10:00", "144", "UR1AAA", "001", "KO50AA", "120", "120", "KO50"},
                   {"", "10:01", "144", "UR2BBB", "002", "KO51BB", "300", "300", "KO51"}});
        f.start(false);
        DestroyWindows();
        app::MainUnitExit();
        {
            auto db = platform::Database::openDataLink(f.dir() + QStringLiteral("/contest.udl"));
            logcore::ensureOwedTable(*db);
            db->transaction([&] {
                logcore::owe(*db, logcore::Output::Rescore);
                logcore::owe(*db, logcore::Output::Snapshot);
            });
        }
        const QString bandLog = f.dir() + QStringLiteral("/Log/432/432.log");
        QVERIFY(QFile::remove(bandLog));
        fulldisk::fill(f.dir() + QStringLiteral("/Log/"));
        fulldisk::fill(f.dir() + QStringLiteral("/contest.db-wal"));
        platform::MessageBoxes::clearShown();

        f.start(false);
        auto *w = f.w;
        QVERIFY(w->logOpen());
        QCOMPARE(w->DBGrid1->model(), w->ADOTable1->model());
        QCOMPARE(w->DBGrid1->model()->rowCount(), 2);
        QVERIFY(!(w->DBGrid1->model()->flags(w->DBGrid1->model()->index(0, quill::Qrb)) &
                  Qt::ItemIsEditable));
        QVERIFY(w->DBGrid1->model()->flags(w->DBGrid1->model()->index(0, quill::Call)) &
                Qt::ItemIsEditable);
        w->show();
        const auto told = [] {
            QStringList texts;
            for (const auto &b : platform::MessageBoxes::shown())
                texts << b.text;
            return texts.join(QStringLiteral("\n---\n"));
        };
        // The file set's report, and the payment's once the window shows.
        QTRY_VERIFY2(told().contains(QStringLiteral("Файли журналу не записано: ")),
                     qPrintable(told()));
        QVERIFY2(told().contains(QDir::toNativeSeparators(bandLog)), qPrintable(told()));
        QVERIFY2(told().contains(fullDiskWords()), qPrintable(told()));
        QVERIFY2(told().contains(
                     QStringLiteral("Недостатньо місця на диску (database or disk is full)")),
                 qPrintable(told()));
        QList<logcore::Output> owed;
        for (const auto &o : logcore::owedOutputs(*w->database()))
            owed << o.kind;
        QVERIFY(owed.contains(logcore::Output::Rescore));
        QVERIFY(owed.contains(logcore::Output::Snapshot));

        fulldisk::clear();
        platform::MessageBoxes::clearShown();
        save(QStringLiteral("DL1ABC"), QStringLiteral("7"), QStringLiteral("JO31AA"));
        QVERIFY2(platform::MessageBoxes::shown().isEmpty(), qPrintable(told()));
        QVERIFY(logcore::owedOutputs(*w->database()).isEmpty());
        QVERIFY(QFile::exists(bandLog));
        w->releaseGrid();
        QCOMPARE(w->DBGrid1->model()->rowCount(), 3);
    }
};

QTEST_MAIN(TestDiskFull)
#include "test_diskfull.moc"
