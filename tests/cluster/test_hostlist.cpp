/*
 * Qt Test cases for the host-list helpers: hostEntry takes a line's entry from character 23 up to
 * the first blank or tab, splitHostEntry parts an entry into host and port with 23 as the fallback
 * port, readHostList loads a file into sorted non-empty entries or an empty list with a notice,
 * and hostListPath chooses which folder's host.lst to read. The helpers below build fixed-width
 * lines and write them as Windows-1251 with CR LF ends, so each case reads the byte form a real
 * list has.
 */
#include "cluster/hostlist.h"
#include "common/shippeddata.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace cluster;

namespace {

// A host-list line: the label in characters 1 to 22, then the rest.
QString line(const QString &label, const QString &rest) {
    // leftJustified with truncation on pads a short label with blanks or cuts a long one to 22, so
    // rest always starts at character 23; "Node" gets 18 blanks.
    return label.leftJustified(22, u' ', true) + rest;
}

// Returns false when the file cannot be opened, so a case can QVERIFY its setup before reading.
bool writeFile(const QString &path, const QStringList &lines) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The list's encoding, so Cyrillic labels such as "Вузол Б" reach the reader as single bytes
    // it must decode.
    QStringEncoder enc("windows-1251");
    for (const QString &l : lines)
        f.write(enc.encode(l) + "\r\n");
    return true;
}

} // namespace

