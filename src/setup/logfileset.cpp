#include "setup/logfileset.h"

#include "common/bands.h"
#include "common/qtext.h"
#include "logging/edi.h"
#include "logging/textlogs.h"
#include "platform/textfile.h"
#include "setup/preparedfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace setup {

namespace {

using quill::kBands;
using quill::qs;

// The fourth line of every locator summary.
QString summaryColumnHeader() {
    return QStringLiteral(" LOCS  QSOS  LASTCALL       DATE      TIME   QRA       QRB");
}

// Every function taking a band index checks it here and returns an empty list or struct when it is
// out of range.
bool validBand(int bandIndex) {
    return bandIndex >= 0 && bandIndex < int(kBands.size());
}

bool writeFile(const QString &path, const QStringList &lines, QString *error) {
    QString why;
    if (platform::writeLines(path, lines, &why))
        return true;
    if (error) {
        // The reason from writeLines is used as it stands when it already names the file, in
        // native or '/' form, so the path is not given twice.
        const QString native = QDir::toNativeSeparators(path);
        *error = why.contains(native) || why.contains(path)
                     ? why
                     : QStringLiteral("Не вдалося записати файл %1: %2").arg(native, why);
    }
    return false;
}

// Inverted: true means the call name was refused and the caller must stop, with `error` set.
bool refuseCallName(const OwnStation &station, QString *error) {
    if (isValidCallName(station.callName))
        return false;
    if (error)
        *error = QStringLiteral("Позивний \"%1\" не може бути ім'ям файлу").arg(station.callName);
    return true;
}

// WriteAnew always writes; any other mode writes only a file that does not exist yet.
bool shouldWrite(const QString &path, FileSetMode mode) {
    return mode == FileSetMode::WriteAnew || !QFileInfo::exists(path);
}

// A missing or empty entry gives "0": with bandPoints holding two entries, band 3 gets "0".
QString pointsOf(const QStringList &bandPoints, int i) {
    return i < bandPoints.size() && !bandPoints[i].isEmpty() ? bandPoints[i] : QStringLiteral("0");
}

// Every folder of the set; one that cannot be made shows up as the failure
// of the first file inside it.
void makeFolders(const QString &startDir) {
    QDir().mkpath(dataFolderPath(startDir));
    QDir().mkpath(logFolderPath(startDir));
    for (int i = 0; i < int(kBands.size()); ++i)
        QDir().mkpath(bandPaths(startDir, i, QString()).folder);
}

// The files of a write-anew pass, each a path with its lines.
struct NewFile {
    QString path;
    QStringList lines;
};

// On the first failed add, abort drops the files already added, so nothing of the set is left
// prepared.
bool prepareAll(const QList<NewFile> &set, PreparedFiles *files, QString *error) {
    for (const NewFile &f : set)
        if (!files->add(f.path, f.lines, error)) {
            files->abort();
            return false;
        }
    return true;
}

// Nothing is committed unless every file of the set was prepared.
bool writeAllAnew(const QList<NewFile> &set, QString *error) {
    PreparedFiles files;
    return prepareAll(set, &files, error) && files.commit(error);
}

// Two files per band, the band log and then the summary, in band order.
QList<NewFile> bandFilesAnew(const QString &startDir, const OwnStation &station) {
    QList<NewFile> set;
    for (int i = 0; i < int(kBands.size()); ++i) {
        const BandPaths paths = bandPaths(startDir, i, station.callName);
        set.append({paths.bandLog, bandLogTemplate(i, station)});
        set.append({paths.summary, locatorSummaryTemplate(i, station)});
    }
    return set;
}

QList<NewFile> ediFilesAnew(const QString &startDir, const OwnStation &station,
                            const QStringList &bandPoints, QDate localToday) {
    QList<NewFile> set;
    for (int i = 0; i < int(kBands.size()); ++i)
        set.append({bandPaths(startDir, i, station.callName).edi,
                    ediHeaderTemplate(i, station, pointsOf(bandPoints, i), localToday)});
    return set;
}

} // namespace

// Only A-Z, 0-9 and '_': a lower-case letter or a '/' refuses the name, and so does an empty one.
bool isValidCallName(const QString &name) {
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'))
            return false;
    }
    return true;
}

