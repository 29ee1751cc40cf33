/*
 * Tests the call-prefix tables. predict maps a call to the start of a locator, serialFocus and
 * incompleteRowFocus choose the locator box that gets focus after a serial, and
 * regionLetterMatches decides which region letters a call matches. predictionAndFocus fills the
 * boxes with exactly what predict returned before asking serialFocus, so each row checks predict
 * and then serialFocus on its output. serialFocusRules feeds boxes directly to exercise each
 * condition. The last slot compares the keys of kPredictionTable and kFocusTable as sets and pins
 * which rows of the two tables line up.
 */
#include "entry/prefixes.h"

#include <QtTest>

#include <set>
#include <string>

using namespace quill::prefixes;
using quill::locator::Boxes;
using quill::locator::LocatorBox;

namespace {

// Puts each of up to six characters into its own box in order and leaves the rest empty. Unlike
// the '.' helpers in the other tests, every character is kept, blanks included, so callers clear
// blank boxes themselves.
Boxes boxesHolding(const QString &chars) {
    Boxes b;
    for (int i = 0; i < chars.size() && i < 6; ++i)
        b[std::size_t(i)] = chars.mid(i, 1);
    return b;
}

// Splits a blank-separated key list into a set, e.g. "RN6H RU6H" gives {"RN6H", "RU6H"}. The last
// key runs to the end because substr with npos takes the rest, and an empty list gives an empty
// set.
std::set<std::string> keysOf(std::string_view keys) {
    std::set<std::string> out;
    std::size_t start = 0;
    while (start < keys.size()) {
        const auto blank = keys.find(' ', start);
        out.emplace(keys.substr(start, blank - start));
        if (blank == std::string_view::npos)
            break;
        start = blank + 1;
    }
    return out;
}

} // namespace

// Registers the optional box type so QTest data columns and QFETCH can hold it.
Q_DECLARE_METATYPE(std::optional<LocatorBox>)

class TestPrefixes : public QObject {
    Q_OBJECT
private slots:
    // One call for every prediction row, plus the awkward ones. `focus` is
    // where a three-character serial sends the focus (WW&L down) while the
    // boxes still hold the prediction.
    void predictionAndFocus_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("predicted"); // "-" for none
        QTest::addColumn<std::optional<LocatorBox>>("focus");
        const auto none = std::optional<LocatorBox>();
        const auto box = [](LocatorBox b) { return std::optional<LocatorBox>(b); };
        using B = LocatorBox;
        // Focus can land on a box the prediction already filled. DL1ABC predicts JN, which fills
        // the first two boxes, yet focus goes to Edit7, the second, so the expected focus comes
        // from the focus rules and not from the first empty box.
        QTest::newRow("1 region C") << "UR5CAB"
                                    << "KN" << box(B::Edit8);
        QTest::newRow("2 RA3R") << "RA3RXX"
                                << "LO" << box(B::Edit8);
        QTest::newRow("3 RA3") << "RA3AXX"
                               << "KO" << box(B::Edit8);
        // Short calls that occur inside a key match that key: 1Z finds RZ1Z, A3 finds RA3E and 4U1
        // finds 4U1ITU.
        QTest::newRow("4 RZ1Z reachable by 1Z") << "1Z"
                                                << "KP" << box(B::Edit6);
        QTest::newRow("5 RK2F") << "RK2FA"
                                << "JO" << box(B::Edit6);
        QTest::newRow("6 UA4A") << "UA4AB"
                                << "LN" << box(B::Edit6);
        QTest::newRow("7 region L") << "UR5LAB"
                                    << "KO" << box(B::Edit7);
        QTest::newRow("8 F") << "F6ABC"
                             << "JN" << box(B::Edit8);
        QTest::newRow("9 ON") << "ON4ABC"
                              << "JO" << box(B::Edit8);
        QTest::newRow("10 SM5") << "SM5ABC"
                                << "JP" << box(B::Edit8);
        QTest::newRow("11 DL") << "DL1ABC"
                               << "JN" << box(B::Edit7);
        QTest::newRow("12 4X") << "4X4AB"
                               << "KM7" << box(B::Edit9);
        QTest::newRow("13 4L") << "4L1AB"
                               << "LN21" << box(B::Edit9);
        QTest::newRow("14 9H") << "9H1AB"
                               << "JM75" << box(B::Edit10);
        QTest::newRow("15 EK") << "EK6AB"
                               << "LN" << box(B::Edit8);
        QTest::newRow("16 SP7") << "SP7ABC"
                                << "JO" << box(B::Edit6);
        QTest::newRow("17 SP8") << "SP8ABC"
                                << "KO" << box(B::Edit7);
        QTest::newRow("18 SQ9") << "SQ9ABC"
                                << "JO" << box(B::Edit7);
        QTest::newRow("19 OM1") << "OM1ABC"
                                << "JN" << box(B::Edit7);
        QTest::newRow("20 YU") << "YU1ABC"
                               << "KN" << box(B::Edit6);
        QTest::newRow("21 OH") << "OH2ABC"
                               << "KP" << box(B::Edit8);
        QTest::newRow("22 LA") << "LA1ABC"
                               << "JP" << box(B::Edit7);
        QTest::newRow("23 3A") << "3A2AB"
                               << "JN33" << box(B::Edit10);
        QTest::newRow("24 5B") << "5B4AB"
                               << "KM64" << box(B::Edit9);
        QTest::newRow("25 LX") << "LX1AB"
                               << "JN29" << box(B::Edit10);
        QTest::newRow("26 C31") << "C31AB"
                                << "JN02" << box(B::Edit10);
        // Edit10 is filled by the prediction: the serial moves no focus.
        QTest::newRow("27 4U1ITU") << "4U1ITU"
                                   << "JN36B" << none;
        QTest::newRow("4U1 inside 4U1ITU") << "4U1"
                                           << "JN36B" << none;

