// The import window through its buttons, with the file choosers replaced:
// a report opened, formatted to "Data/import.res" and imported; a locator
// list imported at once; the format step that must leave its file alone;
// the save and close steps.

#include "platform/database.h"
#include "platform/dataset.h"
#include "platform/textfile.h"
#include "platform/ui/messages.h"
#include "setup/ui/tfimp.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using platform::MessageBoxes;
using setup::import::Format;

namespace {

// Builds one fixed-column report line: a 14-character lead, the call padded to 12 columns, then "
// 599 001 " padded to 17, so the locator starts at column 43, and the whole line padded to 70
// characters. leftJustified does not cut longer text, so a call over 12 characters would shift the
// locator to the right.
QString station(const QString &call, const QString &locator) {
    QString s = QStringLiteral("  1 0812 599  ");
    s += call.leftJustified(12, u' ');
    s += QStringLiteral(" 599 001 ").leftJustified(17, u' ');
    s += locator;
    return s.leftJustified(70, u' ');
}

// Four header lines, three station lines, a blank line and a total. The second and third stations
// differ only in letter case, and the format step below turns them into one record.
const QStringList kReport{"Report",
                          "UT2ZZ",
                          "KN88AA",
                          "Nr Call Loc",
                          station("UR5XYZ", "KO50CD"),
                          station("ur5abc", "kn88ab"),
                          station("UR5ABC", "KN88AB"),
                          "",
                          "Total 3"};

// Reads a file's raw bytes, CRLF line ends included, so comparisons see exactly what was written;
// gives an empty array when the file cannot be opened.
QByteArray bytesOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Members are destroyed in reverse order. The window goes before the dataset and database it was
// given, and the database goes before the temporary folder is removed.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<platform::Database> db;
    std::unique_ptr<platform::DataSet> wkdloc;
    std::unique_ptr<TFImp> w;
    QString picked;
    QString savedAs;

    // Seeds WKDLOC with one posted record, UR5XYZ at JO90XX, before the window exists. The locator
    // is stored one character per field, L1 to L6; for example, L3 holds "9".
    Fixture() {
        QDir(dir.path()).mkpath(QStringLiteral("Data"));
        db = platform::Database::openFile(dir.filePath(QStringLiteral("contest.db")));
        wkdloc = std::make_unique<platform::DataSet>(*db, QStringLiteral("WKDLOC"));
        wkdloc->open();
        wkdloc->append();
        wkdloc->setFieldText(QStringLiteral("CALL"), QStringLiteral("UR5XYZ"));
        for (int k = 1; k <= 6; ++k)
            wkdloc->setFieldText(QStringLiteral("L%1").arg(k),
                                 QStringLiteral("JO90XX").mid(k - 1, 1));
        wkdloc->post();
        // setTargets hands the window the database, the WKDLOC dataset and the folder under which
        // Data/import.res and Data/import.tmp are checked.
        w = std::make_unique<TFImp>();
        w->setTargets({db.get(), wkdloc.get(), dir.path()});
        // The file choosers return whatever picked and savedAs hold at click time, so each test
        // sets them before clicking. An empty picked plays a cancelled chooser.
        w->chooseOpenFile = [this] { return picked; };
        w->chooseSaveFile = [this](const QString &) { return savedAs; };
        w->show();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    void file(const QString &name, const QStringList &lines) {
        QString error;
        QVERIFY2(platform::writeLines(path(name), lines, &error), qPrintable(error));
    }
    // The spy is made before the click so no emission is lost. wait() only returns true for a
    // signal that arrives while it waits, so this expects the import to finish after the click
    // returns; the window must then have left its running state.
    void runImport() {
        QSignalSpy done(w.get(), &TFImp::importFinished);
        QTest::mouseClick(w->BtnImp, Qt::LeftButton);
        QVERIFY(done.wait());
        QVERIFY(!w->importRunning());
        QVERIFY(w->ProgressBar1->isHidden());
    }
    // Rows come in CALL index order as "CALL LOCATOR", with the six locator fields joined, so
    // expected lists are written sorted by call.
    QStringList stored() const {
        QStringList rows;
        wkdloc->setIndexFieldNames(QStringLiteral("CALL"));
        for (wkdloc->first(); !wkdloc->eof(); wkdloc->next()) {
            QString loc;
            for (int k = 1; k <= 6; ++k)
                loc += wkdloc->fieldText(QStringLiteral("L%1").arg(k));
            rows << wkdloc->fieldText(QStringLiteral("CALL")) + u' ' + loc;
        }
        return rows;
    }
};

} // namespace