// Maps a call to a file name: "AB1CD/P" becomes "AB1CD_P". Any other character, such as a
// lower-case letter or a blank, returns false and leaves `*name` as it was. A null `name` only
// tests the call.
bool callNameFromCall(const QString &call, QString *name) {
    if (call.isEmpty())
        return false;
    QString out;
    out.reserve(call.size());
    for (const QChar c : call) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            out += c;
        else if (u == u'/')
            out += QLatin1Char('_');
        else
            return false;
    }
    if (name)
        *name = out;
    return true;
}

QStringList logFooter() {
    return logging::logFooter();
}

QString logColumnHeader() {
    return logging::logColumnHeader();
}

// The label, the call text, four blanks and the locator, for example " " + call + "    " + locator
// on the sum log.
QString ownStationLine(const QString &label, const OwnStation &station) {
    return label + station.callText + QStringLiteral("    ") + station.locator;
}

QStringList sumLogTemplate(const OwnStation &station, FileSetMode mode) {
    // The first run pads the two spacer lines with one blank; a new contest
    // writes them empty. Nothing reads them back, both forms stay as they were.
    const QString spacer = mode == FileSetMode::WriteAnew ? QString() : QStringLiteral(" ");
    // Order: empty line, station line, spacer, column header, spacer, then the footer.
    QStringList lines{QString(), ownStationLine(QStringLiteral(" "), station), spacer,
                      logColumnHeader(), spacer};
    lines += logFooter();
    return lines;
}

QStringList bandLogTemplate(int bandIndex, const OwnStation &station) {
    if (!validBand(bandIndex))
        return {};
    // Lines 5-7: the save path removes from four lines above the footer's last
    // line, so one empty line stays between the column header and the first QSO.
    QStringList lines{QString(), ownStationLine(qs(kBands[bandIndex].logLabel), station),
                      QString(), logColumnHeader(),
                      QString(), QString(),
                      QString()};
    lines += logFooter();
    return lines;
}

QStringList locatorSummaryTemplate(int bandIndex, const OwnStation &station) {
    if (!validBand(bandIndex))
        return {};
    // The same shape as the band log, with the summary's column header in place of the log's.
    QStringList lines{QString(), ownStationLine(qs(kBands[bandIndex].logLabel), station),
                      QString(), summaryColumnHeader(),
                      QString(), QString(),
                      QString()};
    lines += logFooter();
    return lines;
}

QStringList ediHeaderTemplate(int bandIndex, const OwnStation &station, const QString &pointsText,
                              QDate localToday) {
    if (!validBand(bandIndex))
        return {};
    const auto &band = kBands[bandIndex];
    QString tName = QStringLiteral("TName=");
    QString tDate = QStringLiteral("TDate=");
    // Only dated bands fill TName and TDate; the others keep both keys empty after '='.
    if (band.ediDated) {
        // REG1TEST TDate: first and last day of the contest as yyyymmdd.
        tName +=
            QStringLiteral("UKRPD") + QString::number(localToday.year()).rightJustified(4, '0');
        // Today and tomorrow, each as yyyyMMdd, joined by ';'.
        tDate += localToday.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char(';') +
                 localToday.addDays(1).toString(QStringLiteral("yyyyMMdd"));
    }
    return {
        QStringLiteral("[REG1TEST;1]"),
        tName,
        tDate,
        QStringLiteral("PCall=") + station.callText,
        QStringLiteral("PWWLo=") + station.locator,
        QStringLiteral("PExch="),
        QStringLiteral("PAdr1="),
        QStringLiteral("PAdr2="),
        QStringLiteral("PSect=;;"),
        QStringLiteral("PBand=") + qs(band.ediBand),
        QStringLiteral("PClub="),
        QStringLiteral("RName=;;;"),
        QStringLiteral("RCall="),
        QStringLiteral("RAdr1="),
        QStringLiteral("RAdr2="),
        QStringLiteral("RPoCo="),
        QStringLiteral("RCity="),
        QStringLiteral("RCoun="),
        QStringLiteral("RPhon="),
        QStringLiteral("RHBBS="),
        QStringLiteral("MOpe1=;;;;"),
        QStringLiteral("MOpe2=;;;;"),
        QStringLiteral("STXEq="),
        QStringLiteral("SPowe="),
        QStringLiteral("SRXEq="),
        QStringLiteral("SAnte="),
        QStringLiteral("SAntH=;"),
        QStringLiteral("CQSOs=;1"),
        QStringLiteral("CQSOP="),
        band.ediDated ? QStringLiteral("CWWLs=") : QStringLiteral("CWWLs=;;"),
        QStringLiteral("CWWLB="),
        QStringLiteral("CExcs=;;;"),
        QStringLiteral("CExcB="),
        QStringLiteral("CDXCs="),
        QStringLiteral("CDXCB="),
        QStringLiteral("CToSc=") + pointsText,
        QStringLiteral("CODXC="),
        QStringLiteral("[Remarks]"),
        QStringLiteral("[QSORecords;]"),
        QStringLiteral("[END;Quillborovance V1.13]"),
    };
}