class TestHostList : public QObject {
    Q_OBJECT
private slots:
    // The rows show the entry starts exactly at character 23: a line of 22 characters or fewer, or
    // a blank at character 23, gives no entry, and a blank or tab ends it.
    void entryOfLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("entry");
        QTest::newRow("empty line") << QString() << QString();
        QTest::newRow("22 characters") << QString(22, u'x') << QString();
        QTest::newRow("entry alone") << line("Node", "dx.example.net") << "dx.example.net";
        QTest::newRow("port and comment")
            << line("Node", "dx.example.net:7300 the club's node") << "dx.example.net:7300";
        QTest::newRow("blank at character 23") << line("Node", " dx.example.net") << QString();
        QTest::newRow("tab ends the entry") << line("Node", "host:8000\tcomment") << "host:8000";
        QTest::newRow("one character") << line("Node", "h") << "h";
        // 22 label characters plus 40 make a 62-character line; characters 23 to 55 are 33
        // characters, so the last 7 are dropped.
        QTest::newRow("cut after character 55")
            << line("Node", QString(40, u'a')) << QString(33, u'a');
        QTest::newRow("Cyrillic label") << line("Вузол клубу", "[::1]:7300") << "[::1]:7300";
    }
    void entryOfLine() {
        QFETCH(QString, text);
        QFETCH(QString, entry);
        QCOMPARE(hostEntry(text), entry);
    }

    // An empty, signed, non-numeric, zero or above-65535 port falls back to 23; brackets are
    // stripped from an IPv6 host, a bare IPv6 address is kept whole as the host, and surrounding
    // blanks are trimmed.
    void splitEntry_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("host alone") << "dx.example.net"
                                    << "dx.example.net" << 23;
        QTest::newRow("host:port") << "dx.example.net:7300"
                                   << "dx.example.net" << 7300;
        QTest::newRow("highest port") << "h:65535"
                                      << "h" << 65535;
        QTest::newRow("port 0") << "h:0"
                                << "h" << 23;
        QTest::newRow("port too large") << "h:65536"
                                        << "h" << 23;
        QTest::newRow("huge port") << "h:99999999999"
                                   << "h" << 23;
        QTest::newRow("letters") << "h:telnet"
                                 << "h" << 23;
        QTest::newRow("sign") << "h:+7300"
                              << "h" << 23;
        QTest::newRow("empty port") << "h:"
                                    << "h" << 23;
        QTest::newRow("leading zeros") << "h:0023"
                                       << "h" << 23;
        QTest::newRow("IPv4") << "127.0.0.1:8000"
                              << "127.0.0.1" << 8000;
        QTest::newRow("IPv6 with port") << "[2001:db8::1]:7300"
                                        << "2001:db8::1" << 7300;
        QTest::newRow("IPv6 bracketed") << "[::1]"
                                        << "::1" << 23;
        QTest::newRow("IPv6 bad port") << "[::1]:x"
                                       << "::1" << 23;
        QTest::newRow("bare IPv6") << "2001:db8::1"
                                   << "2001:db8::1" << 23;
        QTest::newRow("typed with blanks") << "  h:7300 "
                                           << "h" << 7300;
    }
    void splitEntry() {
        QFETCH(QString, entry);
        QFETCH(QString, host);
        QFETCH(int, port);
        // HostPort is compared whole, so host and port must both match; the extra parentheses keep
        // the braced initializer's comma from splitting the macro's arguments.
        QCOMPARE(splitHostEntry(entry), (HostPort{host, quint16(port)}));
    }

    void fileIsReadSortedWithoutEmptyEntries() {
        QTemporaryDir dir;
        const QString path = dir.filePath("host.lst");
        // A Cyrillic label, a line shorter than 22 characters and one with a blank at character 23
        // are mixed in; only the two real entries remain, aa before zz whatever the file order,
        // and zz's comment is dropped.
        QVERIFY(writeFile(path, {line("Вузол Б", "zz.example.net:8000 коментар"), "short",
                                 line("Node A", "aa.example.net"), line("Gap", " x")}));
        const HostList list = readHostList(path);
        QCOMPARE(list.entries, (QStringList{"aa.example.net", "zz.example.net:8000"}));
        QVERIFY(list.notice.isEmpty());
    }

    // A missing file gives no entries and a notice naming host.lst; with neither a contest folder
    // nor shipped folders, the notice says in Ukrainian that no folder holds the file.
    void missingFileIsEmptyListWithNotice() {
        QTemporaryDir dir;
        const HostList list = readHostList(dir.filePath("host.lst"));
        QVERIFY(list.entries.isEmpty());
        QVERIFY(list.notice.contains("host.lst"));
        // No folder to look in at all: said in the operator's language too.
        const HostList none = readHostList(hostListPath(QString(), {}));
        QVERIFY(none.entries.isEmpty());
        QCOMPARE(none.notice, QString("Файл \"host.lst\" не знайдено в жодній теці."));
    }

    // The order of writes matters: with neither file the contest path is named, once only the
    // shipped file exists it wins, and once the contest file is written the contest path wins
    // again.
    void contestFolderFirstThenShipped() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("contest"));
        QVERIFY(QDir(dir.path()).mkpath("prog/data"));
        const QString contest = dir.filePath("contest");
        const QString shipped = dir.filePath("prog/data");
        // Neither has one: the contest folder's is named.
        QCOMPARE(hostListPath(contest, {shipped}), contest + "/host.lst");
        QVERIFY(writeFile(shipped + "/host.lst", {line("N", "localhost")}));
        QCOMPARE(hostListPath(contest, {shipped}), shipped + "/host.lst");
        QVERIFY(writeFile(contest + "/host.lst", {line("N", "other")}));
        QCOMPARE(hostListPath(contest, {shipped}), contest + "/host.lst");
    }

    void shippedListNamesALocalNode() {
        // data/host.lst of the source tree, as a program built anywhere finds it.
        const QString root = QDir::cleanPath(QStringLiteral(QUILL_TEST_DATA) + "/../..");
        const QStringList dirs = quill::shippedDataDirs(root + "/build/src/app");
        QVERIFY(dirs.contains(root + "/data"));
        const HostList list = readHostList(hostListPath(QString(), dirs));
        QVERIFY2(list.notice.isEmpty(), qPrintable(list.notice));
        QVERIFY(!list.entries.isEmpty());
        // The shipped list passes only if at least one entry's host part is localhost, whatever
        // port it carries.
        bool local = false;
        for (const QString &e : list.entries)
            local = local || splitHostEntry(e).host == "localhost";
        QVERIFY(local);
    }
};

QTEST_GUILESS_MAIN(TestHostList)
#include "test_hostlist.moc"