class TestTFImp : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test: message boxes are recorded instead of shown, and the record is
    // emptied so each test counts only its own.
    void init() {
        MessageBoxes::setTestMode(true);
        MessageBoxes::clearShown();
    }

    void created() {
        Fixture f;
        QCOMPARE(f.w->windowTitle(), QString::fromUtf8(" Імпорт до бази локаторів"));
        for (const char *name : {"BtnOpn", "BtnFrm", "BtnImp", "BtnSav", "BtnCls"})
            QVERIFY(f.w->findChild<QPushButton *>(QString::fromLatin1(name)));
        QCOMPARE(f.w->BtnOpn->text(), QString::fromUtf8("1 - Відкрити"));
        QCOMPARE(f.w->BtnFrm->text(), QString::fromUtf8("2 - Формат"));
        QCOMPARE(f.w->BtnImp->text(), QString::fromUtf8("3 - Імпорт"));
        QVERIFY(f.w->BtnOpn->isEnabled());
        QVERIFY(!f.w->BtnFrm->isEnabled()); // nothing to format yet
        QVERIFY(f.w->RichEdit1->isReadOnly());
    }

    // Open, format, import, save and close a report.
    void reportThroughEveryStep() {
        Fixture f;
        f.file("ut2zz.res", kReport);
        f.picked = f.path("ut2zz.res");
        QTest::mouseClick(f.w->BtnOpn, Qt::LeftButton);
        // Three opened: the three station lines, the case-only duplicate included.
        QCOMPARE(f.w->Panel1->text(), QString::fromUtf8(" Відкрито 3 записів (звіт) "));
        QCOMPARE(f.w->workingFormat(), Format::Report);
        QCOMPARE(f.w->RichEdit1->toPlainText().split(u'\n'), kReport);
        QVERIFY(f.w->BtnFrm->isEnabled());
        // QTRY_COMPARE polls, since the focus move may only land once pending events are
        // processed.
        QTRY_COMPARE(QApplication::focusWidget(), f.w->BtnFrm);

        QTest::mouseClick(f.w->BtnFrm, Qt::LeftButton);
        QCOMPARE(f.w->Panel1->text(), QString::fromUtf8(" Форматовано 2 записів "));
        // Worked case: the two UR5ABC lines become one, kept in the case first seen. Each call is
        // padded to 12 columns before its locator, giving "ur5abc", six spaces, then "kn88ab",
        // CRLF-ended, ahead of UR5XYZ.
        QCOMPARE(bytesOf(f.path("Data/import.res")),
                 QByteArray("ur5abc      kn88ab\r\nUR5XYZ      KO50CD\r\n"));
        QVERIFY(QFileInfo::exists(f.path("Data/import.tmp")));
        QCOMPARE(f.w->workingFormat(), Format::List);
        QCOMPARE(f.w->RichEdit1->toPlainText(),
                 QStringLiteral("ur5abc      kn88ab\nUR5XYZ      KO50CD"));
        QVERIFY(!f.w->BtnOpn->isEnabled());
        QVERIFY(!f.w->BtnFrm->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), f.w->BtnImp);

        f.runImport();
        // ur5abc is new and is stored upper-cased. UR5XYZ is already in the base, so it keeps
        // JO90XX rather than taking the report's KO50CD.
        QCOMPARE(f.w->Panel1->text(),
                 QString::fromUtf8(" Імпортовано 1 записів, вже в базі 1, пропущено невірних 0 "));
        QCOMPARE(f.stored(), (QStringList{"UR5ABC KN88AB", "UR5XYZ JO90XX"}));
        QVERIFY(f.w->BtnOpn->isEnabled());
        QVERIFY(MessageBoxes::shown().isEmpty());

        f.savedAs = f.path("saved.qth");
        QTest::mouseClick(f.w->BtnSav, Qt::LeftButton);
        // Save writes a byte-for-byte copy of Data/import.res to the chosen path.
        QCOMPARE(bytesOf(f.savedAs), bytesOf(f.path("Data/import.res")));

        QTest::mouseClick(f.w->BtnCls, Qt::LeftButton);
        QVERIFY(!f.w->isVisible());
        // Closing removes the temporary the format step left and returns the buttons and text to
        // their opening state.
        QVERIFY(!QFileInfo::exists(f.path("Data/import.tmp")));
        QVERIFY(f.w->RichEdit1->toPlainText().isEmpty());
        QVERIFY(f.w->BtnOpn->isEnabled());
        QVERIFY(!f.w->BtnFrm->isEnabled());
    }

    // A list needs no format step; cancelling the next open keeps it.
    void listImportsAtOnce() {
        Fixture f;
        f.file("calls.qth", {"UR5ABC      kn88ab", "UR5 AB      KN88AB", "SP9AAA/P    JO90XX"});
        f.picked = f.path("calls.qth");
        QTest::mouseClick(f.w->BtnOpn, Qt::LeftButton);
        QCOMPARE(f.w->Panel1->text(), QString::fromUtf8(" Відкрито 3 записів (список локаторів) "));
        QVERIFY(!f.w->BtnFrm->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), f.w->BtnImp);

        f.runImport();
        // "UR5 AB" has a space in its call and is the one skipped. UR5ABC's lowercase locator is
        // stored as KN88AB.
        QCOMPARE(f.w->Panel1->text(),
                 QString::fromUtf8(" Імпортовано 2 записів, вже в базі 0, пропущено невірних 1 "));
        QCOMPARE(f.stored(), (QStringList{"SP9AAA/P JO90XX", "UR5ABC KN88AB", "UR5XYZ JO90XX"}));

        // An empty pick acts as a cancel, so the earlier three-line list stays the working list.
        f.picked.clear();
        QTest::mouseClick(f.w->BtnOpn, Qt::LeftButton);
        QCOMPARE(f.w->Panel1->text(), QString::fromUtf8(" Відкрито 3 записів (список локаторів) "));
        QCOMPARE(f.w->workingList().size(), 3);
    }

    // The format step never empties "Data/import.res" and changes the working
    // list only once its file is written.
    void formatLeavesFileAlone() {
        Fixture f;
        const QStringList earlier{"UR5OLD      KN88AB"};
        f.file("Data/import.res", earlier);
        const QByteArray before = bytesOf(f.path("Data/import.res"));

        // "short line" is too short to hold a station, so this report opens with 0 records.
        const QStringList noStations{"Report", "UT2ZZ", "KN88AA", "Nr", "short line", "Total 0"};
        f.file("empty.res", noStations);
        f.picked = f.path("empty.res");
        QTest::mouseClick(f.w->BtnOpn, Qt::LeftButton);
        QCOMPARE(f.w->Panel1->text(), QString::fromUtf8(" Відкрито 0 записів (звіт) "));
        QTest::mouseClick(f.w->BtnFrm, Qt::LeftButton);
        QCOMPARE(f.w->Panel1->text(),
                 QString::fromUtf8(" Форматовано 0 записів: import.res не змінено "));
        QCOMPARE(bytesOf(f.path("Data/import.res")), before);
        // With nothing formatted, the working list stays the opened report, line for line.
        QCOMPARE(f.w->workingList(), noStations);
        QVERIFY(f.w->BtnOpn->isEnabled());

        // A folder standing at the output's path: the write fails, is
        // reported, and the report stays the working list.
        QFile::remove(f.path("Data/import.res"));
        // A folder at the output's path makes the write fail whatever the file modes.
        QVERIFY(QDir(f.path("Data")).mkdir(QStringLiteral("import.res")));
        f.file("ut2zz.res", kReport);
        f.picked = f.path("ut2zz.res");
        QTest::mouseClick(f.w->BtnOpn, Qt::LeftButton);
        QTest::mouseClick(f.w->BtnFrm, Qt::LeftButton);
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QCOMPARE(MessageBoxes::shown().constFirst().icon, MessageBoxes::Icon::Error);
        QCOMPARE(f.w->workingList(), kReport);
        QCOMPARE(f.w->workingFormat(), Format::Report);
        QVERIFY(f.w->BtnFrm->isEnabled());
        QVERIFY(QFileInfo(f.path("Data/import.res")).isDir());
    }

    // A record the main window left pending is stored before the import, and
    // its call is then known: never two records for one call.
    void pendingRecordGoesFirst() {
        Fixture f;
        // Appended but not posted: this is the pending record the import must store first.
        f.wkdloc->append();
        f.wkdloc->setFieldText(QStringLiteral("CALL"), QStringLiteral("UR5ABC"));
        for (int k = 1; k <= 6; ++k)
            f.wkdloc->setFieldText(QStringLiteral("L%1").arg(k),
                                   QStringLiteral("KO50CD").mid(k - 1, 1));
        f.file("calls.qth", {"UR5ABC      KN88AB"});
        f.picked = f.path("calls.qth");
        QTest::mouseClick(f.w->BtnOpn, Qt::LeftButton);
        f.runImport();
        // Stored first, UR5ABC counts as already in the base, so the list's KN88AB is not applied
        // and KO50CD stays.
        QCOMPARE(f.w->Panel1->text(),
                 QString::fromUtf8(" Імпортовано 0 записів, вже в базі 1, пропущено невірних 0 "));
        QCOMPARE(f.stored(), (QStringList{"UR5ABC KO50CD", "UR5XYZ JO90XX"}));
    }

    // An unreadable pick is reported and leaves the working list.
    void unreadableFile() {
        Fixture f;
        f.file("calls.qth", {"UR5ABC      KN88AB"});
        f.picked = f.path("calls.qth");
        QTest::mouseClick(f.w->BtnOpn, Qt::LeftButton);
        // The second pick names a file that does not exist.
        f.picked = f.path("missing.res");
        QTest::mouseClick(f.w->BtnOpn, Qt::LeftButton);
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QCOMPARE(f.w->workingList(), QStringList{"UR5ABC      KN88AB"});
    }
};

// QTEST_MAIN makes a full QApplication, which the widgets, focus checks and mouse clicks here
// need.
QTEST_MAIN(TestTFImp)
#include "test_tfimp.moc"
