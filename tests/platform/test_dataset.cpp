// The dataset layer: view, cursor, locate, editing, failures, controls.
#include "common/qsofields.h"
#include "platform/database.h"
#include "platform/dataset.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

using namespace platform;

namespace {

// A QSO given by the fields that matter for the view; the rest stay empty.
struct Q {
    // The tests brace-initialise these in this order: band, call and serial must be given, while
    // date, time and locator fall back to the defaults.
    QString band, call, nrs, date = "01.07.26", time = "12:00", qra = "KN88AA";
};

// Appends one QSO, posts it and returns its rowid; post leaves the cursor on the stored record.
// PTS is always 10.
qint64 addQso(DataSet &t, const Q &q) {
    t.append();
    t.setFieldText("DATE", q.date);
    t.setFieldText("TIME", q.time);
    t.setFieldText("BAND", q.band);
    t.setFieldText("CALL", q.call);
    t.setFieldText("NR_S", q.nrs);
    t.setFieldText("QRA", q.qra);
    t.setFieldText("PTS", "10");
    t.post();
    return t.currentRowId();
}

// The view of one field from first to last, by a walk like the program's.
QStringList walk(DataSet &t, const QString &field) {
    QStringList out;
    // Starts at first and steps until eof. A step past the last record sets eof without moving, so
    // each record is read exactly once.
    t.first();
    while (!t.eof()) {
        out << t.fieldText(field);
        t.next();
    }
    return out;
}

qint64 countRows(Database &db, const char *table) {
    // The table name is formatted into the SQL text; the tests pass only fixed names.
    Statement s(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table).toUtf8().constData());
    s.step();
    return s.int64(0);
}

// A second connection to the same file, for locks and foreign writes.
struct OtherConnection {
    // A raw sqlite3 handle outside Database, so its locks and writes belong to a connection the
    // DataSet knows nothing about. The tests check exec's result codes themselves; the open result
    // is not checked.
    sqlite3 *h = nullptr;
    explicit OtherConnection(const QString &path) { sqlite3_open(path.toUtf8().constData(), &h); }
    ~OtherConnection() { sqlite3_close(h); }
    int exec(const char *sql) { return sqlite3_exec(h, sql, nullptr, nullptr, nullptr); }
};

} // namespace

