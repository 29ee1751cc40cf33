/*
 * Builds, checks and writes the contest header of the band EDI files. The values are an array
 * indexed like kHeaderFields: defaultHeader seeds them, and headerValueAllowed and
 * firstBadHeaderValue vet them. ediHeaderLines turns them into key/value lines, and withEdiHeader
 * sets those lines into one file's text. rewriteEdiHeaders applies that to every band's file
 * through PreparedFiles and commits only after all of them are prepared.
 */
#include "setup/contestheader.h"

#include "common/bands.h"
#include "logging/edi.h"
#include "platform/textfile.h"
#include "setup/logfileset.h"
#include "setup/preparedfiles.h"

#include <QDir>

#include <algorithm>

namespace setup {

HeaderValues defaultHeader(const QString &ownCall, const QString &ownLocator, QDate localToday) {
    HeaderValues v;
    v[kTName] = QStringLiteral("Ukrainian Field Day Contest 2008");
    v[kTDateB] = localToday.toString(QStringLiteral("yyyyMMdd"));
    v[kTDateE] = localToday.addDays(1).toString(QStringLiteral("yyyyMMdd"));
    v[kPCall] = ownCall;
    v[kPWWLo] = ownLocator;
    v[5] = QStringLiteral("SerNo"); // PExch
    v[8] = QStringLiteral("SO");    // PSect
    v[kRCall] = ownCall;
    v[kMOpe1] = QStringLiteral("CALL1;CALL2;CALL3");
    v[kMOpe2] = QStringLiteral("CALL4;CALL5;CALL6");
    v[21] = QStringLiteral("STANDARD C5500");                  // STXEq
    v[22] = QStringLiteral("5");                               // SPowe
    v[23] = QStringLiteral("STANDARD C5500 + BF981 1.5dB NF"); // SRXEq
    v[25] = QStringLiteral("16;62");                           // SAntH
    return v;
}

bool fitsTheFiles(const QString &value) {
    bool ok = true;
    platform::toCp1251(value, &ok);
    return ok;
}

bool headerValueAllowed(int index, const QString &value) {
    if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
        return false;
    if (!fitsTheFiles(value))
        return false;
    // An index outside the table has no field rules, so a value that passes the line-break and
    // code-page checks is allowed.
    if (index < 0 || index >= kHeaderFieldCount)
        return true;
    // Only oneField entries refuse ';', so MOpe1, MOpe2 and SAntH keep it.
    return !(kHeaderFields[index].oneField && value.contains(QLatin1Char(';')));
}

int firstBadHeaderValue(const HeaderValues &values) {
    // Fields are checked in order, so with several bad values the lowest index is reported.
    for (int i = 0; i < kHeaderFieldCount; ++i)
        if (!headerValueAllowed(i, values[i]))
            return i;
    return -1;
}

QList<HeaderLine> ediHeaderLines(const HeaderValues &v) {
    QList<HeaderLine> out;
    out.append({QStringLiteral("TName"), v[kTName]});
    out.append({QStringLiteral("TDate"), v[kTDateB] + QLatin1Char(';') + v[kTDateE]});
    // Edit6..Edit26 but PCall/PWWLo, each under its own name; the operator
    // lists always end in ";".
    for (int i = 5; i < kHeaderFieldCount; ++i) {
        QString value = v[i];
        if (i == kMOpe1 || i == kMOpe2)
            value += QLatin1Char(';');
        out.append({QLatin1String(kHeaderFields[i].name), value});
    }
    return out;
}

QStringList withEdiHeader(QStringList lines, const HeaderValues &values) {
    const auto starts = [&lines](const char *prefix) -> qsizetype {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
                return i;
        return -1;
    };
    const bool hasRemarks = std::any_of(lines.begin(), lines.end(), [](const QString &l) {
        return l.trimmed().compare(QLatin1String("[Remarks]"), Qt::CaseInsensitive) == 0;
    });
    // With no [Remarks] line, it goes just before [QSORecords if there is one, else before [END,
    // else at the end.
    if (!hasRemarks) {
        qsizetype at = starts("[QSORecords");
        if (at < 0)
            at = starts("[END");
        lines.insert(at < 0 ? lines.size() : at, QStringLiteral("[Remarks]"));
    }
    for (const HeaderLine &h : ediHeaderLines(values))
        logging::setEdiHeaderKey(&lines, h.key, h.value);
    return lines;
}

bool rewriteEdiHeaders(const QString &startDir, const QString &callName, const HeaderValues &values,
                       QString *error) {
    PreparedFiles files;
    for (int i = 0; i < int(quill::kBands.size()); ++i) {
        const QString path = bandPaths(startDir, i, callName).edi;
        QStringList lines;
        QString why;
        // A bad callName fails at the first band, and since why stays empty the message names that
        // band's path.
        if (!isValidCallName(callName) || !platform::readLines(path, &lines, &why)) {
            if (error)
                *error = why.isEmpty() ? QStringLiteral("Не вдалося прочитати файл %1")
                                             .arg(QDir::toNativeSeparators(path))
                                       : why;
            return false;
        }
        if (!files.add(path, withEdiHeader(lines, values), error))
            return false;
    }
    // Reached only when every band's file was read and prepared.
    return files.commit(error);
}

} // namespace setup