QStringList ediWithoutQsos(int bandIndex, QStringList lines) {
    if (!validBand(bandIndex))
        return lines;
    // A default station, points "0" and a null date give a skeleton whose C-keys and "[QSORecords"
    // line are the only parts used below; none of them depend on the station or the date.
    const QStringList skeleton = ediHeaderTemplate(bandIndex, {}, QStringLiteral("0"), QDate());
    // Each of these keys is set back to its skeleton value, for example CToSc to "0" and CQSOs to
    // ";1".
    for (const QString &key :
         {QStringLiteral("CQSOs"), QStringLiteral("CQSOP"), QStringLiteral("CWWLs"),
          QStringLiteral("CToSc"), QStringLiteral("CODXC")}) {
        const QString prefix = key + QLatin1Char('=');
        for (const QString &t : skeleton)
            if (t.startsWith(prefix))
                logging::setEdiHeaderKey(&lines, key, t.mid(prefix.size()));
    }
    const QString records = QStringLiteral("[QSORecords");
    // Any "[QSORecords" line, in any case, becomes the skeleton's "[QSORecords;]".
    for (QString &l : lines)
        if (l.startsWith(records, Qt::CaseInsensitive))
            for (const QString &t : skeleton)
                if (t.startsWith(records))
                    l = t;
    return lines;
}

QString logFolderPath(const QString &startDir) {
    return startDir + QStringLiteral("/Log");
}
QString dataFolderPath(const QString &startDir) {
    return startDir + QStringLiteral("/Data");
}
QString sumLogPath(const QString &startDir) {
    return logFolderPath(startDir) + "/sum.log";
}

// The band folder is Log/<folder>; the band log is named after the folder alone, the summary is
// call + suffix + ".qra", and the EDI file is call + "." + suffix. So the call name changes only
// the summary and EDI paths.
BandPaths bandPaths(const QString &startDir, int bandIndex, const QString &callName) {
    if (!validBand(bandIndex))
        return {};
    const auto &band = kBands[bandIndex];
    const QString folder = logFolderPath(startDir) + QLatin1Char('/') + qs(band.folder);
    const QString suffix = qs(band.suffix);
    return {folder, folder + QLatin1Char('/') + qs(band.folder) + QStringLiteral(".log"),
            folder + QLatin1Char('/') + callName + suffix + QStringLiteral(".qra"),
            folder + QLatin1Char('/') + callName + QLatin1Char('.') + suffix};
}

bool makeSumLog(const QString &startDir, const OwnStation &station, FileSetMode mode,
                QString *error, const QList<int> &logged) {
    // A folder that cannot be made shows up as the failed write below.
    QDir().mkpath(dataFolderPath(startDir));
    QDir().mkpath(logFolderPath(startDir));
    const QString path = sumLogPath(startDir);
    // WriteAnew replaces the sum log through a prepared set, whatever `logged` holds.
    if (mode == FileSetMode::WriteAnew)
        return writeAllAnew({{path, sumLogTemplate(station, mode)}}, error);
    // In the other modes an existing sum log, or any logged band, leaves it untouched.
    if (!shouldWrite(path, mode) || !logged.isEmpty())
        return true;
    return writeFile(path, sumLogTemplate(station, mode), error);
}

