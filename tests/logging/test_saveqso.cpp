/*
 * Covers the step from an entry row to a stored QSO. checkEntry judges the typed row as Store,
 * Refuse (with a message and the box to return to) or Incomplete. The serial helpers bring a typed
 * serial to its stored form. qsoFromEntry builds the record from the row and a QsoContext holding
 * the date, time, band, report and the log's verdict, and maxSerial finds the largest serial sent.
 * Entry rows are written as short strings that row() expands.
 */
#include "logging/saveqso.h"

#include <QtTest>

using logging::EntryBox;
using logging::EntryRow;
using Kind = logging::EntryVerdict::Kind;

// Registered so that QTest data columns can hold the entry box and the verdict kind.
Q_DECLARE_METATYPE(EntryBox)
Q_DECLARE_METATYPE(Kind)

namespace {

// "UR5ABC|7|KN39AB|012": call, serial received, the six locator boxes as one
// text ("_" for an empty box), serial to send.
EntryRow row(const QString &text) {
    // Missing parts read as empty through value(), and a missing fourth part means "001" to send,
    // while an empty fourth part ("UR5ABC|7|KN39AB|") stays empty. "KN39" is padded to "KN39__",
    // leaving boxes 5 and 6 empty.
    const QStringList p = text.split(QLatin1Char('|'));
    EntryRow r;
    r.call = p.value(0);
    r.serialReceived = p.value(1);
    const QString loc = p.value(2).leftJustified(6, QLatin1Char('_'));
    for (int i = 0; i < 6; ++i)
        r.locator[std::size_t(i)] = loc[i] == QLatin1Char('_') ? QString() : QString(loc[i]);
    r.serialSent = p.value(3, QStringLiteral("001"));
    return r;
}

} // namespace

class TestSaveQso : public QObject {
    Q_OBJECT
private slots:
    void check_data();
    void check();
    void boxesHoldOneCharacter();
    void serialReceived_data();
    void serialReceived();
    void record_data();
    void record();
    void largestSerial();
};

