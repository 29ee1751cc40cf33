// The log grid's item model over a DataSet.
#include "platform/database.h"
#include "platform/dataset.h"
#include "platform/logmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

using namespace platform;

namespace {

// Appends one QSO and posts it at once; with the index on NR_S set in init, the new row lands
// where its serial sorts, not at the end.
void addQso(DataSet &t, const QString &band, const QString &call, const QString &nrs) {
    t.append();
    t.setFieldText("BAND", band);
    t.setFieldText("CALL", call);
    t.setFieldText("NR_S", nrs);
    t.post();
}

// Reads the display text of every row in one column from top to bottom, so a single comparison
// checks both the contents and the order of the grid.
QStringList column(QAbstractItemModel *m, int col) {
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, col).data().toString();
    return out;
}

} // namespace

class TestLogModel : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<DataSet> ds;
    int callCol = 0;

private slots:
    // Runs before each test with a fresh database in a new temporary directory. Five QSOs are
    // added on band 144: C1 to C5, with NR_S 010, 020, 030, 040 and 050 (for example, i = 3 gives
    // 30, padded to "030").
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        db = Database::openFile(dir->filePath("contest.db"));
        ds = std::make_unique<DataSet>(*db, "CONTEST");
        ds->open();
        ds->setIndexFieldNames("NR_S");
        callCol = ds->fieldIndex("CALL");
        for (int i = 1; i <= 5; ++i)
            addQso(*ds, "144", QString("C%1").arg(i), QString("%1").arg(i * 10, 3, 10, QChar('0')));
    }
    // Torn down in reverse order of use: the DataSet is built over *db, and the database file
    // lives in dir.
    void cleanup() {
        ds.reset();
        db.reset();
        dir.reset();
    }

    void shape() {
        QAbstractItemModel *m = ds->model();
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // 13 columns, starting at DATE and ending at NOTES.
        QCOMPARE(m->columnCount(), 13);
        QCOMPARE(m->rowCount(), 5);
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("DATE"));
        QCOMPARE(m->headerData(12, Qt::Horizontal).toString(), QStringLiteral("NOTES"));
        QCOMPARE(column(m, callCol), (QStringList{"C1", "C2", "C3", "C4", "C5"}));
        QVERIFY(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
        // With editing turned off, the flag goes away and setData refuses the write.
        ds->logModel()->setEditable(false);
        QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(!m->setData(m->index(0, callCol), "X"));
    }

    void followsInsertEditDelete() {
        QAbstractItemModel *m = ds->model();
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(m, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(m, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(m, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(m, &QAbstractItemModel::modelReset);

        // "025" sorts between 020 and 030, so exactly one rowsInserted arrives, and its first-row
        // argument is 2.
        addQso(*ds, "144", "MID", "025");
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 2);
        QCOMPARE(column(m, callCol), (QStringList{"C1", "C2", "MID", "C3", "C4", "C5"}));

        QVERIFY(ds->locate("CALL", "C1"));
        ds->edit();
        // Moving C1 from 010 to 045 puts it between C4 (040) and C5 (050). The model reports this
        // as one rowsMoved rather than a removal followed by an insert.
        ds->setFieldText("NR_S", "045");
        ds->post();
        QCOMPARE(moved.count(), 1);
        QCOMPARE(column(m, callCol), (QStringList{"C2", "MID", "C3", "C4", "C1", "C5"}));
        QVERIFY(ds->locate("CALL", "C5"));
        ds->edit();
        ds->setFieldText("NR_S", "001");
        ds->post();
        QCOMPARE(moved.count(), 2);
        QCOMPARE(column(m, callCol), (QStringList{"C5", "C2", "MID", "C3", "C4", "C1"}));
        // QRA is not the sort key, so this post changes cells in place: the move count stays at 2
        // and only dataChanged is added.
        ds->edit();
        ds->setFieldText("QRA", "KN88");
        ds->post();
        QCOMPARE(moved.count(), 2);
        QVERIFY(changed.count() >= 3);

        QVERIFY(ds->locate("CALL", "MID"));
        ds->deleteRecord();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(column(m, callCol), (QStringList{"C5", "C2", "C3", "C4", "C1"}));
        // Inserts, moves and deletes so far all came as fine-grained signals, with no reset.
        QCOMPARE(reset.count(), 0);

        ds->setFiltered(true); // a reload: one reset
        QCOMPARE(reset.count(), 1);
        ds->refresh();
        QCOMPARE(reset.count(), 2);
        ds->deleteAll();
        QCOMPARE(m->rowCount(), 0);
    }

    void frozenWhileControlsDisabled() {
        QAbstractItemModel *m = ds->model();
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(m, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(m, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(m, &QAbstractItemModel::modelReset);
        QSignalSpy changed(m, &QAbstractItemModel::dataChanged);

        // Held and given back with nothing changed: the views keep what they
        // show (an edit being begun on the grid included).
        ds->disableControls();
        ds->first();
        ds->last();
        ds->enableControls();
        QCOMPARE(reset.count(), 0);

        // Holds nest. Two disables need two enables, and only the outermost enable resets the
        // model.
        ds->disableControls();
        ds->disableControls();
        addQso(*ds, "144", "NEW", "099");
        // first() lands on C1 (010). Each delete leaves the cursor on the next row, so C1 and then
        // C2 are removed, and the NOTES edit goes to C3.
        ds->first();
        ds->deleteRecord();
        ds->deleteRecord();
        ds->edit();
        ds->setFieldText("NOTES", "X");
        ds->post();
        ds->refresh();
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(m->rowCount(), 5);                                  // what the grid last saw
        QCOMPARE(m->index(4, callCol).data().toString(), QString()); // beyond the live view
        ds->enableControls();
        QCOMPARE(reset.count(), 0);
        // The second enable balances the two disables and brings one reset. The grid now sees C3,
        // C4, C5 and NEW, with NEW sorting last at 099.
        ds->enableControls();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(m->rowCount(), 4);
        QCOMPARE(column(m, callCol), (QStringList{"C3", "C4", "C5", "NEW"}));
        // An enable beyond the balance causes no further reset.
        ds->enableControls();
        QCOMPARE(reset.count(), 1);
    }

    // A hold (a call typed) never freezes the rows: a grid edit that moves
    // a QSO to another band takes its row out of the band's view at once.
    void heldModelFollowsTheView() {
        ds->setFilter("BAND", "144");
        ds->setFiltered(true);
        QAbstractItemModel *m = ds->model();
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy removed(m, &QAbstractItemModel::rowsRemoved);
        ds->holdControls();
        // Row 1 is C2. Changing its band to 432 takes it out of the 144 filter: its row is
        // removed, the cursor moves to C3, which took its place, and the hold is gone afterwards.
        QVERIFY(m->setData(m->index(1, ds->fieldIndex("BAND")), "432"));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(column(m, callCol), (QStringList{"C1", "C3", "C4", "C5"}));
        QCOMPARE(ds->fieldText("CALL"), QStringLiteral("C3"));
        QVERIFY(!ds->controlsHeld());
    }

    void setDataPostsLikeTheGrid() {
        QAbstractItemModel *m = ds->model();
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy posted(ds.get(), &DataSet::afterPost);
        QSignalSpy moved(m, &QAbstractItemModel::rowsMoved);
        // The cursor starts on C5, away from the row being edited.
        ds->last();
        const int nrsCol = ds->fieldIndex("NR_S");
        // Row 1 is C2. Its new serial, 999, sorts past 050, so the post moves the row to the end.
        QVERIFY(m->setData(m->index(1, nrsCol), "999"));
        QCOMPARE(posted.count(), 1);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(ds->state(), DataSetState::Browse);
        QCOMPARE(ds->fieldText("CALL"), QStringLiteral("C2")); // the cursor is on the edited record
        QCOMPARE(column(m, callCol), (QStringList{"C1", "C3", "C4", "C5", "C2"}));
        // The database has it.
        Statement s(*db, "SELECT NR_S FROM CONTEST WHERE CALL = 'C2'");
        QVERIFY(s.step());
        QCOMPARE(s.text(0), QStringLiteral("999"));
        s.reset();
        // Committing an unchanged cell posts nothing.
        QVERIFY(m->setData(m->index(0, callCol), "C1"));
        QCOMPARE(posted.count(), 1);
        // A pending insert is posted before the grid edit moves the cursor.
        ds->append();
        ds->setFieldText("CALL", "P");
        ds->setFieldText("NR_S", "500");
        QVERIFY(m->setData(m->index(0, callCol), "C1X"));
        // Two more posts: the pending insert first, then the grid edit itself.
        QCOMPARE(posted.count(), 3);
        QCOMPARE(column(m, callCol), (QStringList{"C1X", "C3", "C4", "C5", "P", "C2"}));
    }

    void failedSetDataCancelsAndReports() {
        QAbstractItemModel *m = ds->model();
        QSignalSpy failed(ds->logModel(), &LogModel::editFailed);
        // With a 30 ms busy timeout, a write blocked by the other connection fails quickly instead
        // of stalling the test.
        db->setBusyTimeout(30);
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(qPrintable(dir->filePath("contest.db")), &other), SQLITE_OK);
        // A second connection takes an exclusive lock on the same file, so this model's write
        // cannot commit.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        QVERIFY(!m->setData(m->index(0, callCol), "ZZ"));
        QCOMPARE(failed.count(), 1);
        // The failed edit is cancelled, not left open, so the dataset is back in Browse and the
        // cell still shows the old value.
        QCOMPARE(ds->state(), DataSetState::Browse);
        QCOMPARE(m->index(0, callCol).data().toString(), QStringLiteral("C1"));
        // Releases the other connection's lock before cleanup closes this database and deletes the
        // directory.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
};

// The tests need an event loop for signals but no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestLogModel)
#include "test_logmodel.moc"
