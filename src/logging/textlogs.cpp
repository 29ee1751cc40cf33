#include "logging/textlogs.h"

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

// printf "%0W.Pd" over a stored serial: width 4, at least three digits.
QString serialField(const QString &stored) {
    if (const auto n = wholeNumber(stored)) {
        const qint64 v = *n;
        QString digits = QString::number(v < 0 ? -v : v).rightJustified(3, QLatin1Char('0'));
        if (v < 0)
            digits.prepend(QLatin1Char('-'));
        return digits.rightJustified(4);
    }
    return stored.trimmed().rightJustified(4);
}

QString right(const QString &s, int w) {
    return s.rightJustified(w);
}
QString left(const QString &s, int w) {
    return s.leftJustified(w);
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
    const QString note = q.isDupe() ? QStringLiteral("DUP") : q.notes;
    const QString gap = QStringLiteral("  ");
    return QLatin1Char(' ') + right(q.date, 8) + gap + right(q.time, 5) + gap + right(q.band, 5) +
           gap + left(q.mode, 4) + gap + left(q.call, 11) + gap + left(q.rsts, 3) + gap +
           serialField(q.nrS) + gap + left(q.rstr, 3) + gap + serialField(q.nrR) + gap +
           right(q.qra, 6) + gap + right(q.qrb, 5) + gap + right(q.pts, 6) + gap + right(note, 3);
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
