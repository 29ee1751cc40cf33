#include "platform/textfile.h"
#include "setup/filesteps.h"
#include "setup/preparedfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

bool makeLink(const QString &target, const QString &link) {
    return ::symlink(native(target).constData(), native(link).constData()) == 0;
}

bool makeFile(const QString &path, const QByteArray &bytes = "half written\r\n") {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList everything(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// A temporary file of the program's own form beside `file`.
QString own(const QString &file, const char *suffix = "Ab12Cd") {
    return platform::temporaryPath(file, QLatin1String(suffix));
}

} // namespace

class TestFileSteps : public QObject {
    Q_OBJECT
private slots:
    void sweepStaysInTheContestFolder_data();
    void sweepStaysInTheContestFolder();
    void preparedSetKeepsALink();
};

void TestFileSteps::sweepStaysInTheContestFolder_data() {
    // Which of the folders the sweep looks into is a symbolic link to a
    // folder outside the contest folder (a mirror, a synced folder).
    QTest::addColumn<QString>("linked");
    QTest::newRow("no link") << QString();
    QTest::newRow("a link under Log") << "Log/mirror";
    QTest::newRow("Log") << "Log";
    QTest::newRow("Data") << "Data";
    QTest::newRow("band folder") << "Log/144";
}

void TestFileSteps::sweepStaysInTheContestFolder() {
    QFETCH(QString, linked);
    QTemporaryDir top;
    const QString dir = top.filePath(QStringLiteral("contest"));
    const QString outside = top.filePath(QStringLiteral("outside"));
    const QStringList folders{QString(), QStringLiteral("Log"), QStringLiteral("Log/144"),
                              QStringLiteral("Log/2400"), QStringLiteral("Data")};
    QVERIFY(QDir().mkpath(dir));
    // What lies outside: the linked folder's files, a band folder in it
    // for a linked Log/, and one beside the contest folder.
    QStringList stay{own(top.filePath(QStringLiteral("contest.udl")))};
    for (const QString &sub : {QString(), QStringLiteral("/144")}) {
        QVERIFY(QDir().mkpath(outside + sub));
        stay << own(outside + sub + QStringLiteral("/sum.log"))
             << own(outside + sub + QStringLiteral("/sum.log"), "Xy12Z9.old");
    }
    QStringList gone;
    for (const QString &folder : folders) {
        const QString path = folder.isEmpty() ? dir : dir + QLatin1Char('/') + folder;
        if (!linked.isEmpty() && (folder == linked || folder.startsWith(linked + u'/')))
            continue;
        QVERIFY(QDir().mkpath(path));
        gone << own(path + QStringLiteral("/file.txt"))
             << own(path + QStringLiteral("/file.txt"), "Qw34Er.old");
    }
    if (!linked.isEmpty())
        QVERIFY(makeLink(outside, dir + QLatin1Char('/') + linked));
    // A file a step still owes stays.
    const QString owed = own(dir + QStringLiteral("/Data/locators.qth"), "Owed12");
    if (linked != QLatin1String("Data"))
        stay << owed;
    if (linked != QLatin1String("Log")) {
        // In a real Log/: a folder that is no band's, a link and a folder
        // named like temporary files, and the operator's hidden file.
        const QString log = dir + QStringLiteral("/Log");
        QVERIFY(QDir().mkpath(log + QStringLiteral("/archive")));
        stay << own(log + QStringLiteral("/archive/sum.log"));
        const QString linkedFile = outside + QStringLiteral("/kept.log");
        stay << linkedFile << own(log + QStringLiteral("/kept.log"));
        QVERIFY(makeFile(linkedFile));
        QVERIFY(makeLink(linkedFile, own(log + QStringLiteral("/kept.log"))));
        QVERIFY(QDir().mkpath(own(log + QStringLiteral("/folder"))));
        stay << own(log + QStringLiteral("/folder")) << log + QStringLiteral("/.sum.log.Ab12Cd");
    }
    for (const QString &file : stay + gone) {
        if (!QFileInfo(file).isSymLink() && !QFileInfo(file).isDir())
            QVERIFY2(makeFile(file), qPrintable(file));
    }

    QStringList removed = setup::removeStaleTemporaries(dir, {owed});
    removed.sort();
    gone.sort();
    QCOMPARE(removed, gone);
    for (const QString &file : gone)
        QVERIFY2(!QFileInfo(file).exists() && !QFileInfo(file).isSymLink(), qPrintable(file));
    for (const QString &file : stay)
        QVERIFY2(QFileInfo(file).exists(), qPrintable(file));
    if (!linked.isEmpty())
        QVERIFY(QFileInfo(dir + QLatin1Char('/') + linked).isSymLink());
}

// A set of files prepared and put in place over a file that is a link:
// the link stays, the file it names gets the new text, and the old one is
// kept beside it until the set is in place.
void TestFileSteps::preparedSetKeepsALink() {
    QTemporaryDir top;
    const QString log = top.filePath(QStringLiteral("contest/Log"));
    const QString synced = top.filePath(QStringLiteral("synced"));
    QVERIFY(QDir().mkpath(log));
    QVERIFY(QDir().mkpath(synced));
    const QString real = synced + QStringLiteral("/sum.log");
    QVERIFY(makeFile(real, "old\r\n"));
    const QString sum = log + QStringLiteral("/sum.log");
    QVERIFY(makeLink(QStringLiteral("../../synced/sum.log"), sum));
    const QString band = log + QStringLiteral("/144.log");
    QString error;

    {
        // Given up: nothing changes, no temporary file stays.
        setup::PreparedFiles files;
        QVERIFY2(files.add(sum, {QStringLiteral("given up")}, &error), qPrintable(error));
        QCOMPARE(files.paths(), QStringList{real});
        QCOMPARE(everything(synced).filter(QStringLiteral("quillborovance-tmp")).size(), 1);
    }
    QCOMPARE(everything(synced), QStringList{QStringLiteral("sum.log")});

    setup::PreparedFiles files;
    QVERIFY2(files.add(sum, {QStringLiteral("new")}, &error), qPrintable(error));
    QVERIFY2(files.add(band, {QStringLiteral("band")}, &error), qPrintable(error));
    QVERIFY2(files.commit(&error), qPrintable(error));
    QVERIFY(QFileInfo(sum).isSymLink());
    QCOMPARE(QFileInfo(sum).symLinkTarget(), real);
    QFile f(real);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("new\r\n"));
    QCOMPARE(everything(synced), QStringList{QStringLiteral("sum.log")});
    QCOMPARE(everything(log), (QStringList{QStringLiteral("144.log"), QStringLiteral("sum.log")}));
}

QTEST_GUILESS_MAIN(TestFileSteps)
#include "test_filesteps.moc"
