#include "logging/edi.h"

#include "common/bands.h"
#include "common/qtext.h"
#include "logging/scoring.h"

#include <QDate>
#include <QRegularExpression>

namespace logging {

namespace {

const QString kFileTag = QStringLiteral("[REG1TEST;1]");
const QString kRemarks = QStringLiteral("[Remarks]");

bool startsWithText(const QString &line, const QString &prefix) {
    return line.startsWith(prefix, Qt::CaseInsensitive);
}

bool isSectionEnd(const QString &line) {
    return startsWithText(line, QStringLiteral("[QSORecords")) ||
           startsWithText(line, QStringLiteral("[END;"));
}

qsizetype remarksIndex(const QStringList &lines) {
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed().compare(kRemarks, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A field must not carry the record separator.
QString field(const QString &s) {
    QString out = s.trimmed();
    out.remove(QLatin1Char(';'));
    return out;
}

QString digitsOnly(const QString &s) {
    QString out;
    for (const QChar c : s)
        if (c.isDigit())
            out += c;
    return out;
}

QString ediDate(const quill::QsoRecord &q, QStringList *warnings) {
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2})$"));
    const auto m = re.match(q.date.trimmed());
    if (m.hasMatch()) {
        const int d = m.captured(1).toInt(), mo = m.captured(2).toInt(), y = m.captured(3).toInt();
        if (QDate(2000 + y, mo, d).isValid())
            return QStringLiteral("%1%2%3")
                .arg(y, 2, 10, QLatin1Char('0'))
                .arg(mo, 2, 10, QLatin1Char('0'))
                .arg(d, 2, 10, QLatin1Char('0'));
    }
    if (warnings)
        warnings->append(QStringLiteral("%1 %2: дата \"%3\" не має вигляду дд.мм.рр")
                             .arg(q.call, q.time, q.date));
    return digitsOnly(q.date);
}

QString ediTime(const quill::QsoRecord &q, QStringList *warnings) {
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(:\\d{2})?$"));
    const auto m = re.match(q.time.trimmed());
    if (m.hasMatch()) {
        const int h = m.captured(1).toInt(), mi = m.captured(2).toInt();
        if (h < 24 && mi < 60)
            return QStringLiteral("%1%2")
                .arg(h, 2, 10, QLatin1Char('0'))
                .arg(mi, 2, 10, QLatin1Char('0'));
    }
    if (warnings)
        warnings->append(
            QStringLiteral("%1 %2: час \"%3\" не має вигляду гг:хх").arg(q.call, q.date, q.time));
    return digitsOnly(q.time);
}

} // namespace

QString ediEndLine() {
    return QStringLiteral("[END;Quillborovance V1.13]");
}

QString ediModeCode(const QString &mode) {
    for (const auto &m : quill::kModes)
        if (quill::qs(m.name) == mode)
            return quill::qs(m.ediCode);
    return {};
}

QString ediQsoRecord(const quill::QsoRecord &q, QStringList *warnings) {
    const bool dupe = q.isDupe();
    const bool newSquare = !dupe && !q.notes.isEmpty();
    const QStringList fields{
        ediDate(q, warnings),
        ediTime(q, warnings),
        field(q.call),
        ediModeCode(q.mode),
        field(q.rsts),
        field(q.nrS),
        field(q.rstr),
        field(q.nrR),
        QString(),
        field(q.qra),
        dupe ? QStringLiteral("0") : field(q.pts), // REG1TEST: a dupe carries 0 points
        QString(),
        newSquare ? QStringLiteral("N") : QString(),
        QString(),
        dupe ? QStringLiteral("D") : QString(),
    };
    return fields.join(QLatin1Char(';'));
}

void setEdiHeaderKey(QStringList *lines, const QString &key, const QString &value) {
    qsizetype remarks = remarksIndex(*lines);
    const qsizetype end = remarks < 0 ? lines->size() : remarks;
    for (qsizetype i = 0; i < end; ++i) {
        const QString &line = (*lines)[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0) {
            (*lines)[i] = key + QLatin1Char('=') + value;
            return;
        }
    }
    if (remarks < 0) {
        lines->append(kRemarks);
        remarks = lines->size() - 1;
    }
    lines->insert(remarks, key + QLatin1Char('=') + value);
}

QStringList ediFileLines(const QStringList &existing, const quill::QsoRecords &bandRecords,
                         const QString &ownLocator, QStringList *warnings) {
    QStringList header;
    for (const QString &line : existing) {
        if (isSectionEnd(line))
            break;
        header.append(line);
    }
    // REG1TEST readers expect the file tag on the first line: drop blank lines
    // before it (older files began with a line of blanks) and any stray copy.
    while (!header.isEmpty() && header.first().trimmed().isEmpty())
        header.removeFirst();
    header.removeIf(
        [](const QString &l) { return l.trimmed().compare(kFileTag, Qt::CaseInsensitive) == 0; });
    header.prepend(kFileTag);

    bool hasLocator = false;
    const qsizetype remarks = remarksIndex(header);
    for (qsizetype i = 0; i < (remarks < 0 ? header.size() : remarks); ++i)
        hasLocator = hasLocator || startsWithText(header[i], QStringLiteral("PWWLo="));
    if (!hasLocator)
        setEdiHeaderKey(&header, QStringLiteral("PWWLo"), ownLocator);

    const BandScore score = scoreBand(bandRecords);
    if (warnings)
        *warnings += score.warnings;
    const QString points = QString::number(score.points);
    // CQSOs: valid QSOs;band multiplier. CWWLs: squares;bonus per square;multiplier.
    setEdiHeaderKey(&header, QStringLiteral("CQSOs"), QStringLiteral("%1;1").arg(score.valid));
    setEdiHeaderKey(&header, QStringLiteral("CQSOP"), points);
    setEdiHeaderKey(&header, QStringLiteral("CWWLs"), QStringLiteral("%1;0;1").arg(score.squares));
    setEdiHeaderKey(&header, QStringLiteral("CToSc"), points);
    setEdiHeaderKey(&header, QStringLiteral("CODXC"),
                    score.best.found ? QStringLiteral("%1;%2;%3")
                                           .arg(field(score.best.call), field(score.best.locator))
                                           .arg(score.best.km)
                                     : QString());

    QStringList out = header;
    out.append(QStringLiteral("[QSORecords;%1]").arg(bandRecords.size()));
    for (const auto &q : bandRecords)
        out.append(ediQsoRecord(q, warnings));
    out.append(ediEndLine());
    return out;
}

} // namespace logging
