#pragma once
// The per-contest text file set beside the database: "Log/sum.log", and per
// band a text log, a worked-square summary and a REG1TEST (EDI) file. The
// templates are pure line lists; the makers write them through
// platform::writeLines (Windows-1251, CR LF, safe replace).

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace setup {

class PreparedFiles;

struct OwnStation {
    QString callText; // the own call as the own-call box shows it; goes into file contents
    QString callName; // the file-name form of the call ("/" turned into "_"); names files
    QString locator;  // the six own-locator boxes joined
};

enum class FileSetMode {
    CreateIfMissing, // start-up and own-locator commit: folders and missing files only
    WriteAnew,       // new contest: missing folders made, every file rewritten as one set
};

// The file-name form of an own call: A-Z and 0-9 kept, "/" turned into "_".
// Refuses (false, *name untouched) an empty call or any other character, so that
// a call can never walk out of its folder or name a hidden or odd file.
bool callNameFromCall(const QString &call, QString *name);
// True for a non-empty name made only of A-Z, 0-9 and "_".
bool isValidCallName(const QString &name);

// The footer that closes sum.log, every band log and every summary; the save
// path moves it below each new QSO line.
QStringList logFooter();
// The 87-character column header of sum.log and of the band logs.
QString logColumnHeader();
// The label, the own call, four blanks and the own locator (line 2 of the logs).
QString ownStationLine(const QString &label, const OwnStation &station);

// The eight lines of a new "Log/sum.log". A new contest writes lines 3 and 5
// empty; the first run writes one blank in each.
QStringList sumLogTemplate(const OwnStation &station,
                           FileSetMode mode = FileSetMode::CreateIfMissing);
// The ten lines of a new band log ("Log/144/144.log").
QStringList bandLogTemplate(int bandIndex, const OwnStation &station);
// The ten lines of the placeholder worked-square summary, rewritten at the band's first post.
QStringList locatorSummaryTemplate(int bandIndex, const OwnStation &station);
// The 40 lines of a new EDI file, "[REG1TEST;1]" first. `pointsText` goes into
// "CToSc="; `localToday` dates "TName="/"TDate=" on the dated bands.
QStringList ediHeaderTemplate(int bandIndex, const OwnStation &station, const QString &pointsText,
                              QDate localToday);

// A band's EDI file as the file set writes it while the band has no QSO:
// `lines` (the file written from the log) with the summary keys (CQSOs,
// CQSOP, CWWLs, CToSc, CODXC) and the records line of the template, every
// other header line as it stands.
QStringList ediWithoutQsos(int bandIndex, QStringList lines);

struct BandPaths {
    QString folder;  // StartDir/Log/<folder>
    QString bandLog; // StartDir/Log/<folder>/<folder>.log
    QString summary; // StartDir/Log/<folder>/<callName><suffix>.qra
    QString edi;     // StartDir/Log/<folder>/<callName>.<suffix>
};
// Absolute paths of a band's files. `callName` must be a valid call name for
// `summary` and `edi` to name the own files (see callNameFromCall).
BandPaths bandPaths(const QString &startDir, int bandIndex, const QString &callName);
QString logFolderPath(const QString &startDir);  // StartDir/Log
QString dataFolderPath(const QString &startDir); // StartDir/Data
QString sumLogPath(const QString &startDir);     // StartDir/Log/sum.log

// The file set maker. Each pass returns false with a message naming the file at
// its first failure, true otherwise. CreateIfMissing creates the folders and
// writes only files that do not exist (the files before a failure stay made).
// WriteAnew creates the missing folders and rewrites every file of the pass as
// one (PreparedFiles): a failure changes no file of the pass. A new contest
// uses prepareFileSetAnew below, which does the same for the whole set.
// makeBandFiles and makeEdiFiles refuse a station whose callName is not valid
// before they write anything: an empty or odd own call never names a file.
// `logged` names the bands that hold QSOs (logcore::loggedBands): no pass
// that makes missing files makes one of theirs (nor sum.log, when there is
// any), since a template would hold none of their QSOs while the log has
// them; such a file is written whole from the log
// (logcore::QsoWriter::oweMissingFiles). Every caller says which bands
// those are; WriteAnew (a new contest, its log empty) ignores it.

// "Log/sum.log"; "Data" and "Log" are created when missing.
bool makeSumLog(const QString &startDir, const OwnStation &station, FileSetMode mode,
                QString *error, const QList<int> &logged);
// Band folders when missing, band logs and summaries, band by band.
bool makeBandFiles(const QString &startDir, const OwnStation &station, FileSetMode mode,
                   QString *error, const QList<int> &logged);
// The seven EDI files. `bandPoints[i]` is band i's own points for "CToSc=";
// a missing or empty entry writes "0".
bool makeEdiFiles(const QString &startDir, const OwnStation &station, const QStringList &bandPoints,
                  QDate localToday, FileSetMode mode, QString *error, const QList<int> &logged);

// The first-run placeholder call that the own-locator commit patches out.
inline constexpr char kPlaceholderCall[] = "URCALL";

// Line 2 of a text log made under the placeholder call: when it holds "URCALL"
// right behind `label`, replace it by the station line with that label and
// return true; otherwise (a real call, fewer than two lines) change nothing.
bool replacePlaceholderLine(QStringList *lines, const QString &label, const OwnStation &station);

// The own-locator commit's patch: line 2 of sum.log and of each existing band
// log rewritten where it still holds "URCALL", and (unless the own call is
// itself "URCALL") the summaries and EDI files named after "URCALL" deleted
// where they hold nothing beyond their skeleton. One that holds more (QSOs
// logged before the own call was set) is kept and named in `notices`.
bool replacePlaceholder(const QString &startDir, const OwnStation &station, QString *error,
                        QStringList *notices = nullptr);

// True when an EDI file's lines hold no QSO record: a "[QSORecords" line with
// nothing but empty lines and the end line after it. A file without that line
// is not taken for a skeleton.
bool isSkeletonEdi(const QStringList &lines);
// True when a worked-square summary holds no square row: nothing but empty
// lines and the footer after its column header (line 4).
bool isSkeletonSummary(const QStringList &lines);

// The own-locator commit's file set (create-if-missing with the placeholder
// replaced), in one pass: folders and missing files of the station made,
// line 2 of the text logs patched where it holds "URCALL". A placeholder
// summary or EDI file holding only its skeleton is deleted; one holding more
// is renamed to the station's name when that name is free (the EDI file with
// its "PCall=" and "PWWLo=" set to the station, the summary with the call in
// line 2), and otherwise kept and named in `notices`. So no band's QSOs are
// ever left in no EDI file. The bands in `logged` get no file made, as in
// the passes above: a missing one is the log's to write whole. False with a
// message naming the file at the first failure; the steps before it stay
// done.
bool commitStationFiles(const QString &startDir, const OwnStation &station,
                        const QStringList &bandPoints, QDate localToday, const QList<int> &logged,
                        QStringList *notices, QString *error);

// The write-anew form, first phase (a new contest: "make sure the whole new
// set can be written, then empty the log, then put the files in place").
// Creates every missing folder ("Data", "Log", the band folders), then writes
// every new file to a temporary name in `files`: band logs and summaries band
// by band, "sum.log" (lines 3 and 5 empty), the seven EDI files. No file is
// put in place: the caller runs files->commit() (or files->abort(); the
// destructor aborts too). False with a message naming the first file that
// cannot be written; no file in place has changed then.
bool prepareFileSetAnew(const QString &startDir, const OwnStation &station,
                        const QStringList &bandPoints, QDate localToday, PreparedFiles *files,
                        QString *error);
// Both phases at once: the whole set written anew, or (on failure, named in
// `error`) no file changed.
bool writeFileSetAnew(const QString &startDir, const OwnStation &station,
                      const QStringList &bandPoints, QDate localToday, QString *error);

} // namespace setup
