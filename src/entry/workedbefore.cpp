/*
 * Cuts the summary log's fixed-width lines into time, band, call and square, and fills the band
 * summary grid from them. parseSumLog maps each line's band column through bandOfTail, whose
 * lookup is built once from bandTail of every band value. scan walks the entries in file order, so
 * a later match on the same band overwrites an earlier one. SumLog::load keeps the parsed entries
 * with a stamp of the file's size and times, and skips the reread while the stamp is unchanged.
 */
#include "entry/workedbefore.h"

#include "common/bands.h"
#include "common/qtext.h"
#include "platform/textfile.h"

#include <QDateTime>
#include <QFileInfo>

namespace quill::workedbefore {

// The tails table and both Cells arrays are indexed by band, so the band table must have exactly
// kBandRows entries.
static_assert(kBandRows == int(kBands.size()), "one grid row per band");

namespace {

// Zero-based column starts and widths of the QSO line.
constexpr qsizetype kTimeAt = 11, kTimeLen = 5;
constexpr qsizetype kTailAt = 20, kTailLen = 3;
constexpr qsizetype kCallAt = 31, kCallLen = 11;
constexpr qsizetype kSquareAt = 66, kSquareLen = 4;
constexpr qsizetype kFooterLines = 3;

// With call null only squares are compared. Entries whose band column matched no band (-1) are
// skipped.
Cells scan(const std::vector<LogEntry> &log, const QStringView *call, QStringView square) {
    Cells cells;
    for (const LogEntry &e : log) {
        if (e.band < 0)
            continue;
        // The leading blank is part of the cell, as grid column 1 shows " hh:mm".
        if (call && e.call == *call)
            cells.time[std::size_t(e.band)] = QLatin1Char(' ') + e.time;
        if (e.square == square)
            cells.square[std::size_t(e.band)] = e.square;
    }
    return cells;
}

} // namespace

QString bandTail(std::string_view bandValue) {
    // Example: "1296" is padded to " 1296" and cut to "296"; "50" becomes "   50" and then " 50".
    // A value longer than five is not cut by the padding, so "10000" gives "000".
    return qs(bandValue).rightJustified(5, QLatin1Char(' ')).right(3);
}

int bandOfTail(QStringView tail) {
    // Built on the first call only; later calls reuse the same tails.
    static const std::array<QString, kBandRows> tails = [] {
        std::array<QString, kBandRows> t;
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = bandTail(kBands[i].value);
        return t;
    }();
    // The first equal tail wins, so the lower band index is returned.
    for (std::size_t i = 0; i < tails.size(); ++i)
        if (tails[i] == tail)
            return int(i);
    return -1;
}

std::vector<LogEntry> parseSumLog(const QStringList &lines) {
    std::vector<LogEntry> log;
    // The last three lines are the footer; a file of three lines or fewer gives no entries.
    const qsizetype examined = lines.size() - kFooterLines;
    if (examined <= 0)
        return log;
    log.reserve(std::size_t(examined));
    for (qsizetype i = 0; i < examined; ++i) {
        const QString &line = lines.at(i);
        LogEntry e;
        e.time = line.mid(kTimeAt, kTimeLen);
        e.band = bandOfTail(line.mid(kTailAt, kTailLen));
        const QString call = line.mid(kCallAt, kCallLen);
        // The call column is padded with blanks, so the call ends at the first blank; a call
        // filling all eleven characters is kept whole.
        const qsizetype blank = call.indexOf(QLatin1Char(' '));
        e.call = blank < 0 ? call : call.left(blank);
        e.square = line.mid(kSquareAt, kSquareLen);
        log.push_back(std::move(e));
    }
    return log;
}

Cells squareBands(const std::vector<LogEntry> &log, QStringView square) {
    return scan(log, nullptr, square);
}

Cells callAndSquare(const std::vector<LogEntry> &log, QStringView call, QStringView square) {
    return scan(log, &call, square);
}

bool SumLog::load(const QString &path, QString *error) {
    const QFileInfo fi(path);
    // Size, modification time and metadata-change time, all in milliseconds. A missing file gets
    // an empty stamp, which is never taken as unchanged.
    const QString stamp =
        fi.exists() ? QStringLiteral("%1/%2/%3")
                          .arg(fi.size())
                          .arg(fi.lastModified().toMSecsSinceEpoch())
                          .arg(fi.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch())
                    : QString();
    if (!stamp.isEmpty() && stamp == stamp_)
        return true;
    // Cleared before reading, so a failed read leaves no entries and no stamp, and the next call
    // reads the file again.
    stamp_.clear();
    entries_.clear();
    QStringList lines;
    if (!platform::readLines(path, &lines, error))
        return false;
    entries_ = parseSumLog(lines);
    // The stamp is stored only after a successful read and parse.
    stamp_ = stamp;
    return true;
}

} // namespace quill::workedbefore
