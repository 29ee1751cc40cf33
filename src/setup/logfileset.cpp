#include "setup/logfileset.h"

#include "common/bands.h"
#include "common/qtext.h"
#include "logging/textlogs.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace setup {

namespace {

using quill::kBands;
using quill::qs;

QString summaryColumnHeader() {
    return QStringLiteral(" LOCS  QSOS  LASTCALL       DATE      TIME   QRA       QRB");
}

bool validBand(int bandIndex) {
    return bandIndex >= 0 && bandIndex < int(kBands.size());
}

bool writeFile(const QString &path, const QStringList &lines, QString *error) {
    QString why;
    if (platform::writeLines(path, lines, &why))
        return true;
    if (error) {
        const QString native = QDir::toNativeSeparators(path);
        *error = why.contains(native) || why.contains(path)
                     ? why
                     : QStringLiteral("Не вдалося записати файл %1: %2").arg(native, why);
    }
    return false;
}

bool refuseCallName(const OwnStation &station, QString *error) {
    if (isValidCallName(station.callName))
        return false;
    if (error)
        *error = QStringLiteral("Позивний \"%1\" не може бути ім'ям файлу").arg(station.callName);
    return true;
}

bool shouldWrite(const QString &path, FileSetMode mode) {
    return mode == FileSetMode::WriteAnew || !QFileInfo::exists(path);
}

} // namespace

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

QString ownStationLine(const QString &label, const OwnStation &station) {
    return label + station.callText + QStringLiteral("    ") + station.locator;
}

QStringList sumLogTemplate(const OwnStation &station, FileSetMode mode) {
    // The first run pads the two spacer lines with one blank; a new contest
    // writes them empty. Nothing reads them back, both forms stay as they were.
    const QString spacer = mode == FileSetMode::WriteAnew ? QString() : QStringLiteral(" ");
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
    if (band.ediDated) {
        // REG1TEST TDate: first and last day of the contest as yyyymmdd.
        tName +=
            QStringLiteral("UKRPD") + QString::number(localToday.year()).rightJustified(4, '0');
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

QString logFolderPath(const QString &startDir) {
    return startDir + QStringLiteral("/Log");
}
QString dataFolderPath(const QString &startDir) {
    return startDir + QStringLiteral("/Data");
}
QString sumLogPath(const QString &startDir) {
    return logFolderPath(startDir) + "/sum.log";
}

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
                QString *error) {
    if (mode == FileSetMode::CreateIfMissing) {
        // A folder that cannot be made shows up as the failed write below.
        QDir().mkpath(dataFolderPath(startDir));
        QDir().mkpath(logFolderPath(startDir));
    }
    const QString path = sumLogPath(startDir);
    if (!shouldWrite(path, mode))
        return true;
    return writeFile(path, sumLogTemplate(station, mode), error);
}

bool makeBandFiles(const QString &startDir, const OwnStation &station, FileSetMode mode,
                   QString *error) {
    if (refuseCallName(station, error))
        return false;
    for (int i = 0; i < int(kBands.size()); ++i) {
        const BandPaths paths = bandPaths(startDir, i, station.callName);
        if (mode == FileSetMode::CreateIfMissing)
            QDir().mkpath(paths.folder);
        if (shouldWrite(paths.bandLog, mode) &&
            !writeFile(paths.bandLog, bandLogTemplate(i, station), error))
            return false;
        if (shouldWrite(paths.summary, mode) &&
            !writeFile(paths.summary, locatorSummaryTemplate(i, station), error))
            return false;
    }
    return true;
}

bool makeEdiFiles(const QString &startDir, const OwnStation &station, const QStringList &bandPoints,
                  QDate localToday, FileSetMode mode, QString *error) {
    if (refuseCallName(station, error))
        return false;
    for (int i = 0; i < int(kBands.size()); ++i) {
        const QString path = bandPaths(startDir, i, station.callName).edi;
        if (!shouldWrite(path, mode))
            continue;
        const QString points =
            i < bandPoints.size() && !bandPoints[i].isEmpty() ? bandPoints[i] : QStringLiteral("0");
        if (!writeFile(path, ediHeaderTemplate(i, station, points, localToday), error))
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

bool patchFile(const QString &path, const QString &label, const OwnStation &station,
               QString *error) {
    if (!QFileInfo::exists(path))
        return true;
    QStringList lines;
    QString why;
    if (!platform::readLines(path, &lines, &why)) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("Не вдалося прочитати файл %1")
                                         .arg(QDir::toNativeSeparators(path))
                                   : why;
        return false;
    }
    if (!replacePlaceholderLine(&lines, label, station))
        return true;
    return writeFile(path, lines, error);
}

bool removeIfPresent(const QString &path, QString *error) {
    if (!QFileInfo::exists(path) || QFile::remove(path))
        return true;
    if (error)
        *error = QStringLiteral("Не вдалося вилучити файл %1").arg(QDir::toNativeSeparators(path));
    return false;
}

} // namespace

bool replacePlaceholder(const QString &startDir, const OwnStation &station, QString *error) {
    if (!patchFile(sumLogPath(startDir), QStringLiteral(" "), station, error))
        return false;
    const QString placeholder = QLatin1String(kPlaceholderCall);
    // When the own call is still the placeholder, its files are the operator's own.
    const bool deleteOld = station.callName != placeholder;
    for (int i = 0; i < int(kBands.size()); ++i) {
        const BandPaths paths = bandPaths(startDir, i, placeholder);
        if (!patchFile(paths.bandLog, qs(kBands[i].logLabel), station, error))
            return false;
        if (deleteOld &&
            !(removeIfPresent(paths.summary, error) && removeIfPresent(paths.edi, error)))
            return false;
    }
    return true;
}

} // namespace setup
