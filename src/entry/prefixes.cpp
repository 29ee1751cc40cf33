/*
 * Prefix rules for the entry row. rowMatches accepts a table row when one of its region letters or
 * blank-separated keys matches the call, and both tests go through occursIn. predict returns the
 * predicted text of the first matching row of kPredictionTable. serialFocus returns the focus of
 * the first kFocusTable row that matches the call and whose boxesHold characters stand in the
 * station boxes.
 */
#include "entry/prefixes.h"

namespace quill::prefixes {

namespace {

// These overloads let occursIn compare char and QChar haystacks the same way.
QChar qc(char c) {
    return QLatin1Char(c);
}
QChar qc(QChar c) {
    return c;
}

// Whether `needle` occurs inside `hay` as one unbroken run.
template <typename Hay> bool occursIn(const Hay &hay, qsizetype haySize, QStringView needle) {
    if (needle.isEmpty())
        return false;
    // A needle longer than the haystack gets no start position and so never matches.
    for (qsizetype start = 0; start + needle.size() <= haySize; ++start) {
        qsizetype i = 0;
        while (i < needle.size() && needle[i] == qc(hay[start + i]))
            ++i;
        if (i == needle.size())
            return true;
    }
    return false;
}

template <typename Row> bool rowMatches(const Row &row, QStringView call) {
    for (const char letter : row.regionLetters)
        if (regionLetterMatches(letter, call))
            return true;
    std::string_view keys = row.keys;
    while (!keys.empty()) {
        const auto blank = keys.find(' ');
        if (keyMatches(keys.substr(0, blank), call))
            return true;
        if (blank == std::string_view::npos)
            break;
        keys.remove_prefix(blank + 1);
    }
    return false;
}

// Checks as many leading boxes as `chars` has characters. Each of those boxes must hold exactly
// its character.
bool boxesHold(std::string_view chars, const locator::Boxes &station) {
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (station[i].size() != 1 || station[i].front() != qc(chars[i]))
            return false;
    return true;
}

} // namespace

bool isUkrainian(QStringView call) {
    if (call.size() < 2)
        return false;
    for (const auto p : kUkrainePrefixes)
        if (call[0] == qc(p[0]) && call[1] == qc(p[1]))
            return true;
    return false;
}

bool keyMatches(std::string_view key, QStringView call) {
    // The call's first key-length characters must occur in the key. For key "UT", the call "UT5A"
    // matches, and so does the short call "U".
    return occursIn(key, qsizetype(key.size()), call.left(qsizetype(key.size())));
}

bool regionLetterMatches(char letter, QStringView call) {
    // For a call isUkrainian accepts, with three or more characters, the key is call[0], call[1],
    // call[2] and then the letter. The call's first four characters must therefore equal those
    // four, meaning its fourth character is the letter.
    QChar regionKey[4];
    qsizetype n = 0;
    if (isUkrainian(call)) {
        regionKey[n++] = call[0];
        regionKey[n++] = call[1];
    }
    if (call.size() >= 3)
        regionKey[n++] = call[2];
    regionKey[n++] = qc(letter);
    return occursIn(regionKey, n, call.left(4));
}

int predictionRow(QStringView call) {
    for (std::size_t r = 0; r < kPredictionTable.size(); ++r)
        if (rowMatches(kPredictionTable[r], call))
            return int(r);
    return -1;
}

std::optional<std::string_view> predict(QStringView call) {
    // A call shorter than two characters predicts nothing.
    if (call.size() < 2)
        return std::nullopt;
    const int row = predictionRow(call);
    if (row < 0)
        return std::nullopt;
    return kPredictionTable[std::size_t(row)].predicted;
}

std::optional<LocatorBox> serialFocus(bool wwlDown, QStringView serial, QStringView call,
                                      const locator::Boxes &station) {
    // Only a serial of exactly three characters moves the focus.
    if (serial.size() != 3)
        return std::nullopt;
    // With WW&L up, the only move is to an empty Edit6.
    if (!wwlDown)
        return incompleteRowFocus(wwlDown, serial, station[0]);
    // Once either subsquare box holds text, the focus stays where it is.
    if (!station[4].isEmpty() || !station[5].isEmpty())
        return std::nullopt;
    for (const auto &row : kFocusTable)
        if (rowMatches(row, call) && boxesHold(row.boxesHold, station))
            return row.focus;
    // When no row matches, the focus returns to the start of the locator.
    return LocatorBox::Edit6;
}

std::optional<LocatorBox> incompleteRowFocus(bool wwlDown, QStringView serial, QStringView edit6) {
    if (!wwlDown && serial.size() == 3 && edit6.isEmpty())
        return LocatorBox::Edit6;
    return std::nullopt;
}

} // namespace quill::prefixes
