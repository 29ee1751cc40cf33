#include "logging/textlogs.h"

#include "logging/saveqso.h"

namespace logging {

namespace {

const QString kStar = QStringLiteral(" *");
const QString kRule = QStringLiteral(" --------------------");
const QString kBanner = QStringLiteral(" Quillborovance V1.13");

bool sameText(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

qsizetype indexOfText(const QStringList &lines, const QString &text) {
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (sameText(lines[i], text))
            return i;
    return -1;
}

// Appends `s` padded with blanks to `width`, right- or left-aligned. A
// longer value is written whole.
void appendRightAligned(QString &out, const QString &s, int width) {
    for (qsizetype i = s.size(); i < width; ++i)
        out += QLatin1Char(' ');
    out += s;
}
void appendLeftAligned(QString &out, const QString &s, int width) {
    out += s;
    for (qsizetype i = s.size(); i < width; ++i)
        out += QLatin1Char(' ');
}

// printf "%04.3d" over a stored serial: width 4, at least three digits.
void serialField(QString &out, const QString &stored) {
    if (const auto n = wholeNumber(stored)) {
        const qint64 v = *n;
        QString digits = QString::number(v < 0 ? -v : v).rightJustified(3, QLatin1Char('0'));
        if (v < 0)
            digits.prepend(QLatin1Char('-'));
        appendRightAligned(out, digits, 4);
        return;
    }
    appendRightAligned(out, stored.trimmed(), 4);
}

} // namespace

QStringList logFooter() {
    return {kStar, kRule, kBanner};
}

QString logBanner() {
    return kBanner;
}

QString logColumnHeader() {
    return QStringLiteral(
        " DATE      TIME    BAND  MODE  CALLSIGN     RSS  NR_S  RSR  NR_R  QRA       QRB  POINTS");
}

QString logLine(const quill::QsoRecord &q) {
    // The columns of " %8s  %5s  %5s  %-4s  %-11s  %-3s  %04.3d  %-3s  %04.3d
    // %6s  %5s  %6s", in order; the note closes the line.
    enum class Form { Right, Left, Serial };
    struct Column {
        QString quill::QsoRecord::*value;
        int width;
        Form form;
    };
    using R = quill::QsoRecord;
    static constexpr Column kColumns[] = {
        {&R::date, 8, Form::Right}, {&R::time, 5, Form::Right}, {&R::band, 5, Form::Right},
        {&R::mode, 4, Form::Left},  {&R::call, 11, Form::Left}, {&R::rsts, 3, Form::Left},
        {&R::nrS, 4, Form::Serial}, {&R::rstr, 3, Form::Left},  {&R::nrR, 4, Form::Serial},
        {&R::qra, 6, Form::Right},  {&R::qrb, 5, Form::Right},  {&R::pts, 6, Form::Right},
    };
    // Written into one string: the whole log is formatted when a text log
    // is written anew.
    QString out;
    out.reserve(96);
    out += QLatin1Char(' ');
    for (const Column &c : kColumns) {
        if (&c != kColumns)
            out += QLatin1String("  ");
        const QString &v = q.*c.value;
        if (c.form == Form::Serial)
            serialField(out, v);
        else if (c.form == Form::Left)
            appendLeftAligned(out, v, c.width);
        else
            appendRightAligned(out, v, c.width);
    }
    out += QLatin1String("  ");
    appendRightAligned(out, q.isDupe() ? QStringLiteral("DUP") : q.notes, 3);
    return out;
}

QString logLine(const quill::QsoRecord &qso, const QsoVerdict &verdict) {
    quill::QsoRecord q = qso;
    q.pts = QString::number(verdict.dupe ? 0 : verdict.points);
    q.notes = qsoNotes(verdict.dupe, verdict.newSquare, qso.qra);
    return logLine(q);
}

QStringList textLogHeader(const QStringList &lines) {
    const QString columns = logColumnHeader();
    const qsizetype h = lines.indexOf(columns);
    if (h < 0)
        return {};
    QStringList header = lines.mid(0, h + 1);
    // The spacer: one blank in a first run's sum.log, empty elsewhere.
    header << (h + 1 < lines.size() && lines[h + 1].trimmed().isEmpty() ? lines[h + 1] : QString());
    return header;
}

QStringList withOwnStation(QStringList header, const QString &label, const QString &call,
                           const QString &locator) {
    if (header.size() < 2 || call.isEmpty() || locator.isEmpty() || !header[1].startsWith(label))
        return header;
    header[1] = label + call + QStringLiteral("    ") + locator;
    return header;
}

QStringList sumLogLines(const QStringList &header, const QStringList &qsoLines) {
    QStringList out = header;
    out.reserve(header.size() + qsoLines.size() + 3);
    out += qsoLines;
    out += logFooter();
    return out;
}

QStringList bandLogLines(const QStringList &header, const QStringList &qsoLines,
                         const QString &summaryLine) {
    QStringList out = header;
    out.reserve(header.size() + qsoLines.size() + 5);
    out += qsoLines;
    out << QString() << (qsoLines.isEmpty() ? QString() : summaryLine);
    out += logFooter();
    return out;
}

QStringList sumLogWithQso(const QStringList &lines, const QString &qsoLine) {
    QStringList out = lines;
    for (const QString &footerLine : logFooter()) {
        const qsizetype i = indexOfText(out, footerLine);
        if (i >= 0)
            out.removeAt(i);
    }
    out.append(qsoLine);
    out += logFooter();
    return out;
}

QString bandSummaryLine(const BandScore &s) {
    return QStringLiteral(" Valid QSOs - %1   WWLs - %2   QSO Points - %3   MaxQRB - %4km: %5 %6")
        .arg(s.valid)
        .arg(s.squares)
        .arg(s.points)
        .arg(s.best.km)
        .arg(s.best.call, s.best.locator);
}

namespace {

// The index of the summary line (or of the empty line that stands for it in
// a new log), or -1 when the file does not close in the expected layout.
qsizetype summaryIndex(const QStringList &out) {
    const qsizetype b = indexOfText(out, kBanner);
    if (b < 0)
        return -1;
    for (qsizetype i = b + 1; i < out.size(); ++i)
        if (!out[i].trimmed().isEmpty())
            return -1;
    const bool expected = b >= 4 && sameText(out[b - 1], kRule) && sameText(out[b - 2], kStar) &&
                          (out[b - 3].trimmed().isEmpty() ||
                           out[b - 3].startsWith(QStringLiteral(" Valid QSOs - "))) &&
                          out[b - 4].trimmed().isEmpty();
    return expected ? b - 3 : -1;
}

} // namespace

QStringList bandLogWithSummary(const QStringList &lines, const QString &summaryLine) {
    QStringList out = lines;
    const qsizetype at = summaryIndex(out);
    // A new log's placeholder is an empty line: it becomes the summary only
    // once a QSO line stands above it.
    if (at >= 0 && (out[at].startsWith(QStringLiteral(" Valid QSOs - "))))
        out[at] = summaryLine;
    return out;
}

QStringList bandLogWithQso(const QStringList &lines, const QString &qsoLine,
                           const QString &summaryLine) {
    QStringList out = lines;
    const qsizetype b = indexOfText(out, kBanner);
    if (b < 0) {
        out << qsoLine << QString() << summaryLine;
        out += logFooter();
        return out;
    }
    bool onlyEmptyAfter = true;
    for (qsizetype i = b + 1; i < out.size(); ++i)
        onlyEmptyAfter = onlyEmptyAfter && out[i].trimmed().isEmpty();
    const bool expected = b >= 4 && onlyEmptyAfter && sameText(out[b - 1], kRule) &&
                          sameText(out[b - 2], kStar) &&
                          (out[b - 3].trimmed().isEmpty() ||
                           out[b - 3].startsWith(QStringLiteral(" Valid QSOs - "))) &&
                          out[b - 4].trimmed().isEmpty();
    if (expected) {
        out.erase(out.begin() + (b - 4), out.end());
        out << qsoLine << QString() << summaryLine;
        out += logFooter();
        return out;
    }
    // Unexpected surroundings (a hand-edited file): keep every line and put the
    // QSO just above the footer, so no QSO line can ever be removed.
    qsizetype at = b;
    if (at >= 1 && sameText(out[at - 1], kRule))
        --at;
    if (at >= 1 && sameText(out[at - 1], kStar))
        --at;
    out.insert(at, qsoLine);
    return out;
}

} // namespace logging
