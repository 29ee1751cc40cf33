#pragma once
// The band's EDI file in the REG1TEST layout (IARU Region 1 VHF contest log):
// "[REG1TEST;1]", header lines "Key=value", "[Remarks]", "[QSORecords;N]",
// N record lines of ";"-separated fields, and an end line. After every post
// the file is written whole from its own header and the band's records, so it
// always holds exactly the log: a QSO edited or deleted in the log grid is
// edited or gone in the file too.

#include "common/qso.h"
#include "logging/scoring.h"

#include <QString>
#include <QStringList>

namespace logging {

// "[END;Quillborovance V1.13]"
QString ediEndLine();

// REG1TEST mode code of a MODE text: CW "2", SSB "1", FM "6", else empty.
QString ediModeCode(const QString &mode);

// One QSO record, 15 fields: yymmdd; hhmm; call; mode code; sent RST; sent
// serial; received RST; received serial; (exchange); locator; points; (new
// exchange); "N" for a new square; (new DXCC); "D" for a dupe. The flags and
// the points are the log's verdict on the record (scoreBand), never its
// NOTES. A DATE or TIME that is not "dd.mm.yy" / "hh:mm" is written with its
// separators dropped and named in `warnings`.
QString ediQsoRecord(const quill::QsoRecord &qso, const QsoVerdict &verdict,
                     QStringList *warnings = nullptr);

// Sets header key `key` to `value`: the first line of the header (the lines
// before "[Remarks]") whose name before "=" equals `key`, letter case ignored,
// becomes "key=value"; without such a line, "key=value" is inserted just
// before "[Remarks]" (which is added at the end of the list when missing).
// Lines after "[Remarks]" (remarks, records) are never taken for keys.
void setEdiHeaderKey(QStringList *lines, const QString &key, const QString &value);

// The whole file after a post. `existing` is the file as read (only its header,
// the lines before "[QSORecords" or the end line, is used); `bandRecords` are
// the band's QSOs in log order; `ownLocator`, the locator their points were
// scored from, is set as "PWWLo=" (an empty one only fills a header that
// lacks the key). "[REG1TEST;1]" is made the first line; the summary
// keys CQSOs, CQSOP, CWWLs, CToSc and CODXC are recomputed from the records;
// every other header line is kept as it is. `warnings` collects records whose
// figures or date/time could not be read.
QStringList ediFileLines(const QStringList &existing, const quill::QsoRecords &bandRecords,
                         const QString &ownLocator, QStringList *warnings = nullptr);
// The same from the band's score (scoreBand of its records) and its record
// lines (ediQsoRecord of each with its verdict, in log order) as the caller
// holds them: the writer keeps the lines between saves instead of rebuilding
// every one.
QStringList ediFileLines(const QStringList &existing, const BandScore &score,
                         const QStringList &recordLines, const QString &ownLocator);

} // namespace logging
