/*
 * Drives the three estimate entry points with own locator KO00AA and partly typed station boxes,
 * and checks the Result each returns. The helpers turn a short pattern into locator boxes and wrap
 * them in an Input with both panels down and empty own texts. press sends a Key to the matching
 * entry point. estimatedTexts compares the estimated geometry with locator::compute on the
 * completed locator, gates checks when each key proceeds, paints blue and estimates, and the last
 * three slots cover the own-text flag, an identical position and the decimal separator.
 */
#include "entry/estimate.h"

#include <QtTest>

using namespace quill;
using estimate::Input;
using estimate::Result;
using locator::Boxes;

namespace {

// Builds boxes from up to six characters, one per box in order. Characters past the sixth are
// ignored, and each '.' leaves its box as Boxes holds it by default, so "KN3..." fills only the
// first three boxes.
Boxes boxes(const QString &sixOrFewer) {
    // "." stands for an empty box.
    Boxes b;
    for (int i = 0; i < sixOrFewer.size() && i < 6; ++i)
        if (sixOrFewer[i] != u'.')
            b[std::size_t(i)] = sixOrFewer.mid(i, 1);
    return b;
}

// Defaults both flags to true and marks the own texts empty, which is the setting under which
// estimatedTexts expects proceed, paintBlue, estimated and writeOwnTexts all true. The decimal
// separator keeps Input's default, which the expected "724.09" texts show to be a point.
Input input(const QString &own, const QString &station, bool wwl = true, bool qth = true) {
    Input in;
    in.own = boxes(own);
    in.station = boxes(station);
    in.wwlDown = wwl;
    in.qthDown = qth;
    in.ownTextsEmpty = true;
    return in;
}

enum class Key { Call, Edit9, Edit10 };

// Dispatches a Key to its estimate entry point, so one data table can run the same station boxes
// through each handler.
Result press(Key key, const Input &in) {
    switch (key) {
    case Key::Call:
        return estimate::callKey(in);
    case Key::Edit9:
        return estimate::latitudeDigitKey(in);
    case Key::Edit10:
        return estimate::subsquareKey(in);
    }
    // Reached only for a value outside the three enumerators; it yields a default Result.
    return {};
}

} // namespace

class TestEstimate : public QObject {
    Q_OBJECT
private slots:
    // Own KO00AA: the call box completes KN to KN55NN, Edit9 completes KN3
    // to KN35NN whatever digit is typed or already there, Edit10 completes
    // KN37 to KN37NN.
    void estimatedTexts_data() {
        QTest::addColumn<Key>("key");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("completed");
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lon");
        QTest::addColumn<QString>("qrb");
        QTest::addColumn<QString>("qtf");
        const auto d = [](const char *s) { return QString::fromUtf8(s); };
        // Each row's completed locator also feeds locator::compute in estimatedTexts, so the
        // literal lat, lon, QRB and QTF must equal what the full computation gives for that
        // locator.
        QTest::newRow("call key, field only")
            << Key::Call << "KN...."
            << "KN55NN" << d("45°33'45'' N") << d("31°7'30'' E") << "963.03" << d("116°");
        QTest::newRow("Edit9 key")
            << Key::Edit9 << "KN3..."
            << "KN35NN" << d("45°33'45'' N") << d("27°7'30'' E") << "724.09" << d("130°");
        QTest::newRow("Edit9 key ignores Edit9")
            << Key::Edit9 << "KN37.."
            << "KN35NN" << d("45°33'45'' N") << d("27°7'30'' E") << "724.09" << d("130°");
        // Empty expectations skip the literal checks, which leaves only the comparison with
        // compute on KN37NN.
        QTest::newRow("Edit10 key uses Edit9") << Key::Edit10 << "KN37.."
                                               << "KN37NN"
                                               << ""
                                               << ""
                                               << ""
                                               << "";
    }
    void estimatedTexts() {
        QFETCH(Key, key);
        QFETCH(QString, station);
        QFETCH(QString, completed);
        QFETCH(QString, lat);
        QFETCH(QString, lon);
        QFETCH(QString, qrb);
        QFETCH(QString, qtf);
        const Result r = press(key, input("KO00AA", station));
        // With the default Input every key must proceed, paint blue, estimate and be allowed to
        // write the own texts.
        QVERIFY(r.proceed && r.paintBlue && r.estimated && r.writeOwnTexts);
        // The estimate must match a full computation on the completed locator text, field by
        // field.
        const locator::Geometry full = locator::compute(u"KO00AA", completed);
        QCOMPARE(r.geometry.stationLatText, full.stationLatText);
        QCOMPARE(r.geometry.stationLonText, full.stationLonText);
        QCOMPARE(r.geometry.qrbText, full.qrbText);
        QCOMPARE(r.geometry.qtfText, full.qtfText);
        // Own texts do not depend on the station, so they are the same fixed strings in every row.
        QCOMPARE(r.geometry.ownLatText, QString::fromUtf8("50°1'14'' N"));
        QCOMPARE(r.geometry.ownLonText, QString::fromUtf8("20°2'29'' E"));
        if (!lat.isEmpty()) {
            QCOMPARE(r.geometry.stationLatText, lat);
            QCOMPARE(r.geometry.stationLonText, lon);
            QCOMPARE(r.geometry.qrbText, qrb);
            QCOMPARE(r.geometry.qtfText, qtf);
        }
    }

