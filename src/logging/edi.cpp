/*
 * Builds the band's REG1TEST log as a list of text lines. Each QSO becomes one ";"-joined line of
 * 15 fields. Date and time pass through a strict digit parser, and other fields lose any ";". The
 * existing file's header is kept up to the records section, and the file tag is forced onto the
 * first line. PWWLo and the summary keys are rewritten through setEdiHeaderKey, which only looks
 * above "[Remarks]". The record-based ediFileLines scores and formats the records, then hands them
 * to the score-based overload. That overload appends a "[QSORecords;N]" count line, the records
 * and the end line to the header.
 */
#include "logging/edi.h"

#include "common/bands.h"
#include "common/qtext.h"
#include "logging/scoring.h"

#include <QDate>

#include <array>
#include <optional>
#include <utility>

namespace logging {

namespace {

const QString kFileTag = QStringLiteral("[REG1TEST;1]");
const QString kRemarks = QStringLiteral("[Remarks]");

bool startsWithText(const QString &line, const QString &prefix) {
    return line.startsWith(prefix, Qt::CaseInsensitive);
}

// A header ends at the records section or at an end line. Everything from there on is rebuilt,
// never copied.
bool isSectionEnd(const QString &line) {
    return startsWithText(line, QStringLiteral("[QSORecords")) ||
           startsWithText(line, QStringLiteral("[END;"));
}

// Returns the first line that reads "[Remarks]" once trimmed, with letter case ignored, or -1 when
// there is none. Header keys are only sought above it.
qsizetype remarksIndex(const QStringList &lines) {
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed().compare(kRemarks, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A field must not carry the record separator.
QString field(const QString &s) {
    // Removing ";" keeps the record at 15 fields: a call typed as "AB;C" would otherwise shift
    // every later field by one.
    QString out = s.trimmed();
    out.remove(QLatin1Char(';'));
    return out;
}

// Used as the fallback when a date or time cannot be parsed, for example "1/2/2024" becomes
// "122024".
QString digitsOnly(const QString &s) {
    QString out;
    for (const QChar c : s)
        if (c.isDigit())
            out += c;
    return out;
}

// Splits `text` at `separator` into parts of the given digit counts (a
// part of `lengths[i].first` to `lengths[i].second` ASCII digits); the
// values, or nothing. A hand-rolled parse: the EDI file is rebuilt from
// every record of the band after each post.
template <std::size_t N>
std::optional<std::array<int, N>> numberParts(QStringView text, QChar separator,
                                              const std::array<std::pair<int, int>, N> &lengths,
                                              std::size_t required) {
    // Parts that are allowed but absent stay 0 here. A caller that asks for fewer than N parts
    // gets zeros for the missing ones.
    std::array<int, N> values{};
    std::size_t part = 0;
    qsizetype start = 0;
    // The loop runs to i == size, so the last part is closed even without a trailing separator.
    // For example, "5.3.24" with lengths {1,2},{1,2},{2,2} gives 5, 3 and 24.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != separator)
            continue;
        if (part == N)
            return std::nullopt;
        const QStringView p = text.sliced(start, i - start);
        // An empty part, such as "5..24", fails here because each minimum length in use is at
        // least 1.
        if (p.size() < lengths[part].first || p.size() > lengths[part].second)
            return std::nullopt;
        int v = 0;
        for (const QChar c : p) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            v = v * 10 + (c.unicode() - '0');
        }
        values[part++] = v;
        start = i + 1;
    }
    // Too few parts are refused. The length bounds keep every part short, so v cannot overflow.
    if (part < required)
        return std::nullopt;
    return values;
}

// Reads "dd.mm.yy" as day, month and a year of 2000+yy, and lets QDate refuse impossible days such
// as "31.02.24". The output is yymmdd, so "5.3.24" becomes "240305". On failure the warning names
// the call and time, and only the digits of the raw date are written.
QString ediDate(const quill::QsoRecord &q, QStringList *warnings) {
    const QString t = q.date.trimmed();
    const auto p = numberParts<3>(t, QLatin1Char('.'), {{{1, 2}, {1, 2}, {2, 2}}}, 3);
    if (p && QDate(2000 + (*p)[2], (*p)[1], (*p)[0]).isValid())
        return QStringLiteral("%1%2%3")
            .arg((*p)[2], 2, 10, QLatin1Char('0'))
            .arg((*p)[1], 2, 10, QLatin1Char('0'))
            .arg((*p)[0], 2, 10, QLatin1Char('0'));
    if (warnings)
        warnings->append(QStringLiteral("%1 %2: дата \"%3\" не має вигляду дд.мм.рр")
                             .arg(q.call, q.time, q.date));
    return digitsOnly(q.date);
}

// Seconds are optional, since two of three parts are required, and are dropped from the output:
// "9:05:30" gives "0905". Minutes must be exactly two digits. Hours must be below 24 and minutes
// below 60, so "24:00" falls back to the digits "2400" with a warning.
QString ediTime(const quill::QsoRecord &q, QStringList *warnings) {
    const QString t = q.time.trimmed();
    const auto p = numberParts<3>(t, QLatin1Char(':'), {{{1, 2}, {2, 2}, {2, 2}}}, 2);
    if (p && (*p)[0] < 24 && (*p)[1] < 60)
        return QStringLiteral("%1%2")
            .arg((*p)[0], 2, 10, QLatin1Char('0'))
            .arg((*p)[1], 2, 10, QLatin1Char('0'));
    if (warnings)
        warnings->append(
            QStringLiteral("%1 %2: час \"%3\" не має вигляду гг:хх").arg(q.call, q.date, q.time));
    return digitsOnly(q.time);
}

} // namespace

QString ediEndLine() {
    return QStringLiteral("[END;Quillborovance V1.13]");
}

// Compares the mode text exactly, letter case included, with each mode's name in quill::kModes. It
// returns the first match's EDI code, or an empty string when nothing matches.
QString ediModeCode(const QString &mode) {
    for (const auto &m : quill::kModes)
        if (quill::qs(m.name) == mode)
            return quill::qs(m.ediCode);
    return {};
}

QString ediQsoRecord(const quill::QsoRecord &q, const QsoVerdict &v, QStringList *warnings) {
    const bool dupe = v.dupe;
    // A dupe never carries the new-square flag, even if its verdict says the square is new.
    const bool newSquare = !dupe && v.newSquare;
    // The fields are in record-layout order. The empty entries are the exchange, new-exchange and
    // new-DXCC fields, which this log leaves blank.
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
        QString::number(dupe ? 0 : v.points), // REG1TEST: a dupe carries 0 points
        QString(),
        newSquare ? QStringLiteral("N") : QString(),
        QString(),
        dupe ? QStringLiteral("D") : QString(),
    };
    return fields.join(QLatin1Char(';'));
}

