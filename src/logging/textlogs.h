#pragma once
// The fixed-width text logs: "Log/sum.log" (all bands) and one log per band.
// Both end in the same three footer lines; the save path adds each QSO line
// above them. Pure functions over line lists: the caller reads and writes.

#include "common/qso.h"
#include "logging/scoring.h"

#include <QString>
#include <QStringList>

namespace logging {

// " *", " --------------------", " Quillborovance V1.13".
QStringList logFooter();
// The footer's last line, by which the band log's summary block is found.
QString logBanner();
// The 87-character column header of both logs.
QString logColumnHeader();

// The QSO line: " %8s  %5s  %5s  %-4s  %-11s  %-3s  %04.3d  %-3s  %04.3d  %6s
// %5s  %6s  %3s" over DATE, TIME, BAND, MODE, CALL, RSTS, NR_S, RSTR, NR_R,
// QRA, QRB, PTS and the note ("DUP" for a dupe, else NOTES, i.e. the new
// square or nothing). Widths are minimums; a longer value is written whole.
// The serials get at least three digits; a serial that is not a whole number
// (empty, or letters typed in the log grid) is written as its text, right-aligned in four.
QString logLine(const quill::QsoRecord &qso);

// sum.log after a save: the first " *", then the first dashes line, then the
// first banner line removed (letter case ignored), the QSO line and the
// footer appended.
QStringList sumLogWithQso(const QStringList &lines, const QString &qsoLine);

// " Valid QSOs - a   WWLs - b   QSO Points - c   MaxQRB - dkm: e f".
QString bandSummaryLine(const BandScore &score);

// A band log after a save. When the banner (letter case ignored) closes the
// file and is preceded by the rule, the star, the old summary line (or an
// empty line in a new log) and an empty line, those five lines (and any empty
// lines after the banner) are replaced by the QSO line, an empty line, the
// summary line and the footer. When the banner stands anywhere else, only the
// QSO line is inserted above the footer and nothing is removed. Without a
// banner the QSO line, an empty line, the summary line and a footer are appended.
QStringList bandLogWithQso(const QStringList &lines, const QString &qsoLine,
                           const QString &summaryLine);

// The QSO line of a record with the points and the note the log's verdict
// gives it (scoreBand): what a save of the record would write now, whatever
// PTS and NOTES a later change of its band left stored.
QString logLine(const quill::QsoRecord &qso, const QsoVerdict &verdict);

// The header a text log keeps through its saves: its lines up to the column
// header and the spacer line after it (five lines in a file the file set
// made). Empty when the file has no column header.
QStringList textLogHeader(const QStringList &lines);

// Line 2 of a text log header, the own-station line (`label`, the own call,
// four blanks, the own locator), written with the committed `call` and
// `locator`. A header whose line 2 does not begin with `label`, or an empty
// `call` or `locator`, comes back unchanged.
QStringList withOwnStation(QStringList header, const QString &label, const QString &call,
                           const QString &locator);

// sum.log written whole from the log: the header, the QSO lines in log
// order, the footer. The file a run of saves of the same QSOs leaves.
QStringList sumLogLines(const QStringList &header, const QStringList &qsoLines);
// A band log written whole: the header, the band's QSO lines in log order,
// an empty line, `summaryLine` and the footer; without a QSO the two empty
// lines of a new log stand in place of the last two. The file a run of
// saves of the same QSOs leaves.
QStringList bandLogLines(const QStringList &header, const QStringList &qsoLines,
                         const QString &summaryLine);

// A band log with its summary line set to `summaryLine` and nothing else
// changed: the line two above the footer's star, when the file closes with
// the layout bandLogWithQso leaves (an empty line, the summary or an empty
// line, the footer). A file in any other shape comes back unchanged.
QStringList bandLogWithSummary(const QStringList &lines, const QString &summaryLine);

} // namespace logging