// Locator boxes 1 and 2 take A to R, boxes 3 and 4 take digits, and boxes 5 and 6 take A to X, all
// in upper case. A refusal points at the first bad or empty box, so "KN39" is refused at box 5 and
// "KN39aB" at box 5 too.
void TestSaveQso::check_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<EntryBox>("box");
    const QString call = QStringLiteral("Потрібно вказати викличний!");
    const QString number = QStringLiteral("Потрібно вказати номер!");
    const QString locator = QStringLiteral("Невірний локатор!");
    // The serial to send is refused by its limit, in plain words.
    const QString toSend = QStringLiteral("Номер QSO для передачі має бути числом не більше ніж з "
                                          "4 цифр (до 9999): вкажіть його в полі QSO No!");

    QTest::newRow("complete") << "UR5ABC|7|KN39AB|012" << Kind::Store << "" << EntryBox::Call;
    QTest::newRow("call missing") << "|7|KN39AB" << Kind::Refuse << call << EntryBox::Call;
    QTest::newRow("serial missing")
        << "UR5ABC||KN39AB" << Kind::Refuse << number << EntryBox::SerialReceived;
    QTest::newRow("serial still dupe")
        << "UR5ABC|dupe|KN39AB" << Kind::Refuse << number << EntryBox::SerialReceived;
    QTest::newRow("digit in box 1")
        << "UR5ABC|7|5N39AB" << Kind::Refuse << locator << EntryBox::Loc1;
    QTest::newRow("digit in box 2")
        << "UR5ABC|7|K539AB" << Kind::Refuse << locator << EntryBox::Loc2;
    QTest::newRow("digit in box 5")
        << "UR5ABC|7|KN3935" << Kind::Refuse << locator << EntryBox::Loc5;
    QTest::newRow("digit in box 6")
        << "UR5ABC|7|KN39A5" << Kind::Refuse << locator << EntryBox::Loc6;
    QTest::newRow("subsquare boxes empty")
        << "UR5ABC|7|KN39" << Kind::Refuse << locator << EntryBox::Loc5;
    QTest::newRow("square digit empty")
        << "UR5ABC|7|KN_9AB" << Kind::Refuse << locator << EntryBox::Loc3;
    QTest::newRow("letter as square digit")
        << "UR5ABC|7|KNA9AB" << Kind::Refuse << locator << EntryBox::Loc3;
    QTest::newRow("field letter past R")
        << "UR5ABC|7|KS39AB" << Kind::Refuse << locator << EntryBox::Loc2;
    QTest::newRow("subsquare letter past X")
        << "UR5ABC|7|KN39AY" << Kind::Refuse << locator << EntryBox::Loc6;
    QTest::newRow("lower-case letter")
        << "UR5ABC|7|KN39aB" << Kind::Refuse << locator << EntryBox::Loc5;
    QTest::newRow("five-digit serial")
        << "UR5ABC|12345|KN39AB" << Kind::Refuse << number << EntryBox::SerialReceived;
    QTest::newRow("letters in serial")
        << "UR5ABC|12a|KN39AB" << Kind::Refuse << number << EntryBox::SerialReceived;
    QTest::newRow("serial to send with a letter")
        << "UR5ABC|7|KN39AB|01O" << Kind::Refuse << toSend << EntryBox::SerialSent;
    QTest::newRow("serial to send empty")
        << "UR5ABC|7|KN39AB|" << Kind::Refuse << toSend << EntryBox::SerialSent;
    // The serial to send may pass 999; only a fifth digit, a non-digit or an empty box refuses it.
    QTest::newRow("serial to send past 999")
        << "UR5ABC|7|KN39AB|1000" << Kind::Store << "" << EntryBox::Call;
    QTest::newRow("serial to send of five digits")
        << "UR5ABC|7|KN39AB|12345" << Kind::Refuse << toSend << EntryBox::SerialSent;
    // Nothing to store: the row is only cleared.
    QTest::newRow("nothing typed") << "||" << Kind::Incomplete << "" << EntryBox::Call;
    QTest::newRow("only a call") << "UR5ABC||" << Kind::Incomplete << "" << EntryBox::Call;
    QTest::newRow("call and half a locator")
        << "UR5ABC||KN3" << Kind::Incomplete << "" << EntryBox::Call;
    // Unlike "call and half a locator", the serial box holds text here (the dupe mark). So the
    // short locator is refused at box 3, its first empty box, instead of the row counting as
    // incomplete.
    QTest::newRow("dupe mark, locator incomplete")
        << "UR5ABC|dupe|KN" << Kind::Refuse << locator << EntryBox::Loc3;
}

void TestSaveQso::check() {
    QFETCH(QString, entry);
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    QFETCH(EntryBox, box);
    const auto v = logging::checkEntry(row(entry));
    QCOMPARE(v.kind, kind);
    QCOMPARE(v.text, text);
    // The box column is compared only for refusals; for Store and Incomplete rows it is not
    // checked.
    if (kind == Kind::Refuse)
        QCOMPARE(v.box, box);
}

void TestSaveQso::boxesHoldOneCharacter() {
    EntryRow r = row(QStringLiteral("UR5ABC|7|KN39AB"));
    // Box 4 is given two characters, both digits, and the check refuses the row at that box rather
    // than reading either one.
    r.locator[3] = QStringLiteral("99");
    const auto v = logging::checkEntry(r);
    QCOMPARE(v.kind, Kind::Refuse);
    QCOMPARE(v.box, EntryBox::Loc4);
    QCOMPARE(logging::entryRefusalCaption(), QStringLiteral("Недостатні дані"));
}

// Both serials are stored (and the sent one keyed) with at least three
// digits and at most four, as the EDI record's field holds them.
void TestSaveQso::serialReceived_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("received"); // "-": refused
    QTest::addColumn<QString>("sent");
    QTest::newRow("one digit") << "7"
                               << "007"
                               << "007";
    QTest::newRow("two digits") << "12"
                                << "012"
                                << "012";
    QTest::newRow("three digits") << "123"
                                  << "123"
                                  << "123";
    QTest::newRow("four digits as typed") << "1234"
                                          << "1234"
                                          << "1234";
    // Typed zeros are kept, so 0012 stays four digits rather than becoming 012.
    QTest::newRow("leading zeros kept") << "0012"
                                        << "0012"
                                        << "0012";
    QTest::newRow("five digits") << "12345"
                                 << "-"
                                 << "-";
    QTest::newRow("empty") << ""
                           << "-"
                           << "-";
    // A leading blank is not trimmed, and only ASCII digits count, so both " 12" and the non-ASCII
    // digit below are refused.
    QTest::newRow("blank") << " 12"
                           << "-"
                           << "-";
    QTest::newRow("non-ASCII digit") << QStringLiteral("1\u0663") << "-"
                                     << "-";
}

