// "Новий контест" in the running program: a failure (a band file that cannot
// be written, a database that refuses the delete) changes no byte of the
// contest folder; a success leaves the empty log, exactly the fresh file set
// (other files of the data folder kept), the snapshot as it was and the
// station data window, and Ctrl+F5 then brings the old contest back with its
// files; "Ні" changes nothing.

#include "test_commands_fixture.h"

#include "foldercontents.h"

#include "common/bands.h"
#include "common/qtext.h"
#include "logcore/owed.h"
#include "logging/golden.h"
#include "logging/reg1test.h"
#include "logging/squares.h"
#include "platform/textfile.h"
#include "setup/filesteps.h"
#include "setup/logfileset.h"
#include "setup/preparedfiles.h"
#include "setup/stationmodel.h"
#include "setup/ui/setupwindows.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using apptest::contents;
using apptest::firstDifference;
using apptest::hashOf;

namespace {

QList<Qso> twoBandLog() {
    return {
        {"", "", "144", "UR1AAA", "001", "KO50AA", "120", "120", "KO50"},
        {"", "", "144", "UR2BBB", "002", "KO51BB", "300", "300", "KO51"},
        {"", "", "432", "UR5EEE", "001", "KN09AA", "60", "240", "KN09"},
    };
}

} // namespace

class TestNewContest : public QObject {
    Q_OBJECT
    MainWindowFixture f;

    int qsoCount() {
        platform::Statement s(*f.w->database(), "SELECT COUNT(*) FROM \"CONTEST\"");
        s.step();
        return int(s.int64(0));
    }

    // The worked-square files of two bands and files of the data folder that
    // are not among them: the import's list, a locator list saved from the
    // import window, a copy of an old square list.
    void addDataFiles() {
        const QString data = setup::dataFolderPath(f.dir());
        QString error;
        for (int band : {1, 2}) {
            QVERIFY(
                platform::writeLines(logging::squareListPath(f.dir(), band), {" KO50  1"}, &error));
            QVERIFY(platform::writeLines(logging::squareHistoryPath(f.dir(), band), {" KO50  1"},
                                         &error));
        }
        QVERIFY(platform::writeLines(data + "/import.res", {"UR1AAA KO50AA"}, &error));
        QVERIFY(platform::writeLines(data + "/locators.qth", {"UR1AAA KO50AA"}, &error));
        QVERIFY(platform::writeLines(data + "/loc144-old.qth", {" KO50  1"}, &error));
    }

    // What the log gives each log file, by its name: a text log's lines after
    // its five header lines (the QSO lines, the summary, the closing lines),
    // an EDI file's figures and records; the headers are the file set's.
    QMap<QString, QStringList> logFiles() {
        const QString callName = f.w->stationModel()->callName();
        const auto linesOf = [](const QString &path) {
            QStringList lines;
            platform::readLines(path, &lines, nullptr);
            return lines;
        };
        QMap<QString, QStringList> files;
        const auto textLog = [&](const QString &path) {
            files.insert(QFileInfo(path).fileName(), linesOf(path).mid(5));
        };
        textLog(setup::sumLogPath(f.dir()));
        for (int band = 0; band < int(quill::kBands.size()); ++band) {
            const setup::BandPaths paths = setup::bandPaths(f.dir(), band, callName);
            textLog(paths.bandLog);
            const reg1test::File edi = reg1test::read(linesOf(paths.edi));
            QStringList figures{edi.error};
            for (const char *key : {"PWWLo", "CQSOs", "CQSOP", "CWWLs", "CToSc", "CODXC"})
                figures << QString::fromLatin1(key) + QLatin1Char('=') + edi.header.value(key);
            for (const QStringList &r : edi.records)
                figures << r.join(QLatin1Char(';'));
            files.insert(QFileInfo(paths.edi).fileName(), figures);
        }
        return files;
    }