    // What each key does besides the texts: whether the handler goes on to
    // the lookup, paints QTF blue, estimates.
    void gates_data() {
        QTest::addColumn<Key>("key");
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("station");
        QTest::addColumn<bool>("wwl");
        QTest::addColumn<bool>("qth");
        QTest::addColumn<bool>("proceed");
        QTest::addColumn<bool>("blue");
        QTest::addColumn<bool>("estimated");
        const QString own = "KO00AA";
        // Six rows per key, each breaking one condition and leaving the rest as in estimatedTexts.
        // Box names follow position, as the station strings show: Edit6 is the first character and
        // Edit11 the sixth.
        for (Key k : {Key::Call, Key::Edit9, Key::Edit10}) {
            const char *n = k == Key::Call ? "call" : k == Key::Edit9 ? "Edit9" : "Edit10";
            const QString typed = k == Key::Call ? "KN...." : k == Key::Edit9 ? "KN3..." : "KN37..";
            // Column order is key, own, station, wwl, qth, proceed, blue, estimated. A panel that
            // is up still lets the handler proceed but stops blue and the estimate, while an empty
            // first box or an invalid field letter stops it from proceeding at all.
            QTest::addRow("%s: QT&H up", n)
                << k << own << typed << true << false << true << false << false;
            QTest::addRow("%s: WW&L up", n)
                << k << own << typed << false << true << true << false << false;
            QTest::addRow("%s: Edit6 empty", n)
                << k << own << ".N3..." << true << true << false << false << false;
            QTest::addRow("%s: field S", n)
                << k << own << "SN37.." << true << true << false << false << false;
            // A placeholder own locator and a filled sixth box both leave proceed true, with no
            // blue and no estimate.
            QTest::addRow("%s: own placeholder", n)
                << k << "URGRID" << typed << true << true << true << false << false;
            QTest::addRow("%s: Edit11 filled", n)
                << k << own << "KN37.A" << true << true << true << false << false;
        }
        // A predicted square digit (4X gives K M 7): blue, no estimate.
        QTest::newRow("call: Edit8 filled")
            << Key::Call << own << "KM7..." << true << true << true << true << false;
        // The remaining rows each cover one key. A filled fifth box, an empty or non-digit third
        // box for Edit9, and an emptied fourth box for Edit10 all proceed without blue or
        // estimate.
        QTest::newRow("Edit9: Edit10 filled")
            << Key::Edit9 << own << "KN3.A." << true << true << true << false << false;
        QTest::newRow("Edit9: Edit8 empty")
            << Key::Edit9 << own << "KN...." << true << true << true << false << false;
        QTest::newRow("Edit9: Edit8 a letter")
            << Key::Edit9 << own << "KNA..." << true << true << true << false << false;
        QTest::newRow("Edit10: Edit9 emptied")
            << Key::Edit10 << own << "KN3..." << true << true << true << false << false;
    }
    void gates() {
        QFETCH(Key, key);
        QFETCH(QString, own);
        QFETCH(QString, station);
        QFETCH(bool, wwl);
        QFETCH(bool, qth);
        QFETCH(bool, proceed);
        QFETCH(bool, blue);
        QFETCH(bool, estimated);
        const Result r = press(key, input(own, station, wwl, qth));
        QCOMPARE(r.proceed, proceed);
        QCOMPARE(r.paintBlue, blue);
        QCOMPARE(r.estimated, estimated);
        // Ties the QRB text to the estimate flag: a result that did not estimate carries no
        // distance text.
        QCOMPARE(r.geometry.qrbText.isEmpty(), !estimated);
    }

    // The estimate still runs when the own panels already hold text, but the result must not ask
    // to overwrite them.
    void ownTextsOnlyIntoEmptyPanels() {
        Input in = input("KO00AA", "KN....");
        in.ownTextsEmpty = false;
        const Result r = estimate::callKey(in);
        QVERIFY(r.estimated);
        QVERIFY(!r.writeOwnTexts);
    }

    // Own KN55NN is exactly where the call key completes KN...., so the two positions coincide. A
    // comma separator still gives QRB "1", since the identical case has no decimals to separate.
    void identicalPosition() {
        Input in = input("KN55NN", "KN....");
        in.decimalSeparator = u',';
        const Result r = estimate::callKey(in);
        QVERIFY(r.estimated && r.paintBlue && r.geometry.identical);
        QCOMPARE(r.geometry.qrbText, QStringLiteral("1"));
        QCOMPARE(r.geometry.qtfText, QString::fromUtf8("0-360°"));
        QCOMPARE(r.geometry.stationLatText, r.geometry.ownLatText);
        QCOMPARE(r.geometry.stationLonText, r.geometry.ownLonText);
    }

    // Same boxes and key as the Edit9 row of estimatedTexts, whose QRB is 724.09 with the default
    // separator.
    void separatorReachesTheQrb() {
        Input in = input("KO00AA", "KN3...");
        in.decimalSeparator = u',';
        QCOMPARE(estimate::latitudeDigitKey(in).geometry.qrbText, QStringLiteral("724,09"));
    }
};

// Runs the slots without constructing a Qt application object; the moc include supplies the
// Q_OBJECT code for a class declared in this .cpp.
QTEST_APPLESS_MAIN(TestEstimate)
#include "test_estimate.moc"
