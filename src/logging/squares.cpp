/*
 * Builds the worked-square rows from a band's records and merges them into the rows already on
 * file. squareRows and squareRowOf format rows with locatorSquareRow. mergeSquareRows combines old
 * and new rows in case-insensitive order without duplicates, and reduceSquareList keeps one row
 * per square for the list. locatorSummaryLines wraps that list in the summary's header and footer.
 */
#include "logging/squares.h"

#include "common/bands.h"
#include "common/qtext.h"
#include "logging/textlogs.h"

#include <QHash>
#include <algorithm>

namespace logging {

namespace {

bool validBand(int bandIndex) {
    return bandIndex >= 0 && bandIndex < int(quill::kBands.size());
}

QString dataFile(const QString &startDir, int bandIndex, const char *extension) {
    // An unknown band gives an empty path instead of a file name.
    if (!validBand(bandIndex))
        return {};
    return startDir + QStringLiteral("/Data/loc") + quill::qs(quill::kBands[bandIndex].suffix) +
           QLatin1String(extension);
}

} // namespace

QString locatorSquareRow(const QString &square, int count, const QString &call, const QString &date,
                         const QString &time, const QString &qra, const QString &qrb) {
    const QString gap = QStringLiteral("  ");
    // The widths 1+4+2+4+2+13+2+8+2+5+2+6+2+5 sum to kSquareRowLength. rightJustified and
    // leftJustified pad but do not cut, so a longer value makes the row longer.
    return QLatin1Char(' ') + square.rightJustified(4) + gap +
           QString::number(count).rightJustified(4) + gap + call.leftJustified(13) + gap +
           date.rightJustified(8) + gap + time.rightJustified(5) + gap + qra.rightJustified(6) +
           gap + qrb.rightJustified(5);
}

QStringList squareRows(const quill::QsoRecords &records) {
    QStringList rows;
    QHash<QString, int> counts;
    for (const auto &q : records) {
        const QString square = q.qra.left(4);
        // A QRA shorter than four characters has no square, so the record gives no row and is not
        // counted.
        if (square.size() < 4)
            continue;
        // operator[] starts a new square at 0, so the square's first QSO counts 1.
        const int count = ++counts[square];
        rows.append(locatorSquareRow(square, count, q.call, q.date, q.time, q.qra, q.qrb));
    }
    return rows;
}

QString squareRowOf(const quill::QsoRecords &records, qsizetype index) {
    if (index < 0 || index >= records.size())
        return {};
    const quill::QsoRecord &q = records[index];
    const QString square = q.qra.left(4);
    if (square.size() < 4)
        return {};
    int count = 0;
    // Counting every record from the start up to index gives the same count squareRows gives that
    // record, because startsWith a four-character square matches left(4).
    for (qsizetype i = 0; i <= index; ++i)
        if (records[i].qra.startsWith(square))
            ++count;
    return locatorSquareRow(square, count, q.call, q.date, q.time, q.qra, q.qrb);
}

QStringList mergeSquareRows(const QStringList &existing, const QStringList &rows) {
    const auto less = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    };
    const auto same = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    // The files are held in row order, so a save usually adds its row to a
    // sorted list: found by binary search instead of sorting the history.
    const bool ordered = std::adjacent_find(existing.begin(), existing.end(),
                                            [&](const QString &a, const QString &b) {
                                                // The !less test also rejects equal neighbours, so
                                                // only a strictly increasing list takes the fast
                                                // path.
                                                return !less(a, b);
                                            }) == existing.end();
    // Up to 16 new rows are placed one at a time by binary search; a larger batch or an unordered
    // list is sorted whole.
    if (ordered && rows.size() <= 16) {
        QStringList out = existing;
        for (const QString &row : rows) {
            const auto at = std::lower_bound(out.begin(), out.end(), row, less);
            // Checking the element at the lower bound for an equal line drops a row already held,
            // including one inserted earlier in this loop.
            if (at == out.end() || !same(*at, row))
                out.insert(at, row);
        }
        return out;
    }
    QStringList all = existing + rows;
    // stable_sort keeps existing lines ahead of equal new ones, so unique keeps the existing copy.
    std::stable_sort(all.begin(), all.end(), less);
    all.erase(std::unique(all.begin(), all.end(), same), all.end());
    return all;
}

QStringList reduceSquareList(const QStringList &rows) {
    QStringList kept;
    for (const QString &row : rows) {
        // A row shorter than kSquareRowLength is dropped, so a blank or truncated line never
        // counts as a square.
        if (row.size() < kSquareRowLength)
            continue;
        // Replacing only the last kept row relies on the input being in row order, where all rows
        // of one square sit next to each other.
        if (!kept.isEmpty() && kept.last().left(5) == row.left(5))
            kept.last() = row;
        else
            kept.append(row);
    }
    return kept;
}

QStringList workedSquaresHistory(const QStringList &existingHistory,
                                 const quill::QsoRecords &bandRecords) {
    return mergeSquareRows(existingHistory, squareRows(bandRecords));
}

QStringList workedSquaresList(const QStringList &existingList,
                              const quill::QsoRecords &bandRecords) {
    return reduceSquareList(mergeSquareRows(existingList, squareRows(bandRecords)));
}

QStringList locatorSummaryLines(int bandIndex, const QString &ownCallText,
                                const QString &ownLocator, const QStringList &reducedList) {
    const QString label =
        validBand(bandIndex) ? quill::qs(quill::kBands[bandIndex].summaryLabel) : QString();
    QStringList out{QString(),
                    label + ownCallText + QStringLiteral(" from ") + ownLocator +
                        QStringLiteral(": Total WWLs - ") + QString::number(reducedList.size()),
                    QString(),
                    QStringLiteral(" WWLs  QSOs  LASTCALL       DATE      TIME   QRA       QRB"),
                    QString()};
    out += reducedList;
    // The total in the second line counts the rows of the list it is given, so it counts squares
    // only when that list has been reduced.
    out += logFooter();
    return out;
}

QString squareHistoryPath(const QString &startDir, int bandIndex) {
    return dataFile(startDir, bandIndex, ".dat");
}

QString squareListPath(const QString &startDir, int bandIndex) {
    return dataFile(startDir, bandIndex, ".qth");
}

} // namespace logging