// WriteAnew makes every folder and replaces all band logs and summaries as one prepared set.
// Otherwise each band folder is made, logged bands are skipped and missing files are written one
// at a time; the first failure returns, and the files already written stay.
bool makeBandFiles(const QString &startDir, const OwnStation &station, FileSetMode mode,
                   QString *error, const QList<int> &logged) {
    if (refuseCallName(station, error))
        return false;
    if (mode == FileSetMode::WriteAnew) {
        makeFolders(startDir);
        return writeAllAnew(bandFilesAnew(startDir, station), error);
    }
    for (int i = 0; i < int(kBands.size()); ++i) {
        const BandPaths paths = bandPaths(startDir, i, station.callName);
        QDir().mkpath(paths.folder);
        if (logged.contains(i))
            continue;
        if (shouldWrite(paths.bandLog, mode) &&
            !writeFile(paths.bandLog, bandLogTemplate(i, station), error))
            return false;
        if (shouldWrite(paths.summary, mode) &&
            !writeFile(paths.summary, locatorSummaryTemplate(i, station), error))
            return false;
    }
    return true;
}

// The same pattern for the EDI files, with the points taken per band from `bandPoints`.
bool makeEdiFiles(const QString &startDir, const OwnStation &station, const QStringList &bandPoints,
                  QDate localToday, FileSetMode mode, QString *error, const QList<int> &logged) {
    if (refuseCallName(station, error))
        return false;
    if (mode == FileSetMode::WriteAnew) {
        makeFolders(startDir);
        return writeAllAnew(ediFilesAnew(startDir, station, bandPoints, localToday), error);
    }
    for (int i = 0; i < int(kBands.size()); ++i) {
        const QString path = bandPaths(startDir, i, station.callName).edi;
        if (!shouldWrite(path, mode) || logged.contains(i))
            continue;
        if (!writeFile(path, ediHeaderTemplate(i, station, pointsOf(bandPoints, i), localToday),
                       error))
            return false;
    }
    return true;
}

bool replacePlaceholderLine(QStringList *lines, const QString &label, const OwnStation &station) {
    if (!lines || lines->size() < 2)
        return false;
    const QString &line = (*lines)[1];
    if (line.mid(label.size(), 6) != QLatin1String(kPlaceholderCall))
        return false;
    (*lines)[1] = ownStationLine(label, station);
    return true;
}

namespace {

// The reason from readLines is used when it has one; otherwise a generic message naming the file.
bool readFile(const QString &path, QStringList *lines, QString *error) {
    QString why;
    if (platform::readLines(path, lines, &why))
        return true;
    if (error)
        *error =
            why.isEmpty()
                ? QStringLiteral("Не вдалося прочитати файл %1").arg(QDir::toNativeSeparators(path))
                : why;
    return false;
}

bool patchFile(const QString &path, const QString &label, const OwnStation &station,
               QString *error) {
    if (!QFileInfo::exists(path))
        return true;
    QStringList lines;
    if (!readFile(path, &lines, error))
        return false;
    if (!replacePlaceholderLine(&lines, label, station))
        return true;
    return writeFile(path, lines, error);
}

// A file that is already gone counts as removed.
bool removeFile(const QString &path, QString *error) {
    if (!QFileInfo::exists(path) || QFile::remove(path))
        return true;
    if (error)
        *error = QStringLiteral("Не вдалося вилучити файл %1").arg(QDir::toNativeSeparators(path));
    return false;
}

enum class Kind { Summary, Edi };

// The placeholder file moved under the station's name: the EDI file with the
// station in its header, the summary with the call in its line 2, in either
// of its forms: the skeleton's (band label, call, locator) or the one a post
// rewrote (" 144MHz URCALL from URGRID: Total WWLs - n"), whose locator
// follows too.
QStringList renamedLines(QStringList lines, Kind kind, const QString &label, int bandIndex,
                         const OwnStation &station) {
    // Only the station keys of the header change; the QSO records stay as they are.
    if (kind == Kind::Edi) {
        logging::setEdiHeaderKey(&lines, QStringLiteral("PCall"), station.callText);
        logging::setEdiHeaderKey(&lines, QStringLiteral("PWWLo"), station.locator);
        return lines;
    }
    if (lines.size() < 2)
        return lines;
    QString &line = lines[1];
    const QString placeholder = QLatin1String(kPlaceholderCall);
    const QString posted = qs(kBands[bandIndex].summaryLabel) + placeholder;
    const QString from = QStringLiteral(" from ");
    // The posted form is the summary label, the placeholder and " from ". The text from the first
    // colon after them is kept, so ": Total WWLs - n" survives; with no colon, only the label, the
    // call, " from " and the locator remain.
    if (line.startsWith(posted) && line.mid(posted.size(), from.size()) == from) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'), posted.size());
        line = qs(kBands[bandIndex].summaryLabel) + station.callText + from + station.locator +
               (colon >= 0 ? line.mid(colon) : QString());
    } else if (line.mid(label.size(), 6) == placeholder) {
        line = ownStationLine(label, station);
    }
    return lines;
}