        QTest::newRow("region A") << "UR5AAB"
                                  << "KO" << box(B::Edit8);
        QTest::newRow("region U, EM") << "EM1UA"
                                      << "KO" << box(B::Edit8);
        QTest::newRow("short Ukrainian UT5") << "UT5"
                                             << "KN" << box(B::Edit8);
        QTest::newRow("short Ukrainian UR") << "UR"
                                            << "KN" << box(B::Edit8);
        // Which of two overlapping keys wins differs by pair: RA3EXX takes RA3E's KN rather than
        // RA3's KO, yet RZ1ZAA takes KO rather than RZ1Z's KP.
        QTest::newRow("RA3E before RA3") << "RA3EXX"
                                         << "KN" << box(B::Edit8);
        QTest::newRow("RZ1 before RZ1Z") << "RZ1ZAA"
                                         << "KO" << box(B::Edit8);
        // RZ1Q and RN6H predict a field but appear among the keys that have no focus rule in
        // focusTableDiffersAsDocumented, and their focus is Edit6.
        QTest::newRow("RZ1Q not in focus") << "RZ1QA"
                                           << "LO" << box(B::Edit6);
        QTest::newRow("RN6H not in focus") << "RN6HA"
                                           << "KN" << box(B::Edit6);
        QTest::newRow("RV6A needs LN21") << "RV6AB"
                                         << "LN" << box(B::Edit6);
        QTest::newRow("I one character") << "I2ABC"
                                         << "JN" << box(B::Edit8);
        QTest::newRow("HA8 row 1") << "HA8AB"
                                   << "KN" << box(B::Edit8);
        QTest::newRow("HA1 row 8") << "HA1AB"
                                   << "JN" << box(B::Edit8);
        QTest::newRow("A3 inside RA3E") << "A3"
                                        << "KN" << box(B::Edit8);
        // With no prediction the boxes stay empty and focus is Edit6. Matching is case-sensitive,
        // so a lower-case call predicts nothing.
        QTest::newRow("G predicts nothing") << "G4ABC"
                                            << "-" << box(B::Edit6);
        QTest::newRow("lower case") << "dl1abc"
                                    << "-" << box(B::Edit6);
    }
    void predictionAndFocus() {
        QFETCH(QString, call);
        QFETCH(QString, predicted);
        QFETCH(std::optional<LocatorBox>, focus);
        const auto p = predict(call);
        // A prediction is compared as Latin-1 text built from its data and size; no value compares
        // as "-".
        QCOMPARE(p ? QString::fromLatin1(p->data(), qsizetype(p->size())) : QStringLiteral("-"),
                 predicted);
        const Boxes boxes = boxesHolding(predicted == "-" ? QString() : predicted);
        // WW&L down and a three-character serial, the conditions under which serialFocusRules
        // shows that a focus can be given.
        QCOMPARE(serialFocus(true, u"123", call, boxes), focus);
    }

    // Fewer than two characters give no prediction, even though predictionRow still finds a row
    // for a single region letter.
    void predictionNeedsTwoCharacters() {
        QVERIFY(!predict(u"").has_value());
        QVERIFY(!predict(u"F").has_value());
        QVERIFY(!predict(u"C").has_value());
        QCOMPARE(predictionRow(u"F"), 0); // region letter F of row 1
    }

    void serialFocusRules_data() {
        QTest::addColumn<bool>("wwl");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<std::optional<LocatorBox>>("focus");
        const auto none = std::optional<LocatorBox>();
        const auto box = [](LocatorBox b) { return std::optional<LocatorBox>(b); };
        using B = LocatorBox;
        // In the boxes column a blank stands for an empty box, cleared in serialFocusRules. Boxes
        // that differ from DL's prediction send focus to Edit6, while boxes that extend it past
        // the row keep the row's Edit7.
        QTest::newRow("boxes changed by the operator") << true << "123"
                                                       << "DL1ABC"
                                                       << "JO" << box(B::Edit6);
        QTest::newRow("boxes longer than the row") << true << "123"
                                                   << "DL1ABC"
                                                   << "JN12" << box(B::Edit7);
        // With Edit11 filled no focus is given, even though the boxes begin with DL's prediction.
        QTest::newRow("Edit11 filled") << true << "123"
                                       << "DL1ABC"
                                       << "JN12 A" << none;
        // The dupe marker, an empty serial or a two-character serial give no focus.
        QTest::newRow("dupe marker") << true << "dupe"
                                     << "DL1ABC"
                                     << "JN" << none;
        QTest::newRow("emptied") << true << ""
                                 << "DL1ABC"
                                 << "JN" << none;
        QTest::newRow("two characters") << true << "12"
                                        << "DL1ABC"
                                        << "JN" << none;
        // A one-character call gives Edit8 for both JN and KN, while an empty call falls back to
        // Edit6.
        QTest::newRow("one-character call F, JN") << true << "123"
                                                  << "F"
                                                  << "JN" << box(B::Edit8);
        QTest::newRow("one-character call F, KN") << true << "123"
                                                  << "F"
                                                  << "KN" << box(B::Edit8);
        QTest::newRow("empty call") << true << "123"
                                    << ""
                                    << "KN" << box(B::Edit6);
        // With WW&L up, focus goes to Edit6 while it is empty; a filled Edit6 or the dupe marker
        // gives none.
        QTest::newRow("WW&L up, Edit6 empty") << false << "123"
                                              << "DL1ABC"
                                              << "" << box(B::Edit6);
        QTest::newRow("WW&L up, Edit6 filled") << false << "123"
                                               << "DL1ABC"
                                               << "J" << none;
        QTest::newRow("WW&L up, dupe") << false << "dupe"
                                       << "DL1ABC"
                                       << "" << none;
    }
    void serialFocusRules() {
        QFETCH(bool, wwl);
        QFETCH(QString, serial);
        QFETCH(QString, call);
        QFETCH(QString, boxes);
        QFETCH(std::optional<LocatorBox>, focus);
        Boxes b = boxesHolding(boxes);
        // boxesHolding keeps blanks, so a blank box is emptied here to stand for an unfilled one.
        for (auto &t : b)
            if (t == " ")
                t.clear();
        QCOMPARE(serialFocus(wwl, serial, call, b), focus);
    }

    void incompleteRow() {
        // Edit6 comes back with the flag false, a three-character serial and empty text. Flipping
        // the flag, shortening the serial or adding a character each gives none.
        QCOMPARE(incompleteRowFocus(false, u"123", u""), std::optional(LocatorBox::Edit6));
        QCOMPARE(incompleteRowFocus(true, u"123", u""), std::optional<LocatorBox>());
        QCOMPARE(incompleteRowFocus(false, u"12", u""), std::optional<LocatorBox>());
        QCOMPARE(incompleteRowFocus(false, u"123", u"K"), std::optional<LocatorBox>());
    }

    void regionLetters_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("letters"); // region letters that match
        // Ukrainian calls of four or more characters match only their fourth character, as UR5CAB
        // gives C. With two or three characters every letter matches, and a one-character call
        // matches itself. Other calls, U followed by a digit and the empty call match none.
        QTest::newRow("Ukrainian, four and more") << "UR5CAB"
                                                  << "C";
        QTest::newRow("Ukrainian, four") << "EO1Z"
                                         << "Z";
        QTest::newRow("Ukrainian, three") << "UT5"
                                          << "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        QTest::newRow("Ukrainian, two") << "UR"
                                        << "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        QTest::newRow("one character") << "K"
                                       << "K";
        QTest::newRow("other, two") << "DL"
                                    << "";
        QTest::newRow("other, long") << "DL1CAB"
                                     << "";
        QTest::newRow("U alone is not Ukrainian") << "U1"
                                                  << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void regionLetters() {
        QFETCH(QString, call);
        QFETCH(QString, letters);
        QString matched;
        // Collects the matching letters in alphabetical order so the expectation can be a plain
        // string.
        for (char c = 'A'; c <= 'Z'; ++c)
            if (regionLetterMatches(c, call))
                matched += QLatin1Char(c);
        QCOMPARE(matched, letters);
    }

    // The focus table is the prediction table less the keys that have no
    // focus rule, plus UV6I.
    void focusTableDiffersAsDocumented() {
        // Gathers each table's keys, and its region letters as "region X" entries, into sets, so
        // the comparison ignores row order and duplicates.
        std::set<std::string> predicted, focused;
        for (const auto &r : kPredictionTable) {
            const auto k = keysOf(r.keys);
            predicted.insert(k.begin(), k.end());
            for (char c : r.regionLetters)
                predicted.insert(std::string("region ") + c);
        }
        for (const auto &r : kFocusTable) {
            const auto k = keysOf(r.keys);
            focused.insert(k.begin(), k.end());
            for (char c : r.regionLetters)
                focused.insert(std::string("region ") + c);
        }
        // missing holds keys with a prediction but no focus rule, and extra holds the reverse.
        std::set<std::string> missing, extra;
        for (const auto &k : predicted)
            if (!focused.count(k))
                missing.insert(k);
        for (const auto &k : focused)
            if (!predicted.count(k))
                extra.insert(k);
        // 4U1ITU predicts into Edit10, where a serial moves no focus anyway.
        QCOMPARE(missing,
                 keysOf("4U1ITU RN6H RU6H RN6B RZ6B RN3O UA3O RZ1Q RD3F RD3Q RA3I RK3I UA3I "
                        "RU3I RV3I RZ3I RW3I RN3Z RZ1Z RK2F UA4A RV6I RW6I"));
        QCOMPARE(extra, keysOf("UV6I"));

        // Focus rows 5 to 8 carry the keys of prediction rows 8 to 11.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(kFocusTable[std::size_t(4 + i)].keys,
                     kPredictionTable[std::size_t(7 + i)].keys);
            // Each such focus row also expects the boxes to hold exactly what its prediction row
            // predicts.
            QCOMPARE(kFocusTable[std::size_t(4 + i)].boxesHold,
                     kPredictionTable[std::size_t(7 + i)].predicted);
        }
    }
};

// Runs the slots without a Qt application object; the moc include supplies the code Q_OBJECT needs
// for a class declared in this file.
QTEST_APPLESS_MAIN(TestPrefixes)
#include "test_prefixes.moc"
