// The status line's words for files left unwritten: one cause told once for
// all its files, each file by its path below the contest folder, and the
// shorter forms the line falls back to, which still name a file and the
// cause and count what they leave out.

#include "app/unwritten.h"

#include <QtTest>

namespace {

// The contest folder given to the function under test; failures naming files under it come back
// relative to it, so "/home/op/contest/Log/sum.log" is shown as "Log/sum.log".
const QString kDir = QStringLiteral("/home/op/contest");

// One failure as the file writer reports it: an absolute path under kDir and the out-of-space
// cause, which the notice tells only once for all the files that share it.
QString full(const QString &file) {
    return QStringLiteral("Не вдалося створити файл \"%1/%2\". Недостатньо місця на диску (No "
                          "space left on device).")
        .arg(kDir, file);
}

// Every notice that is not empty starts with kHead; kFull is the tail of the shared cause, put
// after its list of files.
const QString kHead = QStringLiteral("Не вдалося оновити файли журналу: ");
const QString kFull = QStringLiteral(". Недостатньо місця на диску (No space left on device).");

} // namespace

class TestUnwritten : public QObject {
    Q_OBJECT
private slots:
    // files and causes are the limits passed to unwrittenNotice; the -1 rows show every file and
    // every failure whole.
    void notice_data() {
        QTest::addColumn<QStringList>("failures");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("causes");
        QTest::addColumn<QString>("notice");
        // Seven different files with one cause; the notice keeps them in the order given, not
        // sorted.
        const QStringList seven{full("Log/sum.log"),           full("Log/144/144.log"),
                                full("Log/144/UT0TST.144"),    full("Data/loc144.qth"),
                                full("Log/144/UT0TST144.qra"), full("Data/loc144.dat"),
                                full("Log/base.log")};
        const QString locked = QStringLiteral("Файли журналу не записано: database is locked");
        const QString call = QStringLiteral(
            "Файл EDI не записано: власний позивний \"UR5/\" не може бути назвою файлу.");
        // No failures gives an empty string, not kHead alone.
        QTest::newRow("none") << QStringList{} << -1 << -1 << QString();
        QTest::newRow("one file") << QStringList{full("Log/144/UT0TST.144")} << -1 << -1
                                  << kHead + "Не вдалося створити файл \"Log/144/UT0TST.144\"" +
                                         kFull;
        QTest::newRow("one cause, seven files")
            << seven << -1 << -1
            << kHead +
                   "Не вдалося створити файл \"Log/sum.log\", \"Log/144/144.log\", "
                   "\"Log/144/UT0TST.144\", \"Data/loc144.qth\", \"Log/144/UT0TST144.qra\", "
                   "\"Data/loc144.dat\", \"Log/base.log\"" +
                   kFull;
        // With files = 2, the first two paths are named in order and the rest are counted: 7 - 2 =
        // 5, so the text reads "та ще 5".
        QTest::newRow("two files named, the others counted")
            << seven << 2 << -1
            << kHead + "Не вдалося створити файл \"Log/sum.log\", \"Log/144/144.log\" та ще 5" +
                   kFull;
        // A repeated failure is told once, so the file is not named twice.
        QTest::newRow("the same failure twice")
            << QStringList{full("Log/sum.log"), full("Log/sum.log")} << -1 << -1
            << kHead + "Не вдалося створити файл \"Log/sum.log\"" + kFull;
        // Failures with no file to group stay whole and follow, joined by "; ", in the order they
        // were met; the file group stands where its first failure came.
        QTest::newRow("causes in the order met, a failure without a file whole")
            << QStringList{full("Log/sum.log"), locked, full("Data/loc144.qth"), call} << -1 << -1
            << kHead + "Не вдалося створити файл \"Log/sum.log\", \"Data/loc144.qth\"" + kFull +
                   "; " + locked + "; " + call;
        // causes = 1 tells the first cause and counts the one left over after it.
        QTest::newRow("one cause told, one other counted")
            << QStringList{full("Log/sum.log"), locked} << 1 << 1
            << kHead + "Не вдалося створити файл \"Log/sum.log\"" + kFull +
                   "; та ще 1 повідомлення";
        // Any text counts as a cause: six failures, one told, five counted, and the count word
        // takes its form for five.
        QTest::newRow("five others counted") << QStringList{locked, "a", "b", "c", "d", "e"} << 1
                                             << 1 << kHead + locked + "; та ще 5 повідомлень";
        // A path outside kDir is not shortened, and a cause other than lack of space is told
        // whole.
        QTest::newRow("a file outside the contest folder keeps its whole path")
            << QStringList{QStringLiteral("Не вдалося відкрити файл \"/mnt/x/Log/sum.log\". "
                                          "Відмовлено у доступі")}
            << -1 << -1
            << kHead + "Не вдалося відкрити файл \"/mnt/x/Log/sum.log\". Відмовлено у доступі";
    }
    void notice() {
        QFETCH(QStringList, failures);
        QFETCH(int, files);
        QFETCH(int, causes);
        QFETCH(QString, notice);
        // The third argument gives the limits as {files, causes}; the forms test calls the
        // function without it and expects the whole notice.
        QCOMPARE(app::unwrittenNotice(failures, kDir, {files, causes}), notice);
    }

    // Each form shorter than the one before, the first whole, the last one
    // file of the first cause with the rest counted.
    void formsShortenToOneFileOfOneCause() {
        // Three files share one cause, followed by two other causes, so each shortening step has
        // something to drop.
        const QStringList failures{full("Log/sum.log"), full("Log/144/144.log"),
                                   full("Log/144/UT0TST.144"),
                                   QStringLiteral("Знімок журналу не записано: disk I/O error"),
                                   QStringLiteral("Файли журналу не записано: database is locked")};
        const QStringList forms = app::unwrittenNoticeForms(failures, kDir);
        // The first form is the whole notice, the one given when no limits are set.
        QCOMPARE(forms.first(), app::unwrittenNotice(failures, kDir));
        // Each form must be strictly shorter than the one before, so falling back always gains
        // room.
        for (qsizetype i = 1; i < forms.size(); ++i)
            QVERIFY2(forms[i].size() < forms[i - 1].size(), qPrintable(forms[i]));
        // In the last form only sum.log is named, with 3 - 1 = 2 files counted, and both other
        // causes are counted as 2 messages.
        QCOMPARE(forms.last(), kHead + "Не вдалося створити файл \"Log/sum.log\" та ще 2" + kFull +
                                   "; та ще 2 повідомлення");
        QCOMPARE(forms.size(), 5); // 3, 2, 1 files of each cause; then two causes, one
        // No failures gives no forms at all, not one empty form.
        QVERIFY(app::unwrittenNoticeForms({}, kDir).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUnwritten)
#include "test_unwritten.moc"
