#pragma once
// The contest header: the 26 values of the station data window, kept under
// the "Contest" settings key, of which 23 fill the header of every band's
// REG1TEST (EDI) file. Pure data and line work; the files are written by
// rewriteEdiHeaders as one set.

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>

namespace setup {

class PreparedFiles;

struct HeaderField {
    const char *name;  // settings value name, and the box label ("TDateB"/"TDateE": "TDate")
    const char *label; // the label beside the box ("" for the second date box)
    bool upper;        // typed letters become capitals
    bool oneField;     // the value is one EDI field: ";" is refused in it
};

inline constexpr int kHeaderFieldCount = 26;

// The boxes Edit1..Edit26 of the station data window, in that order.
// REG1TEST joins several values with ";" only in MOpe1/MOpe2 (operator
// calls) and SAntH (height above ground;above sea level): there ";" is kept.
inline constexpr std::array<HeaderField, kHeaderFieldCount> kHeaderFields{{
    {"TName", "TName", false, true}, {"TDateB", "TDate", false, true},
    {"TDateE", "", false, true},     {"PCall", "PCall", true, true},
    {"PWWLo", "PWWLo", true, true},  {"PExch", "PExch", false, true},
    {"PAdr1", "PAdr1", false, true}, {"PAdr2", "PAdr2", false, true},
    {"PSect", "PSect", false, true}, {"PClub", "PClub", false, true},
    {"RName", "RName", false, true}, {"RCall", "RCall", true, true},
    {"RAdr1", "RAdr1", false, true}, {"RAdr2", "RAdr2", false, true},
    {"RPoCo", "RPoCo", false, true}, {"RCity", "RCity", false, true},
    {"RCoun", "RCoun", false, true}, {"RPhon", "RPhon", false, true},
    {"RHBBS", "RHBBS", true, true},  {"MOpe1", "MOpe1", true, false},
    {"MOpe2", "MOpe2", true, false}, {"STXEq", "STXEq", false, true},
    {"SPowe", "SPowe", false, true}, {"SRXEq", "SRXEq", false, true},
    {"SAnte", "SAnte", false, true}, {"SAntH", "SAntH", false, false},
}};

// Indexes into kHeaderFields of the values other code names.
enum HeaderIndex : int {
    kTName = 0,
    kTDateB = 1,
    kTDateE = 2,
    kPCall = 3,
    kPWWLo = 4,
    kRCall = 11,
    kMOpe1 = 19,
    kMOpe2 = 20,
};

using HeaderValues = std::array<QString, kHeaderFieldCount>;

// The built-in values of a new "Contest" key: the contest name, today and
// tomorrow as yyyymmdd, the own call (also as responsible operator) and
// locator, and the sample equipment; the station's own data empty.
HeaderValues defaultHeader(const QString &ownCall, const QString &ownLocator, QDate localToday);

// True when every character of `value` has a Windows-1251 form, the code
// page of the EDI files (any other would be written as "?").
bool fitsTheFiles(const QString &value);
// A character the value cannot hold: ";" in a one-field value, a line break
// in any (it would split the EDI line), a character Windows-1251 lacks.
bool headerValueAllowed(int index, const QString &value);
// The first value that is not allowed, or -1.
int firstBadHeaderValue(const HeaderValues &values);

struct HeaderLine {
    QString key;
    QString value;
};
// The 23 header lines "Зберегти" writes, in order: TName, TDate (first day
// ";" last day), PExch .. RHBBS, MOpe1 and MOpe2 (each followed by ";"),
// STXEq .. SAntH. PCall and PWWLo are not among them: they stay as the own
// station commit wrote them.
QList<HeaderLine> ediHeaderLines(const HeaderValues &values);

// An EDI file's lines with the 23 header keys set: each key's line (found by
// name, letter case ignored, in the header before "[Remarks]") replaced whole;
// a missing key inserted just before "[Remarks]". A file without "[Remarks]"
// gets it before its "[QSORecords" line (or end line, or at the end). Every
// other line (PCall, PWWLo, PBand, the summary lines, the records and their
// count) stays as it is.
QStringList withEdiHeader(QStringList lines, const HeaderValues &values);

// The header written into the seven EDI files of `callName` as one set: each
// file read, rewritten and prepared, and only then all put in place. False
// with a message naming the file that cannot be read or written; no file has
// changed then.
bool rewriteEdiHeaders(const QString &startDir, const QString &callName, const HeaderValues &values,
                       QString *error);

} // namespace setup
