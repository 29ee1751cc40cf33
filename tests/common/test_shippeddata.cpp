// The shipped data is found from an installed program's folder and, for a
// program run where it was built, in the source tree, wherever the build
// folder lies.
#include "common/shippeddata.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestShippedData : public QObject {
    Q_OBJECT
    static QString sourceData() {
        return QDir::cleanPath(QStringLiteral(QUILL_TEST_DATA "/../../data"));
    }

private slots:
    void installedBesideTheProgram() {
        QTemporaryDir prefix;
        QVERIFY(QDir().mkpath(prefix.filePath("bin")));
        QVERIFY(QDir().mkpath(prefix.filePath("share/quillborovance/Map")));
        const QString installed = QDir::cleanPath(prefix.filePath("share/quillborovance"));
        const QStringList dirs = quill::shippedDataDirs(prefix.filePath("bin"));
        QCOMPARE(dirs.value(0), installed);
        QCOMPARE(quill::shippedMapDirs(prefix.filePath("bin")).value(0), installed + "/Map");
    }

    // A build folder outside the source tree still finds the source's maps.
    void buildFolderAnywhere() {
        QTemporaryDir elsewhere;
        const QString programDir = elsewhere.filePath("build/src/app");
        QVERIFY(QDir().mkpath(programDir));
        QCOMPARE(quill::shippedDataDirs(programDir), QStringList{sourceData()});
        const QStringList maps = quill::shippedMapDirs(programDir);
        QCOMPARE(maps, QStringList{sourceData() + "/Map"});
        QVERIFY(QFileInfo::exists(maps.first() + "/WWLEU.map"));
    }
};

QTEST_GUILESS_MAIN(TestShippedData)
#include "test_shippeddata.moc"