    void openNewContest() {
        f.w->MNew->trigger();
        QTRY_VERIFY(FNew->isVisible());
        FNew->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FNew));
        QCOMPARE(FNew->windowTitle(), QStringLiteral(" Новий контест"));
        QCOMPARE(FNew->Label1->text(), QStringLiteral("Будуть вилучені всі попередні"));
        QCOMPARE(FNew->Label2->text(), QStringLiteral("ЩСО та видалені файли логів"));
    }

    // A failed start: the error box says so, the window stays, the log keeps
    // its QSOs and the folder is byte for byte as before.
    void expectUntouched(const QMap<QString, QByteArray> &before, const QString &figures) {
        const auto &shown = platform::MessageBoxes::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, platform::MessageBoxes::Icon::Error);
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("Новий контест не розпочато")),
                 qPrintable(shown[0].text));
        QVERIFY(FNew->isVisible());
        QVERIFY(!FTitle->isVisible());
        QCOMPARE(qsoCount(), 3);
        QCOMPARE(f.w->StatusBar1->panel(5), figures);
        const auto after = contents(f.dir());
        QVERIFY2(hashOf(after) == hashOf(before), qPrintable(firstDifference(before, after)));
    }

    // "Ні": the window gone, no station data window, the log and every file
    // as they were.
    void expectAnsweredNo(const QMap<QString, QByteArray> &before) {
        QVERIFY(!FNew->isVisible());
        QVERIFY(!FTitle->isVisible());
        QCOMPARE(qsoCount(), 3);
        QVERIFY(platform::MessageBoxes::shown().isEmpty());
        const auto after = contents(f.dir());
        QVERIFY2(hashOf(after) == hashOf(before), qPrintable(firstDifference(before, after)));
    }