// %1 is the kept file and %3 the file that blocked the move; %2 is the placeholder call.
QString keptNotice(const QString &kept, const QString &taken) {
    return QStringLiteral("Файл %1 містить записи, зроблені під позивним %2. Файл %3 вже "
                          "існує, тому %1 залишено без змін.")
        .arg(QDir::toNativeSeparators(kept), QLatin1String(kPlaceholderCall),
             QDir::toNativeSeparators(taken));
}

// A placeholder file: deleted when it holds only its skeleton; otherwise
// moved to `own` when that name is free (written there first, so the
// records are never in no file), or kept and named in `notices`. With `own`
// empty it is never moved.
bool settlePlaceholder(const QString &placeholder, const QString &own, Kind kind,
                       const QString &label, int bandIndex, const OwnStation &station,
                       QStringList *notices, QString *error) {
    if (!QFileInfo::exists(placeholder))
        return true;
    QStringList lines;
    if (!readFile(placeholder, &lines, error))
        return false;
    const bool skeleton = kind == Kind::Edi ? isSkeletonEdi(lines) : isSkeletonSummary(lines);
    if (skeleton)
        return removeFile(placeholder, error);
    // An empty `own` (no move asked for) names the placeholder file itself in the notice.
    if (own.isEmpty() || QFileInfo::exists(own)) {
        if (notices)
            *notices << keptNotice(placeholder, own.isEmpty() ? placeholder : own);
        return true;
    }
    // If writing `own` fails, the placeholder file stays; if only the removal fails, both files
    // exist and `error` names the removal.
    return writeFile(own, renamedLines(lines, kind, label, bandIndex, station), error) &&
           removeFile(placeholder, error);
}

// With `move` false, each `own` path is empty, so a placeholder file is removed when it is a
// skeleton and otherwise kept with a notice. Per band the summary goes before the EDI file, and
// the first failure stops the loop.
bool settleAllPlaceholders(const QString &startDir, const OwnStation &station, bool move,
                           QStringList *notices, QString *error) {
    const QString placeholder = QLatin1String(kPlaceholderCall);
    for (int i = 0; i < int(kBands.size()); ++i) {
        const BandPaths ph = bandPaths(startDir, i, placeholder);
        const BandPaths own = bandPaths(startDir, i, station.callName);
        const QString label = qs(kBands[i].logLabel);
        if (!settlePlaceholder(ph.summary, move ? own.summary : QString(), Kind::Summary, label, i,
                               station, notices, error) ||
            !settlePlaceholder(ph.edi, move ? own.edi : QString(), Kind::Edi, label, i, station,
                               notices, error))
            return false;
    }
    return true;
}

bool patchTextLogs(const QString &startDir, const OwnStation &station, QString *error) {
    // The sum log's station line has the label " ".
    if (!patchFile(sumLogPath(startDir), QStringLiteral(" "), station, error))
        return false;
    const QString placeholder = QLatin1String(kPlaceholderCall);
    // The band log's path does not depend on the call name, so passing the placeholder here gives
    // the same file as the station's own.
    for (int i = 0; i < int(kBands.size()); ++i)
        if (!patchFile(bandPaths(startDir, i, placeholder).bandLog, qs(kBands[i].logLabel), station,
                       error))
            return false;
    return true;
}

} // namespace