class TestDataSet : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    // init rebuilds this on a fresh temporary folder before each test function and each data row.
    std::unique_ptr<Database> db;

    QString dbPath() const { return dir->filePath("contest.db"); }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        db = Database::openFile(dbPath());
    }
    void cleanup() {
        // The database goes first, so its file is closed before the folder holding it is removed.
        db.reset();
        dir.reset();
    }

    void schemaMatchesTheFieldTables() {
        DataSet c(*db, "CONTEST");
        QStringList names;
        // The CONTEST columns and their sizes must equal the shared QSO field tables, item by item
        // and in order.
        for (auto n : quill::kQsoFieldNames)
            names << QString::fromUtf8(n.data(), n.size());
        QCOMPARE(c.fieldNames(), names);
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(c.fieldSize(names[i]), quill::kQsoFieldSizes[i]);
        DataSet w(*db, "wkdloc"); // table names are case-insensitive, as in SQL
        QCOMPARE(w.tableName(), QStringLiteral("WKDLOC"));
        QCOMPARE(w.fieldNames().size(), 7);
        QCOMPARE(w.fieldSize("CALL"), 16);
        // Field names match with any case. An unknown name gives -1 from fieldIndex, while
        // fieldText throws for it.
        QCOMPARE(w.fieldSize("l1"), 1);
        QCOMPARE(w.fieldIndex("l6"), 6);
        QCOMPARE(w.fieldIndex("XX"), -1);
    }

    void badNamesAreRefused() {
        QVERIFY_THROWS_EXCEPTION(DataError, DataSet(*db, "NOPE"));
        QVERIFY_THROWS_EXCEPTION(DataError, DataSet(*db, "CONTEST; DROP TABLE CONTEST"));
        DataSet c(*db, "CONTEST");
        c.open();
        QVERIFY_THROWS_EXCEPTION(DataError, c.fieldText("NOPE"));
        QVERIFY_THROWS_EXCEPTION(DataError, c.setIndexFieldNames("CALL,NOPE"));
        QVERIFY_THROWS_EXCEPTION(DataError, c.setFilter("BAND' OR 1=1 --", "144"));
        // Writing a field is allowed only in edit or insert; after open the set is browsing.
        QVERIFY_THROWS_EXCEPTION(DataError, c.setFieldText("CALL", "X")); // browse state
        QVERIFY_THROWS_EXCEPTION(DataError, c.setFilterText("BAND > '1'"));
        // The refused index list leaves the index as it was, which is empty.
        QCOMPARE(c.indexFieldNames(), QString());
    }

    void valuesAreBoundNeverSpliced() {
        DataSet c(*db, "CONTEST");
        c.open();
        const QString nasty = "x'); DROP TABLE CONTEST; --";
        addQso(c, {"144", nasty, "001"});
        // The call with a quote and SQL text in it is stored, filtered on and read back unchanged.
        // The table still has its one row, and filterText shows the value with its quote doubled.
        c.setFilter("CALL", nasty);
        c.setFiltered(true);
        QCOMPARE(c.recordCount(), 1);
        QCOMPARE(c.fieldText("CALL"), nasty);
        QCOMPARE(c.filterText(), QStringLiteral("CALL = 'x''); DROP TABLE CONTEST; --'"));
        QCOMPARE(countRows(*db, "CONTEST"), 1);
    }

    void emptyTableCursor() {
        DataSet c(*db, "CONTEST");
        QVERIFY(!c.active());
        QCOMPARE(c.state(), DataSetState::Inactive);
        // Navigation on a set that is not open throws. Once open on an empty table, moves and
        // locate do nothing, and every field reads empty.
        QVERIFY_THROWS_EXCEPTION(DataError, c.first());
        c.open();
        QVERIFY(c.active());
        QCOMPARE(c.state(), DataSetState::Browse);
        QVERIFY(c.eof());
        QVERIFY(c.bof());
        c.first();
        QVERIFY(c.eof() && c.bof());
        QVERIFY(c.isEmpty());
        QCOMPARE(c.recordCount(), 0);
        QCOMPARE(c.recNo(), -1);
        QCOMPARE(c.currentRowId(), -1);
        for (const QString &f : c.fieldNames())
            QCOMPARE(c.fieldText(f), QString());
        c.last();
        c.next();
        c.prior();
        QVERIFY(c.eof() && c.bof());
        QVERIFY(!c.locate("CALL", "X"));
        QVERIFY_THROWS_EXCEPTION(DataError, c.deleteRecord());
        QVERIFY_THROWS_EXCEPTION(DataError, c.fieldInt("PTS")); // "" is no whole number
    }

    void walkFlags() {
        DataSet c(*db, "CONTEST");
        c.open();
        for (int i = 1; i <= 3; ++i)
            addQso(c, {"144", QString("C%1").arg(i), QString::number(i)});
        c.first();
        QVERIFY(c.bof());
        QVERIFY(!c.eof());
        QCOMPARE(c.recNo(), 0);
        c.next();
        QVERIFY(!c.bof() && !c.eof());
        c.next();
        QCOMPARE(c.recNo(), 2);
        QVERIFY(!c.eof());
        c.next(); // past the last: eof, cursor stays on the last record
        QVERIFY(c.eof());
        QCOMPARE(c.recNo(), 2);
        QCOMPARE(c.fieldText("CALL"), QStringLiteral("C3"));
        // last sets eof at once, while the cursor stays on the last record; prior clears it again.
        c.last();
        QVERIFY(c.eof());
        QVERIFY(!c.bof());
        c.prior();
        QCOMPARE(c.recNo(), 1);
        QVERIFY(!c.eof());
        c.prior();
        c.prior();
        QVERIFY(c.bof());
        QCOMPARE(c.recNo(), 0);
        QCOMPARE(c.fieldInt("PTS"), 10);
        QSignalSpy scroll(&c, &DataSet::afterScroll);
        QCOMPARE(walk(c, "CALL"), (QStringList{"C1", "C2", "C3"}));
        QCOMPARE(scroll.count(), 3); // first + two moves; the step past the end moves nothing
    }

    void order_data() {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("expected");
        // Logged order: C1..C6 with these serials, dates and times.
        QTest::newRow("none: logged order")
            << ""
            << "CALL" << QStringList{"C1", "C2", "C3", "C4", "C5", "C6"};
        // NR_S sorts by number, not by text: the empty serial first, then 001, 2, 999 and 1000,
        // with the non-numeric x1 last.
        QTest::newRow("NR_S past 999")
            << "NR_S"
            << "NR_S" << QStringList{"", "001", "2", "999", "1000", "x1"};
        // DATE sorts as text: 01.07.26 (C4), 01.08.26 (C2, C3), 01.09.26 (C6), 02.07.26 (C1, C5).
        // Records with the same date keep their logged order.
        QTest::newRow("DATE text") << "DATE"
                                   << "CALL" << QStringList{"C4", "C2", "C3", "C6", "C1", "C5"};
        // Within a date, TIME decides: C3 09:00 before C2 11:00, and C5 09:00 before C1 10:00.
        QTest::newRow("DATE,TIME") << "DATE,TIME"
                                   << "CALL" << QStringList{"C4", "C3", "C2", "C6", "C5", "C1"};
        QTest::newRow("CALL") << "CALL"
                              << "CALL" << QStringList{"C1", "C2", "C3", "C4", "C5", "C6"};
        QTest::newRow("semicolon list")
            << "DATE;TIME"
            << "CALL" << QStringList{"C4", "C3", "C2", "C6", "C5", "C1"};
    }
    void order() {
        QFETCH(QString, index);
        QFETCH(QString, field);
        QFETCH(QStringList, expected);
        DataSet c(*db, "CONTEST");
        c.open();
        // DATE is day.month.year: text order is not calendar order, on purpose.
        addQso(c, {"144", "C1", "999", "02.07.26", "10:00"});
        addQso(c, {"144", "C2", "1000", "01.08.26", "11:00"});
        addQso(c, {"144", "C3", "001", "01.08.26", "09:00"});
        addQso(c, {"144", "C4", "x1", "01.07.26", "23:59"});
        addQso(c, {"144", "C5", "", "02.07.26", "09:00"});
        addQso(c, {"144", "C6", "2", "01.09.26", "00:00"});
        // indexFieldNames returns the text exactly as set, including the semicolon form.
        c.setIndexFieldNames(index);
        QCOMPARE(c.indexFieldNames(), index);
        QCOMPARE(walk(c, field), expected);
        // A reopened table sorts the same from the database.
        c.close();
        c.open();
        QCOMPARE(walk(c, field), expected);
    }

    void filterByBand() {
        DataSet c(*db, "CONTEST");
        c.open();
        const QStringList bands{"50", "144", "432", "1296", "2300", "5650", "10000"};
        // One outer transaction: each post becomes a savepoint of it.
        db->transaction([&] {
            // The band is chosen by i % 7. Band 144 takes i = 1, 8, …, 1093, which is 157 rows
            // with serials 2 to 1094.
            for (int i = 0; i < 1100; ++i)
                addQso(c, {bands[i % 7], QString("C%1").arg(i), QString::number(i + 1)});
        });
        c.setIndexFieldNames("NR_S");
        c.setFilter("BAND", "144");
        // setFilter only stores the condition; setFiltered(true) is what applies it.
        QCOMPARE(c.recordCount(), 1100); // not yet filtered
        c.setFiltered(true);
        QCOMPARE(c.filterText(), QStringLiteral("BAND = '144'"));
        // After filtering, the cursor is back at the first record of the new view.
        QCOMPARE(c.recordCount(), 157);
        QVERIFY(c.bof());
        const QStringList nrs = walk(c, "NR_S");
        QCOMPARE(nrs.first(), QStringLiteral("2"));
        QCOMPARE(nrs.last(), QStringLiteral("1094"));
        for (int i = 1; i < nrs.size(); ++i)
            QVERIFY(nrs[i - 1].toInt() < nrs[i].toInt());
        c.last();
        QCOMPARE(c.fieldText("BAND"), QStringLiteral("144"));
        QCOMPARE(c.fieldText("NR_S"), QStringLiteral("1094"));
        c.setFilterText("BAND = '10000'");
        // Band 10000 is i % 7 == 6, so i = 6 … 1098, which is also 157 rows.
        QCOMPARE(c.recordCount(), 157);
        c.setFiltered(false);
        QCOMPARE(c.recordCount(), 1100);
        QVERIFY(!c.filtered());
        c.setFiltered(true);
        // clearFilter removes the condition, so even with filtering on, all 1100 rows show.
        c.clearFilter();
        QCOMPARE(c.recordCount(), 1100);
        QCOMPARE(c.filterText(), QString());
    }

    void locate_data() {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("partial");
        // Exact locate compares text with case, so dl1aa and Dl1aa differ. Partial matches a
        // prefix, and an empty prefix takes the first record in the view's order. NR_S is compared
        // as text: 010 matches, while 10 does not, although the two sort alike.
        QTest::addColumn<QString>("foundCall"); // "" = not found
        // Records in logged order: DL1AA 144, dl1aa 144, DL1AB 432, DL1AA 432, OK1XY 144.
        for (const QString &index :
             {QString(), QString("CALL"), QString("NR_S"), QString("BAND,CALL")}) {
            const QString ix = index.isEmpty() ? "none" : index;
            // The first in the view's order: DL1AA on 144 (logged first), except
            // that NR_S order puts serial 001 (DL1AA 432) first.
            const QString firstDl1aa = index == "NR_S" ? "DL1AA/432" : "DL1AA/144";
            QTest::newRow(qPrintable(ix + " exact")) << index << "CALL"
                                                     << "DL1AA" << false << firstDl1aa;
            QTest::newRow(qPrintable(ix + " case")) << index << "CALL"
                                                    << "dl1aa" << false << "dl1aa/144";
            QTest::newRow(qPrintable(ix + " no case folding")) << index << "CALL"
                                                               << "Dl1aa" << false << "";
            QTest::newRow(qPrintable(ix + " whole text")) << index << "CALL"
                                                          << "DL1A" << false << "";
            QTest::newRow(qPrintable(ix + " prefix")) << index << "CALL"
                                                      << "OK" << true << "OK1XY/144";
            QTest::newRow(qPrintable(ix + " prefix none")) << index << "CALL"
                                                           << "OK2" << true << "";
            QTest::newRow(qPrintable(ix + " empty prefix"))
                << index << "CALL"
                << "" << true
                << (index == "CALL"        ? "DL1AA/144"
                    : index == "NR_S"      ? "DL1AA/432"
                    : index == "BAND,CALL" ? "DL1AA/144"
                                           : "DL1AA/144");
            QTest::newRow(qPrintable(ix + " numeric text")) << index << "NR_S"
                                                            << "010" << false << "DL1AB/432";
            QTest::newRow(qPrintable(ix + " numeric no value match")) << index << "NR_S"
                                                                      << "10" << false << "";
        }
    }
    void locate() {
        QFETCH(QString, index);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, partial);
        QFETCH(QString, foundCall);
        DataSet c(*db, "CONTEST");
        c.open();
        addQso(c, {"144", "DL1AA", "005"});
        addQso(c, {"144", "dl1aa", "007"});
        addQso(c, {"432", "DL1AB", "010"});
        addQso(c, {"432", "DL1AA", "001"});
        addQso(c, {"144", "OK1XY", "003"});
        c.setIndexFieldNames(index);
        // Starting from the last record makes a found record a real move, and a miss must leave
        // the cursor exactly here.
        c.last();
        const qint64 before = c.currentRowId();
        QSignalSpy scroll(&c, &DataSet::afterScroll);
        const bool found = c.locate(field, value, partial);
        QCOMPARE(found, !foundCall.isEmpty());
        if (found) {
            QCOMPARE(c.fieldText("CALL") + "/" + c.fieldText("BAND"), foundCall);
            QVERIFY(!c.eof() && !c.bof());
            // A hit moves the cursor with exactly one afterScroll; a miss emits none.
            QCOMPARE(scroll.count(), 1);
        } else {
            QCOMPARE(c.currentRowId(), before);
            QCOMPARE(scroll.count(), 0);
        }
    }

    void locateFollowsChanges() {
        // The exact-locate lookup is rebuilt after every change of the view.
        DataSet w(*db, "WKDLOC");
        w.open();
        w.setIndexFieldNames("L1"); // CALL not first: the hash path
        for (const char *call : {"A1", "B2", "C3"}) {
            w.append();
            w.setFieldText("CALL", call);
            w.setFieldText("L1", "J");
            w.post();
        }
        QVERIFY(w.locate("CALL", "B2"));
        QVERIFY(!w.locate("CALL", "D4"));
        w.append();
        w.setFieldText("CALL", "D4");
        w.post();
        QVERIFY(w.locate("CALL", "D4"));
        w.edit();
        w.setFieldText("CALL", "E5");
        w.post();
        QVERIFY(!w.locate("CALL", "D4"));
        QVERIFY(w.locate("CALL", "E5"));
        // The deleted E5 must be gone from the lookup, and the remaining records must still be
        // found.
        w.deleteRecord();
        QVERIFY(!w.locate("CALL", "E5"));
        QVERIFY(w.locate("CALL", "C3"));
        QCOMPARE(w.fieldText("CALL"), QStringLiteral("C3"));
    }

    void locateSeveralFields() {
        // The new-square test: a record of the band whose QRA begins with the square.
        DataSet c(*db, "CONTEST");
        c.open();
        addQso(c, {"144", "A", "1", "01.07.26", "10:00", "KN88AB"});
        addQso(c, {"432", "B", "1", "01.07.26", "10:00", "JN99CD"});
        addQso(c, {"144", "C", "2", "01.07.26", "10:00", "JN99EF"});
        // partial applies to every field as a prefix. BAND 144 with QRA beginning JN99 matches
        // only C, since A's locator is KN88AB.
        QVERIFY(c.locate(QStringList{"BAND", "QRA"}, QStringList{"144", "JN99"}, true));
        QCOMPARE(c.fieldText("CALL"), QStringLiteral("C"));
        QVERIFY(!c.locate(QStringList{"BAND", "QRA"}, QStringList{"432", "KN88"}, true));
        QVERIFY(c.locate(QStringList{"BAND", "QRA"}, QStringList{"432", "JN99CD"}));
        QCOMPARE(c.fieldText("CALL"), QStringLiteral("B"));
        // Lists of unequal length are refused.
        QVERIFY_THROWS_EXCEPTION(DataError, c.locate(QStringList{"BAND"}, QStringList{}));
    }

    void insertPostLandsAtSortPosition() {
        DataSet c(*db, "CONTEST");
        c.open();
        c.setIndexFieldNames("NR_S");
        // With the NR_S index, the inserted 002 lands between 001 and 003 at recNo 1, although
        // insert began at the first record.
        addQso(c, {"144", "A", "001"});
        addQso(c, {"144", "C", "003"});
        c.first();
        QSignalSpy posted(&c, &DataSet::afterPost);
        c.insert();
        QCOMPARE(c.state(), DataSetState::Insert);
        QVERIFY(!c.isEmpty());
        c.setFieldText("NR_S", "002");
        c.setFieldText("CALL", "B");
        QCOMPARE(c.fieldText("CALL"), QStringLiteral("B")); // the buffer is the current record
        QCOMPARE(c.recordCount(), 2);                       // not in the view until posted
        c.post();
        QCOMPARE(posted.count(), 1);
        QCOMPARE(c.state(), DataSetState::Browse);
        QCOMPARE(c.recNo(), 1);
        QCOMPARE(c.fieldText("CALL"), QStringLiteral("B"));
        QCOMPARE(walk(c, "CALL"), (QStringList{"A", "B", "C"}));
        QCOMPARE(countRows(*db, "CONTEST"), 3);
        // Without an index a record lands after the others: logged order.
        c.setIndexFieldNames("");
        c.first();
        c.insert();
        c.setFieldText("CALL", "D");
        c.setFieldText("NR_S", "000");
        c.post();
        QCOMPARE(c.recNo(), 3);
        // Logged order is rowid order: A, C, B, then D, whatever D's serial.
        QCOMPARE(walk(c, "CALL"), (QStringList{"A", "C", "B", "D"}));
    }

    void insertOutsideFilterIsStoredNotShown() {
        DataSet c(*db, "CONTEST");
        c.open();
        c.setFilter("BAND", "144");
        c.setFiltered(true);
        addQso(c, {"144", "A", "001"});
        // The row outside the filter is written to the table, but the view keeps its one row and
        // the cursor stays on A.
        const qint64 a = c.currentRowId();
        addQso(c, {"432", "B", "001"});
        QCOMPARE(c.recordCount(), 1);
        QCOMPARE(c.currentRowId(), a);
        QCOMPARE(countRows(*db, "CONTEST"), 2);
    }

    void editMovesRowOrLeavesTheView() {
        DataSet c(*db, "CONTEST");
        c.open();
        c.setIndexFieldNames("NR_S");
        c.setFilter("BAND", "144");
        c.setFiltered(true);
        addQso(c, {"144", "A", "001"});
        addQso(c, {"144", "B", "002"});
        addQso(c, {"144", "C", "003"});
        QVERIFY(c.locate("CALL", "A"));
        QSignalSpy posted(&c, &DataSet::afterPost);
        c.edit();
        QCOMPARE(c.state(), DataSetState::Edit);
        c.setFieldText("NR_S", "1000");
        QCOMPARE(c.fieldText("NR_S"), QStringLiteral("1000"));
        c.post();
        QCOMPARE(posted.count(), 1);
        // NR_S 1000 sorts after 003 by number, so A moves to the end, at recNo 2.
        QCOMPARE(c.recNo(), 2);
        QCOMPARE(c.fieldText("CALL"), QStringLiteral("A"));
        QCOMPARE(walk(c, "CALL"), (QStringList{"B", "C", "A"}));
        // An edit that moves the record to another band takes it out of the
        // view at once; the cursor goes to the record that followed, or to
        // the new last one.
        QSignalSpy scrolled(&c, &DataSet::afterScroll);
        // B leaves the view B, C, A, and the cursor goes to C, which followed it. A is then last
        // in C, A, so there is no record after it and the cursor falls back to C.
        for (const auto &[call, next] : {std::pair{"B", "C"}, std::pair{"A", "C"}}) {
            QVERIFY(c.locate("CALL", call));
            scrolled.clear();
            c.edit();
            c.setFieldText("BAND", "432");
            c.post();
            QCOMPARE(c.fieldText("CALL"), QString::fromLatin1(next));
            QCOMPARE(scrolled.count(), 1);
        }
        // Three posts: the serial edit and the two band edits.
        QCOMPARE(posted.count(), 3);
        QCOMPARE(c.recordCount(), 1);
        QCOMPARE(countRows(*db, "CONTEST"), 3);
        c.refresh();
        QCOMPARE(walk(c, "CALL"), QStringList{"C"});
        // Moved back by other statements: it joins the view where the
        // order puts it; moved out again, it leaves.
        const qint64 a = [&] {
            // A's rowid is read straight from the table, because A is no longer in the view.
            Statement s(*db, "SELECT rowid FROM CONTEST WHERE CALL = 'A'");
            s.step();
            return s.int64(0);
        }();
        db->exec("UPDATE CONTEST SET BAND = '144' WHERE CALL = 'A'");
        // rowWritten rereads one row written outside the set: the row joins the view at its sorted
        // place (A's 1000 after C's 003) or leaves it.
        c.rowWritten(a);
        QCOMPARE(walk(c, "CALL"), (QStringList{"C", "A"}));
        db->exec("UPDATE CONTEST SET BAND = '50' WHERE CALL = 'A'");
        c.rowWritten(a);
        QCOMPARE(walk(c, "CALL"), QStringList{"C"});
    }

    void cancelDropsTheBuffer() {
        DataSet c(*db, "CONTEST");
        c.open();
        addQso(c, {"144", "A", "001"});
        c.edit();
        c.setFieldText("CALL", "Z");
        // cancel in edit restores the stored values. cancel in insert drops the buffer without
        // writing, and the cursor returns to A.
        c.cancel();
        QCOMPARE(c.state(), DataSetState::Browse);
        QCOMPARE(c.fieldText("CALL"), QStringLiteral("A"));
        c.insert();
        c.setFieldText("CALL", "Y");
        c.cancel();
        QCOMPARE(c.recordCount(), 1);
        QCOMPARE(c.fieldText("CALL"), QStringLiteral("A"));
        QCOMPARE(countRows(*db, "CONTEST"), 1);
    }

    void deleteMovesToFollowingRecord() {
        DataSet c(*db, "CONTEST");
        c.open();
        for (const char *call : {"A", "B", "C"})
            addQso(c, {"144", call, "1"});
        QSignalSpy deleted(&c, &DataSet::afterDelete);
        QVERIFY(c.locate("CALL", "B"));
        c.deleteRecord();
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(c.fieldText("CALL"), QStringLiteral("C"));
        c.deleteRecord(); // the last: the cursor goes to the new last record
        QCOMPARE(c.fieldText("CALL"), QStringLiteral("A"));
        c.deleteRecord();
        QVERIFY(c.isEmpty() && c.eof() && c.bof());
        QCOMPARE(deleted.count(), 3);
        QCOMPARE(countRows(*db, "CONTEST"), 0);
        // Delete during an insert only cancels it.
        c.insert();
        c.deleteRecord();
        QCOMPARE(c.state(), DataSetState::Browse);
        QCOMPARE(deleted.count(), 3);
    }

    void clearingLoopReentersFromAfterDelete() {
        // The clearing actions walk first..eof deleting, and their after-delete
        // hook runs the same action again from the start, nesting once per record.
        DataSet c(*db, "CONTEST");
        c.open();
        for (int i = 0; i < 40; ++i)
            addQso(c, {"144", QString("C%1").arg(i), "1"});
        // A std::function lets the afterDelete handler call this same loop by reference while it
        // is running.
        std::function<void()> clear = [&] {
            c.first();
            while (!c.eof()) {
                c.deleteRecord();
                c.next();
            }
        };
        int hooks = 0;
        connect(&c, &DataSet::afterDelete, this, [&] {
            ++hooks;
            clear();
        });
        clear();
        QCOMPARE(c.recordCount(), 0);
        QCOMPARE(countRows(*db, "CONTEST"), 0);
        // Each deleteRecord fires afterDelete once, so 40 records give 40 hooks however deep the
        // calls nest. The outer loops must then find eof and not delete again.
        QCOMPARE(hooks, 40);
    }

    void deleteAllClearsTheWholeTable() {
        DataSet c(*db, "CONTEST");
        c.open();
        addQso(c, {"144", "A", "1"});
        addQso(c, {"432", "B", "1"});
        c.setFilter("BAND", "144");
        c.setFiltered(true);
        QCOMPARE(c.recordCount(), 1);
        QSignalSpy deleted(&c, &DataSet::afterDelete);
        // deleteAll ignores the filter: B on 432 goes too, and the whole operation emits a single
        // afterDelete.
        c.deleteAll();
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(countRows(*db, "CONTEST"), 0);
        QVERIFY(c.isEmpty());
    }

    void navigationPostsOrCancelsPending_data() {
        QTest::addColumn<QString>("how");
        // Each of these calls first posts a pending insert that holds data, giving one afterPost
        // and one stored row, and then does its own work.
        for (const char *how : {"first", "last", "next", "prior", "locate", "refresh", "index",
                                "filter", "insert", "close"})
            QTest::newRow(how) << QString(how);
    }
    void navigationPostsOrCancelsPending() {
        QFETCH(QString, how);
        auto navigate = [&](DataSet &w) {
            if (how == "first")
                w.first();
            else if (how == "last")
                w.last();
            else if (how == "next")
                w.next();
            else if (how == "prior")
                w.prior();
            else if (how == "locate")
                w.locate("CALL", "NOBODY");
            else if (how == "refresh")
                w.refresh();
            else if (how == "index")
                w.setIndexFieldNames("L1");
            else if (how == "filter")
                w.setFiltered(true);
            else if (how == "insert")
                w.insert();
            else if (how == "close")
                w.close();
        };
        DataSet w(*db, "WKDLOC");
        w.open();
        w.setIndexFieldNames("CALL");
        // The save path's worked-locator step leaves its insert unposted.
        w.last();
        w.insert();
        w.setFieldText("CALL", "DL1AA");
        w.setFieldText("L1", "J");
        QSignalSpy posted(&w, &DataSet::afterPost);
        navigate(w);
        QCOMPARE(posted.count(), 1);
        QCOMPARE(countRows(*db, "WKDLOC"), 1);
        // An insert with nothing written is dropped, not stored.
        if (!w.active())
            w.open();
        // This drops the insert that the insert row left open, and the next two lines restore the
        // filter and index that other rows changed.
        w.cancel();
        w.setFiltered(false);
        w.setIndexFieldNames("CALL");
        w.append();
        navigate(w);
        QCOMPARE(posted.count(), 1);
        QCOMPARE(countRows(*db, "WKDLOC"), 1);
    }

    void editOnEmptyTableStartsInsert() {
        // The worked-locator lookup puts the table into edit first; on an
        // empty table that starts an insert, which the following locate drops.
        DataSet w(*db, "WKDLOC");
        w.open();
        w.edit();
        QCOMPARE(w.state(), DataSetState::Insert);
        w.edit(); // no effect in insert
        QCOMPARE(w.state(), DataSetState::Insert);
        QVERIFY(!w.locate("CALL", "DL1AA"));
        QCOMPARE(w.state(), DataSetState::Browse);
        QCOMPARE(countRows(*db, "WKDLOC"), 0);
        // The start-up seed: edit the (absent) first record, write, post.
        w.first();
        w.edit();
        w.setFieldText("CALL", "N9CALL");
        for (int i = 0; i < 6; ++i)
            w.setFieldText(QString("L%1").arg(i + 1), QStringLiteral("AA00AA").mid(i, 1));
        w.post();
        QCOMPARE(countRows(*db, "WKDLOC"), 1);
        QCOMPARE(w.fieldText("L3"), QStringLiteral("0"));
    }

    void failedPostLeavesEverythingAndThrows() {
        DataSet c(*db, "CONTEST");
        c.open();
        c.setIndexFieldNames("NR_S");
        addQso(c, {"144", "A", "001"});
        addQso(c, {"144", "B", "002"});
        // The other connection's exclusive lock outlasts the 50 ms busy timeout, so every write
        // below fails with DataError. State, buffer and view stay as they were, and no signals
        // fire.
        db->setBusyTimeout(50);
        OtherConnection other(dbPath());
        QCOMPARE(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        QSignalSpy posted(&c, &DataSet::afterPost);
        QSignalSpy deleted(&c, &DataSet::afterDelete);

        c.append();
        c.setFieldText("CALL", "C");
        c.setFieldText("NR_S", "003");
        QVERIFY_THROWS_EXCEPTION(DataError, c.post());
        QCOMPARE(c.state(), DataSetState::Insert);
        QCOMPARE(c.fieldText("CALL"), QStringLiteral("C"));
        QVERIFY_THROWS_EXCEPTION(DataError, c.next()); // auto-post fails the same way
        c.cancel();

        QVERIFY(c.locate("CALL", "A"));
        c.edit();
        c.setFieldText("NR_S", "999");
        try {
            c.post();
            QFAIL("no error");
        } catch (const DataError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("locked"), e.what());
        }
        QCOMPARE(c.state(), DataSetState::Edit);
        c.cancel();
        QVERIFY_THROWS_EXCEPTION(DataError, c.deleteRecord());
        QVERIFY_THROWS_EXCEPTION(DataError, c.deleteAll());
        QCOMPARE(posted.count(), 0);
        QCOMPARE(deleted.count(), 0);
        QCOMPARE(walk(c, "NR_S"), (QStringList{"001", "002"}));

        QCOMPARE(other.exec("ROLLBACK"), SQLITE_OK);
        QCOMPARE(countRows(*db, "CONTEST"), 2);
        c.last();
        c.edit();
        c.setFieldText("NR_S", "000");
        c.post(); // works again once the lock is gone
        // NR_S 000 sorts before 001, so B now comes first.
        QCOMPARE(walk(c, "CALL"), (QStringList{"B", "A"}));
    }

    void failureInsideTheWriteRollsBack() {
        // A write that starts and then fails half-way (a trigger another
        // program put on the table) leaves nothing behind.
        DataSet c(*db, "CONTEST");
        c.open();
        addQso(c, {"144", "A", "001"});
        OtherConnection other(dbPath());
        QCOMPARE(
            other.exec("CREATE TABLE AUDIT (X TEXT);"
                       "CREATE TRIGGER T1 AFTER INSERT ON CONTEST BEGIN "
                       "INSERT INTO AUDIT VALUES (NEW.CALL); SELECT RAISE(ABORT, 'refused'); END;"),
            SQLITE_OK);
        c.append();
        c.setFieldText("CALL", "B");
        try {
            c.post();
            QFAIL("no error");
        } catch (const DataError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("refused"), e.what());
        }
        QCOMPARE(c.state(), DataSetState::Insert);
        QCOMPARE(c.recordCount(), 1);
        QCOMPARE(countRows(*db, "CONTEST"), 1);
        // The trigger's AUDIT row is gone too: the whole write was one transaction, and it was
        // rolled back.
        QCOMPARE(countRows(*db, "AUDIT"), 0);
        // The failed write leaves no transaction open, so the next post starts afresh once the
        // trigger is dropped.
        QVERIFY(!db->inTransaction());
        QCOMPARE(other.exec("DROP TRIGGER T1"), SQLITE_OK);
        c.post();
        QCOMPARE(c.recordCount(), 2);
    }

    // What was read inside a transaction is gone once it rolls back: a
    // stamp taken then never equals one taken after, however the rollback
    // came (the whole transaction, a savepoint, a statement of its own).
    void changeStampMovesOnRollback_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("transaction") << "transaction";
        QTest::newRow("savepoint") << "savepoint";
        QTest::newRow("ROLLBACK statement") << "statement";
    }
    void changeStampMovesOnRollback() {
        QFETCH(QString, how);
        std::pair<qint64, qint64> inside;
        const auto insert = [&] {
            Statement st(*db, "INSERT INTO CONTEST (CALL) VALUES ('UR5ABC')");
            st.step();
            // The stamp taken here, inside the transaction, must differ from the one taken after
            // the rollback.
            inside = db->changeStamp();
        };
        const auto undone = [&] {
            insert();
            throw DataError("undone");
        };
        if (how == "transaction") {
            QVERIFY_THROWS_EXCEPTION(DataError, db->transaction(undone));
        } else if (how == "savepoint") {
            db->transaction([&] { QVERIFY_THROWS_EXCEPTION(DataError, db->transaction(undone)); });
        } else {
            db->exec("BEGIN");
            insert();
            db->exec("ROLLBACK");
        }
        QCOMPARE(countRows(*db, "CONTEST"), 0);
        const auto after = db->changeStamp();
        QVERIFY(after != inside);
        // Reading moves nothing.
        QCOMPARE(countRows(*db, "CONTEST"), 0);
        QCOMPARE(db->changeStamp(), after);
    }

    // The edit hook sees the stored record before and the record written,
    // inside the edit's transaction, and only for edits; a hook that throws
    // rolls the edit back.
    void editHookRunsInsideTheEdit() {
        DataSet c(*db, "CONTEST");
        c.open();
        const int band = c.fieldIndex("BAND");
        QStringList seen;
        bool inside = true;
        c.setEditHook([&](qint64, const QStringList &before, const QStringList &after) {
            // The AND keeps it false once any call runs outside a transaction.
            inside = inside && db->inTransaction();
            seen << before.value(band) + QLatin1Char('>') + after.value(band);
        });
        addQso(c, {"144", "A", "1"});
        addQso(c, {"144", "B", "2"});
        QVERIFY(c.locate("CALL", "A"));
        c.edit();
        c.setFieldText("BAND", "432");
        c.post();
        QVERIFY(c.locate("CALL", "B"));
        c.deleteRecord();
        // Only the edit reached the hook; the two inserts and the delete did not.
        QCOMPARE(seen, QStringList{"144>432"});
        QVERIFY(inside);

        c.setEditHook([](qint64, const QStringList &, const QStringList &) {
            throw DataError("hook failed");
        });
        c.edit();
        c.setFieldText("BAND", "50");
        QVERIFY_THROWS_EXCEPTION(DataError, c.post());
        QCOMPARE(c.state(), DataSetState::Edit);
        c.cancel();
        c.setEditHook({});
        c.refresh();
        // The throwing hook rolled its edit back, so BAND is still 432 from the first edit.
        QCOMPARE(c.fieldText("BAND"), QStringLiteral("432"));
        QCOMPARE(countRows(*db, "CONTEST"), 1);
    }

    void recordGoneFromUnderAnEdit() {
        DataSet c(*db, "CONTEST");
        c.open();
        addQso(c, {"144", "A", "001"});
        OtherConnection other(dbPath());
        // The other connection deletes the row behind the view. The set still shows it, but
        // posting the edit finds no row and throws, staying in Edit.
        QCOMPARE(other.exec("DELETE FROM CONTEST"), SQLITE_OK);
        c.edit();
        c.setFieldText("CALL", "B");
        QVERIFY_THROWS_EXCEPTION(DataError, c.post());
        QCOMPARE(c.state(), DataSetState::Edit);
        c.cancel();
        c.refresh();
        QVERIFY(c.isEmpty());
    }

    void secondDataSetSeesCommitsAfterRefresh() {
        DataSet a(*db, "CONTEST");
        DataSet b(*db, "CONTEST");
        a.open();
        b.open();
        QCOMPARE(b.recordCount(), 0); // b's view is read here, at its first use
        addQso(a, {"144", "A", "001"});
        addQso(a, {"144", "B", "002"});
        // Two sets on one connection keep separate views; b sees a's rows only after refresh.
        QCOMPARE(b.recordCount(), 0);
        b.refresh();
        QCOMPARE(b.recordCount(), 2);
        b.last();
        const qint64 id = b.currentRowId();
        a.first();
        a.deleteRecord(); // A goes
        addQso(a, {"144", "C", "003"});
        b.refresh(); // B is still current
        QCOMPARE(b.currentRowId(), id);
        QCOMPARE(b.fieldText("CALL"), QStringLiteral("B"));
        // After refresh the view is B and C, since A was deleted and C was added.
        QCOMPARE(b.recordCount(), 2);
    }

    void durableAcrossConnections() {
        {
            DataSet c(*db, "CONTEST");
            c.open();
            addQso(c, {"144", "DL1AA", "001"});
        }
        auto fresh = Database::openFile(dbPath());
        DataSet c(*fresh, "CONTEST");
        c.open();
        QCOMPARE(c.recordCount(), 1);
        QCOMPARE(c.fieldText("CALL"), QStringLiteral("DL1AA"));
        // and the other way round, while the first connection stays open
        addQso(c, {"144", "OK1XY", "002"});
        DataSet d(*db, "CONTEST");
        d.open();
        QCOMPARE(walk(d, "CALL"), (QStringList{"DL1AA", "OK1XY"}));
    }

    void bookmarks() {
        DataSet c(*db, "CONTEST");
        c.open();
        const qint64 a = addQso(c, {"144", "A", "1"});
        addQso(c, {"144", "B", "2"});
        QVERIFY(c.gotoRowId(a));
        QCOMPARE(c.fieldText("CALL"), QStringLiteral("A"));
        // An unknown rowid returns false and leaves the cursor on A.
        QVERIFY(!c.gotoRowId(12345));
        QCOMPARE(c.currentRowId(), a);
        QCOMPARE(c.viewRowOf(a), 0);
        // The two rows were inserted one after the other into an empty table, so their rowids are
        // consecutive.
        QCOMPARE(c.viewRowId(1), c.viewRowId(0) + 1);
        QCOMPARE(c.viewText(1, c.fieldIndex("CALL")), QStringLiteral("B"));
        // A view row past the end reads as an empty string instead of throwing.
        QCOMPARE(c.viewText(5, 0), QString());
    }

    void nullReadsAsEmpty() {
        db->exec("INSERT INTO CONTEST (CALL) VALUES ('A')");
        DataSet c(*db, "CONTEST");
        c.open();
        // CALL alone was inserted, so NOTES is NULL. It reads as empty, and locate and the filter
        // on an empty value both match it.
        QCOMPARE(c.fieldText("NOTES"), QString(""));
        QVERIFY(c.fieldText("NOTES").isEmpty());
        QVERIFY(c.locate("NOTES", ""));
        c.setFilter("NOTES", "");
        c.setFiltered(true);
        QCOMPARE(c.recordCount(), 1);
    }

    void unicodeTextRoundTrips() {
        DataSet c(*db, "CONTEST");
        c.open();
        addQso(c, {"144", "UR5ЖЖ", "001"});
        c.edit();
        c.setFieldText("NOTES", "Новий локатор!");
        c.post();
        auto fresh = Database::openFile(dbPath());
        DataSet d(*fresh, "CONTEST");
        d.open();
        // Cyrillic text written here must read back unchanged through a separate connection.
        QCOMPARE(d.fieldText("CALL"), QStringLiteral("UR5ЖЖ"));
        QCOMPARE(d.fieldText("NOTES"), QStringLiteral("Новий локатор!"));
    }

    void databaseClosedBeforeItsDataSets() {
        // The window owns the database and its tables as children: the
        // database can go first. Pending records are kept, later use throws.
        auto w = std::make_unique<DataSet>(*db, "WKDLOC");
        w->open();
        w->last();
        w->insert();
        w->setFieldText("CALL", "DL1AA");
        QAbstractItemModel *m = w->model();
        db.reset();
        QVERIFY(!w->active());
        // With the database gone, the set is inactive and its model shows no rows.
        QCOMPARE(m->rowCount(), 0);
        QVERIFY_THROWS_EXCEPTION(DataError, w->open());
        QVERIFY_THROWS_EXCEPTION(DataError, w->first());
        w.reset();
        db = Database::openFile(dbPath());
        // The insert pending when the database closed was stored: one row is in the table.
        QCOMPARE(countRows(*db, "WKDLOC"), 1);
    }

    void destructorKeepsPendingRecord() {
        {
            DataSet w(*db, "WKDLOC");
            w.open();
            w.append();
            w.setFieldText("CALL", "OK1XY");
        }
        // Destroying a set with an unposted insert that holds data stores it.
        QCOMPARE(countRows(*db, "WKDLOC"), 1);
    }

    void controlsCounter() {
        DataSet c(*db, "CONTEST");
        c.open();
        QVERIFY(!c.controlsDisabled());
        c.disableControls();
        c.disableControls();
        // Each disableControls adds one. enableControls subtracts one but stops at zero, and
        // controls count as disabled while the count is above zero.
        QCOMPARE(c.disableCount(), 2);
        c.enableControls();
        QVERIFY(c.controlsDisabled());
        c.enableControls();
        QVERIFY(!c.controlsDisabled());
        c.enableControls(); // never below zero
        QCOMPARE(c.disableCount(), 0);
        // The grid's loop: enable while disabled.
        for (int i = 0; i < 5; ++i)
            c.disableControls();
        while (c.controlsDisabled())
            c.enableControls();
        QCOMPARE(c.disableCount(), 0);
    }

    // The hold on the controls lasts while the table is only read; every
    // write of the view ends it, also a setting that leaves the view as it
    // was, and it never touches the disable counter.
    void holdEndsWithAWriteOfTheView_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("ends");
        for (const char *read : {"first", "last", "next", "locate", "goto", "edit cancelled"})
            QTest::newRow(read) << read << false;
        for (const char *write :
             {"insert posted", "edit posted", "moved to another band", "delete", "delete all",
              "written elsewhere", "refresh", "same filter", "other filter", "filter off",
              "same order", "other order", "close", "ended"})
            QTest::newRow(write) << write << true;
    }
    void holdEndsWithAWriteOfTheView() {
        QFETCH(QString, step);
        QFETCH(bool, ends);
        DataSet c(*db, "CONTEST");
        c.open();
        c.setFilter("BAND", "144");
        c.setFiltered(true);
        const qint64 a = addQso(c, {"144", "A", "001"});
        addQso(c, {"144", "B", "002"});
        c.disableControls();
        c.holdControls();
        // Holding twice does not stack: a single write of the view ends the hold.
        c.holdControls();
        QVERIFY(c.controlsHeld());
        const auto editCall = [&](const char *field, const char *value) {
            c.edit();
            c.setFieldText(field, value);
            c.post();
        };
        if (step == "first")
            c.first();
        else if (step == "last")
            c.last();
        else if (step == "next")
            c.next();
        else if (step == "locate")
            QVERIFY(c.locate("CALL", "A"));
        else if (step == "goto")
            QVERIFY(c.gotoRowId(a));
        else if (step == "edit cancelled") {
            c.edit();
            c.setFieldText("CALL", "Z");
            c.cancel();
        } else if (step == "insert posted")
            addQso(c, {"144", "C", "003"});
        else if (step == "edit posted")
            editCall("CALL", "Z");
        else if (step == "moved to another band")
            editCall("BAND", "432");
        else if (step == "delete")
            c.deleteRecord();
        else if (step == "delete all")
            c.deleteAll();
        else if (step == "written elsewhere")
            c.rowWritten(a);
        else if (step == "refresh")
            c.refresh();
        else if (step == "same filter")
            c.setFilter("BAND", "144");
        else if (step == "other filter")
            c.setFilter("BAND", "432");
        else if (step == "filter off")
            c.setFiltered(false);
        else if (step == "same order")
            c.setIndexFieldNames(QString());
        else if (step == "other order")
            c.setIndexFieldNames("NR_S");
        else if (step == "close")
            c.close();
        else if (step == "ended")
            c.endHold();
        QCOMPARE(c.controlsHeld(), !ends);
        // Neither reads nor writes touch the one disableControls made before the hold.
        QCOMPARE(c.disableCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDataSet)
#include "test_dataset.moc"