// Only the name before a line's first "=" is compared. A matching line is rewritten with the
// caller's spelling of the key, and only the first match is changed.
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
    // A missing "[Remarks]" is appended, so the new key and any later ones land above it and stay
    // within the header.
    if (remarks < 0) {
        lines->append(kRemarks);
        remarks = lines->size() - 1;
    }
    // Inserting at the index of "[Remarks]" pushes it down one line, which places the key directly
    // above it.
    lines->insert(remarks, key + QLatin1Char('=') + value);
}

QStringList ediFileLines(const QStringList &existing, const quill::QsoRecords &bandRecords,
                         const QString &ownLocator, QStringList *warnings) {
    // scoreBand gives one verdict per record in log order. The loop below pairs verdicts[i] with
    // bandRecords[i] on that basis.
    const BandScore score = scoreBand(bandRecords);
    if (warnings)
        *warnings += score.warnings;
    QStringList records;
    records.reserve(bandRecords.size());
    for (qsizetype i = 0; i < bandRecords.size(); ++i)
        records.append(ediQsoRecord(bandRecords[i], score.verdicts[i], warnings));
    return ediFileLines(existing, score, records, ownLocator);
}

QStringList ediFileLines(const QStringList &existing, const BandScore &score,
                         const QStringList &recordLines, const QString &ownLocator) {
    QStringList header;
    // Copies lines up to the first section end. Anything else in that range, such as stray blank
    // lines, is kept.
    for (const QString &line : existing) {
        if (isSectionEnd(line))
            break;
        header.append(line);
    }
    // REG1TEST readers expect the file tag on the first line: drop blank lines
    // before it (older files began with a line of blanks) and any stray copy.
    while (!header.isEmpty() && header.first().trimmed().isEmpty())
        header.removeFirst();
    // Every copy of the tag, wherever it sits, is removed so that exactly one is left after the
    // prepend.
    header.removeIf(
        [](const QString &l) { return l.trimmed().compare(kFileTag, Qt::CaseInsensitive) == 0; });
    header.prepend(kFileTag);

    // A contest checker computes every QSO's distance from PWWLo: it is the
    // locator the points were scored from.
    bool hasLocator = false;
    const qsizetype remarks = remarksIndex(header);
    // The PWWLo test is a case-insensitive prefix match, limited to the lines above "[Remarks]".
    for (qsizetype i = 0; i < (remarks < 0 ? header.size() : remarks); ++i)
        hasLocator = hasLocator || startsWithText(header[i], QStringLiteral("PWWLo="));
    // The key is written when it is missing, even with an empty value, or when a locator is given.
    // An empty locator therefore never overwrites an existing PWWLo.
    if (!hasLocator || !ownLocator.isEmpty())
        setEdiHeaderKey(&header, QStringLiteral("PWWLo"), ownLocator);

    // CQSOP and CToSc both receive the band's total points.
    const QString points = QString::number(score.points);
    // CQSOs: valid QSOs;band multiplier. CWWLs: squares;bonus per square;multiplier.
    setEdiHeaderKey(&header, QStringLiteral("CQSOs"), QStringLiteral("%1;1").arg(score.valid));
    setEdiHeaderKey(&header, QStringLiteral("CQSOP"), points);
    setEdiHeaderKey(&header, QStringLiteral("CWWLs"), QStringLiteral("%1;0;1").arg(score.squares));
    setEdiHeaderKey(&header, QStringLiteral("CToSc"), points);
    // Written as "call;locator;km" for the best DX. When no best QSO was found the key is kept but
    // left empty.
    setEdiHeaderKey(&header, QStringLiteral("CODXC"),
                    score.best.found ? QStringLiteral("%1;%2;%3")
                                           .arg(field(score.best.call), field(score.best.locator))
                                           .arg(score.best.km)
                                     : QString());

    QStringList out = header;
    out.reserve(header.size() + recordLines.size() + 2);
    // N counts the record lines given, not the valid QSOs, so dupes are included.
    out.append(QStringLiteral("[QSORecords;%1]").arg(recordLines.size()));
    out += recordLines;
    out.append(ediEndLine());
    return out;
}

} // namespace logging
