/*
 * Checks the entry row before a QSO is saved and builds the stored record from it. checkEntry
 * returns one of three verdicts: a default one, a refusal naming the box to point the operator to,
 * or Store. qsoFromEntry then fills the record from the row and the QsoContext. It uses the same
 * serial normalisation as the check, along with qsoPoints and qsoNotes. maxSerial finds the
 * highest sent serial already stored.
 */
#include "logging/saveqso.h"

#include "common/bands.h"
#include "common/qsofields.h"
#include "common/qtext.h"
#include "entry/locator.h"
#include "logging/scoring.h"

#include <algorithm>

namespace logging {

namespace {

// A minimum of 1 makes an empty text fail. Only ASCII digits count.
bool asciiDigits(const QString &s, qsizetype minLen, qsizetype maxLen) {
    if (s.size() < minLen || s.size() > maxLen)
        return false;
    return std::all_of(s.begin(), s.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Serials are stored with at least three digits, as the exchange sends them.
QString padded(const QString &digits) {
    // For example, "7" becomes "007", while "1234" is left unchanged.
    return digits.size() < 3 ? digits.rightJustified(3, QLatin1Char('0')) : digits;
}

EntryVerdict refuse(const char *text, EntryBox box) {
    return {EntryVerdict::Kind::Refuse, QString::fromUtf8(text), box};
}

// REG1TEST: a serial field holds three or four digits; the record's field
// lengths (quill::kQsoFieldSizes) are the one table of them, shared with the
// boxes that take the serials and the log grid's check.
std::optional<QString> storedSerial(const QString &typed, quill::QsoField field) {
    // The longest allowed serial is the record's field size for that serial.
    if (!asciiDigits(typed, 1, quill::kQsoFieldSizes[std::size_t(field)]))
        return std::nullopt;
    return padded(typed);
}

// The serial to send is the operator's own: the refusal names its limit,
// which is also why the box proposes none once a band has sent 9999.
QString serialSentRefusal() {
    const int digits = quill::kQsoFieldSizes[std::size_t(quill::NrS)];
    return QStringLiteral("Номер QSO для передачі має бути числом не більше ніж з %1 цифр "
                          "(до %2): вкажіть його в полі QSO No!")
        .arg(digits)
        .arg(QString(digits, QLatin1Char('9')));
}

} // namespace

std::optional<QString> storedSerialReceived(const QString &typed) {
    return storedSerial(typed, quill::NrR);
}

std::optional<QString> storedSerialSent(const QString &typed) {
    return storedSerial(typed, quill::NrS);
}

QString entryRefusalCaption() {
    return QStringLiteral("Недостатні дані");
}

EntryVerdict checkEntry(const EntryRow &row) {
    // The locator counts as typed only when all of its boxes hold text.
    const bool locatorTyped = std::all_of(row.locator.begin(), row.locator.end(),
                                          [](const QString &b) { return !b.isEmpty(); });
    const bool call = !row.call.isEmpty();
    const bool serial = !row.serialReceived.isEmpty();

    // The refusals are raised only when the locator is complete and just one of call and serial is
    // missing. Any other gap returns the default-constructed verdict below.
    if (!call && serial && locatorTyped)
        return refuse("Потрібно вказати викличний!", EntryBox::Call);
    if (call && !serial && locatorTyped)
        return refuse("Потрібно вказати номер!", EntryBox::SerialReceived);
    if (!call || !serial)
        return {};

    // Each of the six boxes must hold one character valid for its position. The first bad box is
    // named, counted from Loc1.
    for (int i = 0; i < 6; ++i) {
        const QString &box = row.locator[i];
        if (box.size() != 1 || !quill::locator::isValidChar(i, box[0]))
            return refuse("Невірний локатор!", EntryBox(int(EntryBox::Loc1) + i));
    }
    // The received serial is checked only after the locator, so a bad locator is reported first.
    if (!storedSerialReceived(row.serialReceived))
        return refuse("Потрібно вказати номер!", EntryBox::SerialReceived);
    if (!storedSerialSent(row.serialSent))
        return {EntryVerdict::Kind::Refuse, serialSentRefusal(), EntryBox::SerialSent};
    return {EntryVerdict::Kind::Store, {}, EntryBox::Call};
}

quill::QsoRecord qsoFromEntry(const EntryRow &row, const QsoContext &c) {
    QString qra;
    for (const QString &box : row.locator)
        qra += box;
    quill::QsoRecord q;
    q.date = c.date;
    q.time = c.time;
    // An out-of-range band index leaves the band field at the record's default.
    if (c.bandIndex >= 0 && c.bandIndex < int(quill::kBands.size()))
        q.band = quill::qs(quill::kBands[c.bandIndex].value);
    q.mode = c.mode;
    q.call = row.call;
    q.rsts = c.report;
    // A sent serial that fails the check is stored as typed. A received serial that fails is
    // stored empty.
    q.nrS = storedSerialSent(row.serialSent).value_or(row.serialSent);
    q.rstr = c.report;
    q.nrR = storedSerialReceived(row.serialReceived).value_or(QString());
    q.qra = qra;
    q.qrb = QString::number(c.km);
    q.pts = QString::number(qsoPoints(c.km, c.bandIndex, c.dupe));
    q.notes = qsoNotes(c.dupe, c.newSquare, qra);
    return q;
}

// The dupe note takes precedence. A new square is noted by the locator's first four characters,
// and all other QSOs get no note.
QString qsoNotes(bool dupe, bool newSquare, const QString &qra) {
    if (dupe)
        return quill::qs(quill::kDupeNote);
    return newSquare ? qra.left(4) : QString();
}

// Records whose sent serial wholeNumber cannot read are skipped. With no readable serials, the
// result is 0.
qint64 maxSerial(const quill::QsoRecords &records) {
    qint64 best = 0;
    for (const auto &r : records)
        if (const auto n = wholeNumber(r.nrS))
            best = std::max(best, *n);
    return best;
}

} // namespace logging
