#pragma once
// The band's worked-square files: the history "Data/loc<suffix>.dat" (one
// row per QSO as it was logged), the list "Data/loc<suffix>.qth" (one row per
// square; it keeps the squares of earlier contests) and the summary
// "<OwnCall><suffix>.qra" in the band folder. The grid windows read
// characters 2-5 of every row as the square.

#include "common/qso.h"

#include <QString>
#include <QStringList>

namespace logging {

// " %4s  %4s  %-13s  %8s  %5s  %6s  %5s": square, count, call, date, time,
// locator, km; 58 characters when every value fits its width.
QString locatorSquareRow(const QString &square, int count, const QString &call, const QString &date,
                         const QString &time, const QString &qra, const QString &qrb);
inline constexpr int kSquareRowLength = 58;

// One row per record with a square (the first four characters of QRA), in
// log order, each counting the band's QSOs in that square up to and including
// it (dupes count like all others): the row that QSO's post wrote.
QStringList squareRows(const quill::QsoRecords &bandRecords);

// The row that the post of `records[index]` writes: its square and the
// number of the band's QSOs in that square up to and including it (the last
// row of squareRows when `index` is the last record); empty when its QRA has
// no square.
QString squareRowOf(const quill::QsoRecords &bandRecords, qsizetype index);

// `existing` and `rows` as one list in row order (whole lines, letter case
// ignored: blank before digits before letters), a line equal to one already
// held dropped.
QStringList mergeSquareRows(const QStringList &existing, const QStringList &rows);

// The list's reduction: rows shorter than 58 characters go, and of rows
// beginning with the same five characters (blank and square) only the last
// in row order, the one with the highest count, stays.
QStringList reduceSquareList(const QStringList &rows);

// New history: the existing history with the rows of the band's records.
QStringList workedSquaresHistory(const QStringList &existingHistory,
                                 const quill::QsoRecords &bandRecords);
// New list: the existing list with the rows of the band's records, reduced.
QStringList workedSquaresList(const QStringList &existingList,
                              const quill::QsoRecords &bandRecords);

// The summary written after a post: empty line; "<label><call> from <locator>:
// Total WWLs - N"; empty line; column header; empty line; the reduced list;
// the log footer. N is the number of rows.
QStringList locatorSummaryLines(int bandIndex, const QString &ownCallText,
                                const QString &ownLocator, const QStringList &reducedList);

// StartDir/Data/loc<suffix>.dat and .qth
QString squareHistoryPath(const QString &startDir, int bandIndex);
QString squareListPath(const QString &startDir, int bandIndex);

} // namespace logging
