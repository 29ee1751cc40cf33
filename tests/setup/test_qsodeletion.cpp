// What the log makes of a band's records once QSOs were deleted: the stored
// PTS and NOTES that must change so that table and files agree.

#include "setup/qsodeletion.h"

#include <QtTest>

namespace {

// band, call, QRA, QRB, PTS, NOTES
quill::QsoRecord q(const char *band, const char *call, const char *qra, const char *qrb,
                   const char *pts, const char *notes) {
    // Fields not set here keep the QsoRecord defaults.
    quill::QsoRecord r;
    r.band = band;
    r.call = call;
    r.qra = qra;
    r.qrb = qrb;
    r.pts = pts;
    r.notes = notes;
    return r;
}

} // namespace

// Registering the types lets QTest columns and QFETCH carry these lists.
Q_DECLARE_METATYPE(quill::QsoRecords)
Q_DECLARE_METATYPE(QList<setup::StoredFix>)

class TestQsoDeletion : public QObject {
    Q_OBJECT
private slots:
    // Each expected fix is a record index, a new PTS and new NOTES, and only records that need a
    // change appear. On 144 MHz the points equal the QRB (QRB 200 gives "200"), and 432 MHz gives
    // four per km (60 gives "240"). NOTES becomes the QRA's first four characters for the first
    // QSO in that square, otherwise empty.
    void fixes_data() {
        QTest::addColumn<quill::QsoRecords>("records");
        QTest::addColumn<QList<setup::StoredFix>>("expected");
        QTest::newRow("dupe of a deleted QSO scores again, its square is new")
            << quill::QsoRecords{q("144", "UR1AAA", "KO52CC", "200", "0", "DUPE"),
                                 q("144", "UR4DDD", "KO50DD", "150", "150", "")}
            << QList<setup::StoredFix>{{0, "200", "KO52"}, {1, "150", "KO50"}};
        QTest::newRow("432 MHz points four per km")
            << quill::QsoRecords{q("432", "UR5EEE", "KN09AA", "60", "0", "DUPE")}
            << QList<setup::StoredFix>{{0, "240", "KN09"}};
        // Record 0 already worked KO50, so the revived dupe gets points but its NOTES become
        // empty.
        QTest::newRow("revived in a square worked before: no square")
            << quill::QsoRecords{q("144", "UR2BBB", "KO50BB", "300", "300", "KO50"),
                                 q("144", "UR1AAA", "KO50CC", "200", "0", "DUPE")}
            << QList<setup::StoredFix>{{1, "200", ""}};
        QTest::newRow("a dupe of a QSO still there stays")
            << quill::QsoRecords{q("144", "UR1AAA", "KO50AA", "120", "120", "KO50"),
                                 q("144", "UR1AAA", "KO51AA", "120", "0", "DUPE")}
            << QList<setup::StoredFix>{};
        QTest::newRow("an operator's remark stays")
            << quill::QsoRecords{q("144", "UR1AAA", "KO50AA", "120", "120", "QRP /P")}
            << QList<setup::StoredFix>{};
        // Only the first QSO in KO50 gains the square. The second already has empty NOTES, so it
        // needs no fix.
        QTest::newRow("the first QSO of a square gets it")
            << quill::QsoRecords{q("144", "UR1AAA", "KO50AA", "120", "120", ""),
                                 q("144", "UR2BBB", "KO50BB", "120", "120", "")}
            << QList<setup::StoredFix>{{0, "120", "KO50"}};
        // With no QRB the revived QSO scores "0", and with no QRA it gets no square.
        QTest::newRow("no QRB: revived with 0 points")
            << quill::QsoRecords{q("144", "UR1AAA", "", "", "0", "DUPE")}
            << QList<setup::StoredFix>{{0, "0", ""}};
        QTest::newRow("empty band") << quill::QsoRecords{} << QList<setup::StoredFix>{};
    }
    void fixes() {
        QFETCH(quill::QsoRecords, records);
        QFETCH(QList<setup::StoredFix>, expected);
        const QList<setup::StoredFix> got = setup::storedFixes(records);
        // Fixes are compared field by field and in order, so their order is part of what
        // storedFixes must return.
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].index, expected[i].index);
            QCOMPARE(got[i].pts, expected[i].pts);
            QCOMPARE(got[i].notes, expected[i].notes);
        }
    }
};

QTEST_GUILESS_MAIN(TestQsoDeletion)
#include "test_qsodeletion.moc"
