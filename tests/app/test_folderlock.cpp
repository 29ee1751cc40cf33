// One program per contest folder: the lock refuses a second holder, names
// the folder, and a holder killed never blocks the next start.

#include "app/folderlock.h"

#include "folderholder.h"

#include <QTemporaryDir>
#include <QtTest>

class TestFolderLock : public QObject {
    Q_OBJECT
private slots:
    void secondHolderRefusedAndKilledHolderIgnored() {
        QTemporaryDir tmp;
        const QString folder = tmp.path();
        FolderHolder first;
        QVERIFY(first.start(folder));

        app::FolderLock lock;
        QString error;
        QVERIFY(!lock.acquire(folder, &error));
        QVERIFY(!lock.held());
        QVERIFY2(error.contains(QStringLiteral("\"%1\"").arg(folder)), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("вже працює")), qPrintable(error));

        // Killed as a crash ends it: the lock goes with the process.
        first.kill();
        QVERIFY2(lock.acquire(folder, &error), qPrintable(error));
        QVERIFY(lock.held());
        // Nothing is written into the folder for the lock.
        QVERIFY(QDir(folder)
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());

        // While held here, another process is refused; released, it is not.
        FolderHolder second;
        QVERIFY(!second.start(folder));
        second.kill();
        lock.release();
        FolderHolder third;
        QVERIFY(third.start(folder));
    }

    void missingFolderNamed() {
        app::FolderLock lock;
        QString error;
        QVERIFY(!lock.acquire(QStringLiteral("/nonexistent/contest"), &error));
        QVERIFY2(error.contains(QStringLiteral("/nonexistent/contest")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestFolderLock)
#include "test_folderlock.moc"