// A file with no "[QSORecords" line is never a skeleton. After the first one, only blank lines or
// "[END" lines, in any case, may follow.
bool isSkeletonEdi(const QStringList &lines) {
    qsizetype records = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(QLatin1String("[QSORecords"), Qt::CaseInsensitive)) {
            records = i;
            break;
        }
    if (records < 0)
        return false;
    for (qsizetype i = records + 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1String("[END"), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

// The first four lines (header) are not checked, and a file shorter than that is not a skeleton.
// After them, only blank lines or whole footer lines are allowed; footer lines are compared
// untrimmed.
bool isSkeletonSummary(const QStringList &lines) {
    if (lines.size() < 4)
        return false;
    const QStringList footer = logFooter();
    for (qsizetype i = 4; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty() && !footer.contains(lines[i]))
            return false;
    return true;
}

bool replacePlaceholder(const QString &startDir, const OwnStation &station, QString *error,
                        QStringList *notices) {
    // The text logs are patched first; a failure there stops before any placeholder file is
    // touched.
    if (!patchTextLogs(startDir, station, error))
        return false;
    // When the own call is still the placeholder, its files are the operator's own.
    if (station.callName == QLatin1String(kPlaceholderCall))
        return true;
    return settleAllPlaceholders(startDir, station, false, notices, error);
}

// Order: sum log, folders, missing band logs, the placeholder patch, placeholder summaries and EDI
// files moved, then the station's own missing summaries and EDI files. Logged bands get no new
// files.
bool commitStationFiles(const QString &startDir, const OwnStation &station,
                        const QStringList &bandPoints, QDate localToday, const QList<int> &logged,
                        QStringList *notices, QString *error) {
    if (refuseCallName(station, error))
        return false;
    if (!makeSumLog(startDir, station, FileSetMode::CreateIfMissing, error, logged))
        return false;
    makeFolders(startDir);
    // Each band log first, so the patch below finds every one of them.
    for (int i = 0; i < int(kBands.size()); ++i) {
        const BandPaths own = bandPaths(startDir, i, station.callName);
        if (!logged.contains(i) && !QFileInfo::exists(own.bandLog) &&
            !writeFile(own.bandLog, bandLogTemplate(i, station), error))
            return false;
    }
    if (!patchTextLogs(startDir, station, error))
        return false;
    // The placeholder files move before the station's own are made, so a
    // placeholder file with QSOs can take the station's name.
    if (station.callName != QLatin1String(kPlaceholderCall) &&
        !settleAllPlaceholders(startDir, station, true, notices, error))
        return false;
    // CreateIfMissing leaves every file just moved from a placeholder as it is.
    return makeBandFiles(startDir, station, FileSetMode::CreateIfMissing, error, logged) &&
           makeEdiFiles(startDir, station, bandPoints, localToday, FileSetMode::CreateIfMissing,
                        error, logged);
}

bool prepareFileSetAnew(const QString &startDir, const OwnStation &station,
                        const QStringList &bandPoints, QDate localToday, PreparedFiles *files,
                        QString *error) {
    // A null `files` returns false with `error` untouched; a refused call name sets it.
    if (!files || refuseCallName(station, error))
        return false;
    makeFolders(startDir);
    QList<NewFile> set = bandFilesAnew(startDir, station);
    // The sum log joins the set with its write-anew form, whose spacer lines are empty.
    set.append({sumLogPath(startDir), sumLogTemplate(station, FileSetMode::WriteAnew)});
    set += ediFilesAnew(startDir, station, bandPoints, localToday);
    // On failure prepareAll has already aborted `files`; on success committing it is left to the
    // caller.
    return prepareAll(set, files, error);
}

bool writeFileSetAnew(const QString &startDir, const OwnStation &station,
                      const QStringList &bandPoints, QDate localToday, QString *error) {
    PreparedFiles files;
    // The whole set is prepared before anything is committed, so a failed preparation writes none
    // of it in place.
    return prepareFileSetAnew(startDir, station, bandPoints, localToday, &files, error) &&
           files.commit(error);
}

} // namespace setup