private slots:
    void init() { f.init(); }
    void cleanup() { f.stop(); }

    // What a kill left: a new contest's file steps owed after its commit, a
    // station data save whose header rewrite is owed, and a temporary file
    // of the program's own naming. The next start pays all of it, and
    // leaves every hidden file of the operator's.
    void startFinishesWhatAKillLeft() {
        f.start(false);
        const QString callName = f.w->stationModel()->callName();
        DestroyWindows();
        app::MainUnitExit();

        QString error;
        const QString sum = setup::sumLogPath(f.dir());
        const QString prepared = platform::temporaryPath(setup::sumLogPath(f.dir()), "Ab12Cd");
        QVERIFY(platform::writeLines(prepared, {"", " the new contest's sum.log"}, &error));
        const QString square = logging::squareListPath(f.dir(), 1);
        QVERIFY(platform::writeLines(square, {" KO50  1"}, &error));
        const QString stray = setup::bandPaths(f.dir(), 1, callName).edi;
        const QString strayTemp = platform::temporaryPath(stray, "Xy12Z9");
        QVERIFY(platform::writeLines(strayTemp, {"half written"}, &error));
        // A rewrite's temporary in the contest folder itself (the data link).
        const QString linkTemp = platform::temporaryPath(f.dir() + "/contest.udl", "Qw34Er");
        QVERIFY(platform::writeLines(linkTemp, {"[oledb]"}, &error));
        // The operator's own hidden files, whatever their names, are none of
        // the program's temporaries.
        const QStringList foreign{f.dir() + "/Data/.locators.qth.backup",
                                  f.dir() + "/Log/144/.my.edi.backup",
                                  f.dir() + "/Log/.sum.log.Ab12Cd",
                                  f.dir() + "/Log/.loc144.dat.newcontest",
                                  f.dir() + "/Data/.old.quillborovance-tmp",
                                  f.dir() + "/.contest.udl.Qw34Er",
                                  f.dir() + "/contest.udl.Qw34Er"};
        for (const QString &file : foreign)
            QVERIFY2(platform::writeLines(file, {"the operator's"}, &error), qPrintable(error));
        {
            auto db = platform::Database::openDataLink(f.dir() + "/contest.udl");
            db->transaction([&] {
                setup::recordFileSteps(*db, f.dir(),
                                       {{setup::FileStep::Kind::Move, prepared, sum},
                                        {setup::FileStep::Kind::Remove, square, QString()}});
            });
        }
        {
            platform::SettingsRegistry reg(f.ini());
            reg.writeString(platform::SettingsRegistry::Key::Contest, "TName", "KILLED SAVE");
            reg.writeBool(platform::SettingsRegistry::Key::Contest, "EdiHeaderOwed", true);
            QVERIFY(reg.sync());
        }

        f.start(false);
        QVERIFY(platform::MessageBoxes::shown().isEmpty());
        QStringList lines;
        QVERIFY(platform::readLines(sum, &lines, &error));
        QCOMPARE(lines.value(1), QStringLiteral(" the new contest's sum.log"));
        QVERIFY(!QFile::exists(prepared));
        QVERIFY(!QFile::exists(square));
        QVERIFY(!QFile::exists(strayTemp));
        QVERIFY(!QFile::exists(linkTemp));
        for (const QString &file : foreign)
            QVERIFY2(QFile::exists(file), qPrintable(file));
        QVERIFY(!setup::fileStepsOwed(*f.w->database()));
        for (int b = 0; b < int(quill::kBands.size()); ++b) {
            QVERIFY(
                platform::readLines(setup::bandPaths(f.dir(), b, callName).edi, &lines, &error));
            QVERIFY2(lines.contains(QStringLiteral("TName=KILLED SAVE")),
                     qPrintable(QString::number(b)));
        }
        QVERIFY(!f.w->stationModel()->ediHeadersOwed());
    }

    void anUnwritableBandFileChangesNothing() {
        f.addQsos(twoBandLog());
        f.start();
        addDataFiles();
        // A folder where the 432 MHz band log belongs: as root, file modes stop nothing.
        const QString bandLog = setup::bandPaths(f.dir(), 2, QString()).bandLog;
        QVERIFY(QFile::remove(bandLog));
        QVERIFY(QDir().mkpath(bandLog));
        const QString figures = f.w->StatusBar1->panel(5);
        const auto before = contents(f.dir());
        openNewContest();
        QTest::mouseClick(FNew->Button1, Qt::LeftButton);
        expectUntouched(before, figures);
        QVERIFY(platform::MessageBoxes::shown()[0].text.contains(QStringLiteral("432.log")));
    }

    void aRefusedDeleteChangesNothing() {
        f.addQsos(twoBandLog());
        f.start();
        addDataFiles();
        // Another connection holds the write lock: the delete fails after the
        // new files are ready and the worked-square files are set aside.
        auto other = platform::Database::openFile(f.w->database()->filePath());
        other->exec("BEGIN IMMEDIATE");
        f.w->database()->setBusyTimeout(0);
        const QString figures = f.w->StatusBar1->panel(5);
        const auto before = contents(f.dir());
        openNewContest();
        QTest::mouseClick(FNew->Button1, Qt::LeftButton);
        other->exec("ROLLBACK");
        expectUntouched(before, figures);
    }

    void startLeavesTheFreshFileSet() {
        f.addQsos(twoBandLog());
        f.start();
        addDataFiles();
        auto *w = f.w;
        // A file of another own call stays where it is.
        QString error;
        const QString otherEdi = setup::bandPaths(f.dir(), 1, "UT0XX").edi;
        QVERIFY(platform::writeLines(otherEdi, {"[REG1TEST;1]"}, &error));
        QVERIFY(w->SpFlt->isChecked()); // the view shows one band
        QVERIFY(w->StatusBar1->panel(5) != QStringLiteral("0"));
        // An output the old log still owes would overwrite the fresh file.
        logcore::owe(*w->database(), logcore::Output::Edi, 2);

        openNewContest();
        QTest::mouseClick(FNew->Button1, Qt::LeftButton);
        QVERIFY2(platform::MessageBoxes::shown().isEmpty(),
                 qPrintable(platform::MessageBoxes::shown().value(0).text));

        // Every band emptied, the whole log shown, the figures at rest.
        QCOMPARE(qsoCount(), 0);
        QCOMPARE(w->ADOTable1->recordCount(), 0);
        QVERIFY(!w->SpFlt->isChecked());
        QCOMPARE(w->Edit17->text(), QStringLiteral("001"));
        QCOMPARE(w->StatusBar1->panel(5), QStringLiteral("0"));
        QCOMPARE(w->Panel9->text(), QStringLiteral("0"));
        QCOMPARE(w->Panel10->text(), QStringLiteral("0"));
        // The station data window follows for the new header.
        QTRY_VERIFY(FTitle->isVisible());
        QVERIFY(!FNew->isVisible());

        // The log folder holds exactly the fresh set (with "CToSc=0" on every
        // band) and the other call's file: no snapshot is written.
        const setup::StationModel *st = w->stationModel();
        const setup::OwnStation own{st->ownCall(), st->callName(), st->ownLocator()};
        QTemporaryDir fresh;
        QVERIFY(setup::writeFileSetAnew(fresh.path(), own, {}, QDate::currentDate(), &error));
        auto expected = contents(fresh.path() + "/Log");
        expected.insert(QDir(f.dir() + "/Log").relativeFilePath(otherEdi),
                        golden::readAll(otherEdi));
        const auto actual = contents(f.dir() + "/Log");
        QVERIFY2(actual == expected, qPrintable(firstDifference(expected, actual)));
        for (int band = 0; band < int(quill::kBands.size()); ++band) {
            QStringList lines;
            QVERIFY(platform::readLines(setup::bandPaths(f.dir(), band, own.callName).edi, &lines,
                                        &error));
            QVERIFY(lines.contains(QStringLiteral("CToSc=0")));
        }
        QVERIFY(logcore::owedOutputs(*w->database()).isEmpty());
        // The worked-square files are gone, other data files stay.
        const auto data = contents(setup::dataFolderPath(f.dir()));
        QCOMPARE(data.keys(), (QStringList{"import.res", "loc144-old.qth", "locators.qth"}));
    }

    // The new contest is undone by Ctrl+F5 until the first save: the
    // snapshot is kept byte for byte and nothing owes it, and the reload
    // brings every QSO back with the files its log gives: the worked-square
    // files byte for byte, the QSO lines, summaries and closing lines of the
    // text logs, the records and figures of the EDI files.
    void theReloadUndoesANewContest() {
        f.addQsos(twoBandLog());
        f.start();
        auto *w = f.w;
        w->followLog(logcore::allBands());
        const QString snapshotPath = f.dir() + QStringLiteral("/Log/base.log");
        const QByteArray snapshot = golden::readAll(snapshotPath);
        QVERIFY(!snapshot.isEmpty());
        const QStringList before = f.storedRows();
        const QMap<QString, QStringList> filesBefore = logFiles();
        const auto dataBefore = contents(setup::dataFolderPath(f.dir()));
        QVERIFY(!dataBefore.isEmpty());

        openNewContest();
        QTest::mouseClick(FNew->Button1, Qt::LeftButton);
        QVERIFY2(platform::MessageBoxes::shown().isEmpty(),
                 qPrintable(platform::MessageBoxes::shown().value(0).text));
        QCOMPARE(qsoCount(), 0);
        QCOMPARE(golden::readAll(snapshotPath), snapshot);
        QVERIFY(logcore::owedOutputs(*w->database()).isEmpty());
        QTRY_VERIFY(FTitle->isVisible());
        FTitle->close();

        const QString question = f.reloadAnsweredYes();
        QVERIFY2(question.contains(QStringLiteral("У копії QSO: 3. У базі QSO: 0.")),
                 qPrintable(question));
        QCOMPARE(f.storedRows(), before);
        const auto dataAfter = contents(setup::dataFolderPath(f.dir()));
        QVERIFY2(dataAfter == dataBefore, qPrintable(firstDifference(dataBefore, dataAfter)));
        const QMap<QString, QStringList> filesAfter = logFiles();
        QCOMPARE(filesAfter.keys(), filesBefore.keys());
        for (auto it = filesBefore.begin(); it != filesBefore.end(); ++it)
            QCOMPARE(filesAfter.value(it.key()), it.value());
        QVERIFY(logcore::owedOutputs(*w->database()).isEmpty());
    }

    void noChangesNothing() {
        f.addQsos(twoBandLog());
        f.start();
        addDataFiles();
        const auto before = contents(f.dir());
        openNewContest();
        QTest::mouseClick(FNew->Button2, Qt::LeftButton);
        expectAnsweredNo(before);
    }
};

QTEST_MAIN(TestNewContest)
#include "test_newcontest.moc"
