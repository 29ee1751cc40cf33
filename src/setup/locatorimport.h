#pragma once
// The locator-base import: contest reports (".res") and locator lists
// (".qth") read into the worked-locator table "WKDLOC", so that a call the
// operator types has its locator filled in at once.
//
// Two file layouts, lines in Windows-1251 ended by CR LF (a CR before the
// line end is never a character of the line):
// - Report: 4 header lines, then one station per line of at least 65
//   characters: the call field in characters 15-26 (the call left-justified,
//   blank-filled), the locator in characters 44-49. Shorter lines (blank and
//   closing lines) hold no station.
// - List (also "Data/import.res"): no header; one entry per line of at least
//   18 characters: the call field in characters 1-12, the locator in 13-18.
//
// Everything here but storeEntries() is pure text work.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace platform {
class Database;
}

namespace setup::import {

enum class Format { Report, List };

// Layout of both formats, character positions counted from 1.
inline constexpr int kReportHeaderLines = 4;
inline constexpr int kReportMinLength = 65;
inline constexpr int kReportCallPos = 15;
inline constexpr int kReportLocatorPos = 44;
inline constexpr int kListMinLength = 18;
inline constexpr int kCallFieldLength = 12;
inline constexpr int kLocatorLength = 6;

// One entry as the file holds it: the 12-character call field and the six
// locator characters, unchecked.
struct RawEntry {
    QString callField;
    QString locator;
    friend bool operator==(const RawEntry &, const RawEntry &) = default;
};

// A checked entry: the call and the locator in capitals.
struct Entry {
    QString call;
    QString locator;
    friend bool operator==(const Entry &, const Entry &) = default;
};

// The entries of a text in the given layout, in file order.
std::vector<RawEntry> entriesOf(const QStringList &lines, Format format);

// A checked entry, or nothing when the call field is not a call of 1-12
// letters A-Z, digits and "/" followed only by blanks (an empty field, a
// leading blank or a blank inside the call), or the locator is not a whole
// six-character locator once in capitals.
std::optional<Entry> validate(const RawEntry &raw);

// The layout of an opened file: the one under which more entries are valid;
// on a tie a ".res" file name makes it a report, anything else a list.
Format detectFormat(const QStringList &lines, const QString &fileName);

// A report turned into list lines: one 18-character line per entry (call
// field and locator as they stand), in ascending order under the locale's
// case-insensitive comparison, entries that compare equal to an earlier one
// dropped (the same call with two locators stays twice).
QStringList formatReport(const QStringList &reportLines);

struct ImportCounts {
    int stored = 0;  // new records in WKDLOC
    int known = 0;   // valid, but the call was in WKDLOC already (kept as it was)
    int invalid = 0; // skipped: not a valid call and locator
    friend bool operator==(const ImportCounts &, const ImportCounts &) = default;
};

// Stores the valid entries in WKDLOC in one transaction; a call WKDLOC
// already holds keeps its record, also when it comes twice in the entries.
// `progress` (optional) is called with the number of entries handled so far,
// every `progressStep` entries and once at the end. On a database error
// nothing is stored and platform::DataError is thrown.
// Runs on the thread that opened `db`.
ImportCounts storeEntries(platform::Database &db, const std::vector<RawEntry> &entries,
                          const std::function<void(int)> &progress = {}, int progressStep = 1000);

// The status-line texts of the open, format and import steps; the open step
// names the layout it found.
QString openedText(int entries, Format format);
QString formattedText(int entries);
QString nothingToFormatText();
QString importedText(const ImportCounts &counts);

} // namespace setup::import