void TestSaveQso::serialReceived() {
    QFETCH(QString, typed);
    QFETCH(QString, received);
    QFETCH(QString, sent);
    // Each helper gives an empty result on refusal, which value_or turns into "-" for the
    // comparison.
    QCOMPARE(logging::storedSerialReceived(typed).value_or(QStringLiteral("-")), received);
    QCOMPARE(logging::storedSerialSent(typed).value_or(QStringLiteral("-")), sent);
}

// band indexes the values 50, 144, 432 and 1296. Points are km times a factor of 1, 4 and 10 for
// 144, 432 and 1296: 124 km on 432 gives 496, and 123 km on 1296 gives 1230. A dupe scores 0 with
// DUPE in its notes, even in a new square. Otherwise a new square puts its four characters, KN39,
// in the notes.
void TestSaveQso::record_data() {
    QTest::addColumn<int>("band");
    QTest::addColumn<bool>("dupe");
    QTest::addColumn<bool>("newSquare");
    QTest::addColumn<int>("km");
    QTest::addColumn<QString>("pts");
    QTest::addColumn<QString>("notes");
    QTest::newRow("144, new square") << 1 << false << true << 124 << "124"
                                     << "KN39";
    QTest::newRow("432 x4, square worked") << 2 << false << false << 124 << "496"
                                           << "";
    QTest::newRow("1.3 GHz x10") << 3 << false << true << 123 << "1230"
                                 << "KN39";
    QTest::newRow("dupe keeps its QRB, scores 0") << 2 << true << false << 124 << "0"
                                                  << "DUPE";
    QTest::newRow("dupe in a new square") << 1 << true << true << 80 << "0"
                                          << "DUPE";
}

void TestSaveQso::record() {
    QFETCH(int, band);
    QFETCH(bool, dupe);
    QFETCH(bool, newSquare);
    QFETCH(int, km);
    QFETCH(QString, pts);
    QFETCH(QString, notes);
    logging::QsoContext c;
    c.date = QStringLiteral("01.01.25");
    c.time = QStringLiteral("00:03");
    c.bandIndex = band;
    c.mode = QStringLiteral("SSB");
    c.report = QStringLiteral("59");
    c.dupe = dupe;
    c.newSquare = newSquare;
    c.km = km;
    // The serials come out padded, 50 sent as 050 and 7 received as 007. The context's single
    // report fills both rsts and rstr, and qrb keeps km even for a dupe.
    const quill::QsoRecord q = logging::qsoFromEntry(row(QStringLiteral("UR5ABC|7|KN39AB|50")), c);
    const QStringList bandValues{"50", "144", "432", "1296"};
    QCOMPARE(QStringList({q.date, q.time, q.band, q.mode, q.call, q.rsts, q.nrS, q.rstr, q.nrR,
                          q.qra, q.qrb}),
             QStringList({"01.01.25", "00:03", bandValues[band], "SSB", "UR5ABC", "59", "050", "59",
                          "007", "KN39AB", QString::number(km)}));
    QCOMPARE(q.pts, pts);
    QCOMPARE(q.notes, notes);
}

// Serials that are not numbers, "abc" or empty, leave the maximum at 1000, and an empty log gives
// 0.
void TestSaveQso::largestSerial() {
    quill::QsoRecords r(4);
    r[0].nrS = QStringLiteral("999");
    r[1].nrS = QStringLiteral("1000"); // compared as numbers, not as text
    r[2].nrS = QStringLiteral("abc");
    r[3].nrS = QString();
    QCOMPARE(logging::maxSerial(r), 1000);
    QCOMPARE(logging::maxSerial({}), 0);
}

// Runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestSaveQso)
#include "test_saveqso.moc"
