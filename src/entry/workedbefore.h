#pragma once
// What the summary log "Log/sum.log" tells about the station being entered:
// per band, the time of the last QSO with the call and whether the square
// (the first four locator characters) was worked there. The band summary
// window shows it.
//
// The log lines are fixed-width (the QSO line of the text logs); counted
// from 1, characters 12-16 hold the time, 21-23 the last three characters of
// the band value (right-aligned in 19-23), 32-42 the call padded to eleven,
// 67-70 the square. A column reaching past the end of a short line is cut
// there. The last three lines of the file are its footer and never a QSO.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace quill::workedbefore {

inline constexpr int kBandRows = 7; // grid rows 1..7, in band-table order

// The last three characters of a band value right-aligned in five: " 50",
// "144", "296" for 1296, "000" for 10000.
QString bandTail(std::string_view bandValue);
// Index into quill::kBands of the band whose tail is `tail`, or -1.
int bandOfTail(QStringView tail);

// The columns of one examined line.
struct LogEntry {
    QString time;   // characters 12-16
    int band = -1;  // band of characters 21-23, -1 when none
    QString call;   // characters 32-42 up to the first blank
    QString square; // characters 67-70
};

// Every line but the last three, cut into its columns.
std::vector<LogEntry> parseSumLog(const QStringList &lines);

// Cells of the band summary grid to write; nothing where no line matched.
struct Cells {
    std::array<std::optional<QString>, kBandRows> time;   // column 1: a blank and hh:mm
    std::array<std::optional<QString>, kBandRows> square; // column 2: the square
};

// The bands where `square` was worked (a change of the fourth locator box).
Cells squareBands(const std::vector<LogEntry> &log, QStringView square);
// Leaving the call box: per band the time of the last QSO with `call` (the
// last line in file order wins) and the bands of `square`. A call compares
// whole and exactly, so one longer than the column never matches.
Cells callAndSquare(const std::vector<LogEntry> &log, QStringView call, QStringView square);

// "Log/sum.log" cut into columns, read again only when the file changed:
// the save path rewrites it whole, so size and times tell a new version.
class SumLog {
public:
    // The entries of the file at `path`; false with `error` set when it
    // cannot be read (then no entries).
    bool load(const QString &path, QString *error);
    const std::vector<LogEntry> &entries() const { return entries_; }

private:
    QString stamp_;
    std::vector<LogEntry> entries_;
};

} // namespace quill::workedbefore
