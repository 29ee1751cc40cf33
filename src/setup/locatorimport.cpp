/*
 * Reads locator-base text into entries and stores them. entriesOf cuts each line at the fixed
 * columns of a layout into a RawEntry, and validate checks and capitalizes one. detectFormat runs
 * the lines through both layouts and keeps the one that gives more valid entries. formatReport
 * turns a report into sorted, deduplicated list lines. storeEntries validates each entry and
 * inserts the calls WKDLOC does not yet hold, inside one transaction, while the text functions
 * build the status-line messages.
 */
#include "setup/locatorimport.h"

#include "entry/locator.h"
#include "platform/database.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace setup::import {

namespace {

// A line without the CRs before its end: a file split on LF alone, or a
// line pasted with its CR, must measure the same as the line itself.
QStringView content(const QString &line) {
    QStringView v(line);
    // Every trailing CR goes, so "AB\r\r" measures as "AB".
    while (v.endsWith(u'\r'))
        v.chop(1);
    return v;
}

// Lower-case letters pass here because validate capitalizes the call after this check.
bool isCallChar(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'/';
}

} // namespace

std::vector<RawEntry> entriesOf(const QStringList &lines, Format format) {
    const bool report = format == Format::Report;
    // A report's four header lines are skipped; a list starts at its first line.
    const int first = report ? kReportHeaderLines : 0;
    const int minLength = report ? kReportMinLength : kListMinLength;
    // Positions turn 1-based into 0-based: a report's call starts at index 14 and its locator at
    // 43, a list's call at 0 and its locator at 12 (kCallFieldLength + 1 - 1).
    const int callAt = (report ? kReportCallPos : 1) - 1;
    const int locatorAt = (report ? kReportLocatorPos : kCallFieldLength + 1) - 1;
    std::vector<RawEntry> out;
    for (qsizetype i = first; i < lines.size(); ++i) {
        const QStringView line = content(lines[i]);
        // The minimum lengths cover both fields whole: a list line of exactly 18 is 12 call
        // characters plus 6 locator characters, and 65 is well past a report's locator end at 49.
        if (line.size() < minLength)
            continue;
        out.push_back({line.mid(callAt, kCallFieldLength).toString(),
                       line.mid(locatorAt, kLocatorLength).toString()});
    }
    return out;
}

std::optional<Entry> validate(const RawEntry &raw) {
    // The call is left-justified in its field and only blanks follow it:
    // a blank before or inside it means the field is not a call.
    QStringView call(raw.callField);
    // Only trailing blanks are cut, so a leading or inner blank reaches isCallChar and rejects the
    // field.
    while (call.endsWith(u' '))
        call.chop(1);
    if (call.isEmpty() || call.size() > kCallFieldLength ||
        !std::all_of(call.begin(), call.end(), isCallChar))
        return std::nullopt;
    // Capitalizing first lets a lower-case locator pass the check.
    const QString locator = raw.locator.toUpper();
    if (!quill::locator::isValid(locator))
        return std::nullopt;
    // The call is capitalized too, so "ab1cd" and "AB1CD" are one key in WKDLOC.
    return Entry{call.toString().toUpper(), locator};
}

Format detectFormat(const QStringList &lines, const QString &fileName) {
    const auto valid = [&](Format f) {
        const auto entries = entriesOf(lines, f);
        return std::count_if(entries.begin(), entries.end(),
                             [](const RawEntry &e) { return validate(e).has_value(); });
    };
    const auto report = valid(Format::Report);
    const auto list = valid(Format::List);
    // For example, 120 valid entries as a report against 3 as a list gives Report; a tie, such as
    // 0 and 0, leaves the choice to the file name.
    if (report != list)
        return report > list ? Format::Report : Format::List;
    return fileName.endsWith(QStringLiteral(".res"), Qt::CaseInsensitive) ? Format::Report
                                                                          : Format::List;
}

QStringList formatReport(const QStringList &reportLines) {
    QStringList lines;
    // Each line is the 12-character call field followed by the 6 locator characters, which is the
    // 18-character list layout.
    for (const RawEntry &e : entriesOf(reportLines, Format::Report))
        lines.append(e.callField + e.locator);
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so that of entries comparing equal the first in the report stays.
    std::stable_sort(lines.begin(), lines.end(), [&](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
    // The sort puts equal lines side by side, and unique keeps the first of each run, which the
    // stable sort left in report order. Lines differing only in case count as equal.
    lines.erase(std::unique(lines.begin(), lines.end(),
                            [&](const QString &a, const QString &b) {
                                return collator.compare(a, b) == 0;
                            }),
                lines.end());
    return lines;
}

ImportCounts storeEntries(platform::Database &db, const std::vector<RawEntry> &entries,
                          const std::function<void(int)> &progress, int progressStep) {
    ImportCounts counts;
    db.transaction([&] {
        counts = {};
        QSet<QString> known;
        {
            // Every call WKDLOC already holds is loaded once, so the duplicate test runs in
            // memory. The block ends this statement before the insert is prepared.
            platform::Statement calls(db, "SELECT \"CALL\" FROM \"WKDLOC\"");
            while (calls.step())
                known.insert(calls.text(0));
        }
        platform::Statement insert(db,
                                   "INSERT INTO \"WKDLOC\" (\"CALL\", \"L1\", \"L2\", \"L3\", "
                                   "\"L4\", \"L5\", \"L6\") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        // A progressStep of zero or less counts as 1, so the modulo below never divides by zero.
        const int step = std::max(1, progressStep);
        for (size_t i = 0; i < entries.size(); ++i) {
            // With a step of 1000 and 2500 entries, progress gets 1000 and 2000 here, then 2500
            // after the transaction.
            if (progress && i > 0 && i % size_t(step) == 0)
                progress(int(i));
            const std::optional<Entry> e = validate(entries[i]);
            if (!e) {
                ++counts.invalid;
                continue;
            }
            // known also gains each call stored here, so a call that comes twice in the file is
            // stored once and its second entry is counted as known.
            if (known.contains(e->call)) {
                ++counts.known;
                continue;
            }
            insert.bind(1, e->call);
            // The locator is split into one character per column, L1 to L6.
            for (int k = 0; k < kLocatorLength; ++k)
                insert.bind(2 + k, e->locator.mid(k, 1));
            insert.step();
            insert.reset();
            known.insert(e->call);
            ++counts.stored;
        }
    });
    // This is reported after the transaction, and also when there are no entries, in which case it
    // is 0.
    if (progress)
        progress(int(entries.size()));
    return counts;
}

QString openedText(int entries, Format format) {
    return QStringLiteral(" Відкрито %1 записів (%2) ")
        .arg(entries)
        .arg(format == Format::Report ? QStringLiteral("звіт")
                                      : QStringLiteral("список локаторів"));
}

QString formattedText(int entries) {
    return QStringLiteral(" Форматовано %1 записів ").arg(entries);
}

QString nothingToFormatText() {
    return QStringLiteral(" Форматовано 0 записів: import.res не змінено ");
}

QString importedText(const ImportCounts &counts) {
    return QStringLiteral(" Імпортовано %1 записів, вже в базі %2, пропущено невірних %3 ")
        .arg(counts.stored)
        .arg(counts.known)
        .arg(counts.invalid);
}

} // namespace setup::import
