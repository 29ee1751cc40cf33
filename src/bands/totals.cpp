/*
 * Computes the whole-log points and squares, tests for dupes, loads CONTEST records from the
 * database and presents either a loaded list or a DataSet view as Rows. Each Rows holds closures
 * over its source, so the source must outlive it, and the figures only read rows through count,
 * text and id.
 */
#include "bands/totals.h"

#include "common/qsofields.h"
#include "logging/scoring.h"
#include "platform/database.h"
#include "platform/dataset.h"

#include <QSet>

namespace bands {

using namespace quill;

// The row's texts are packed into a QsoRecord so that the warning wording comes from
// logging::notWholeNumberWarning, the same as the band figures use.
void FigureWarnings::add(const Rows &rows, int r, const char *field) {
    quill::QsoRecord q;
    q.call = rows.text(r, Call);
    q.band = rows.text(r, BandF);
    q.date = rows.text(r, Date);
    q.time = rows.text(r, Time);
    q.pts = rows.text(r, Pts);
    q.qrb = rows.text(r, Qrb);
    messages << logging::notWholeNumberWarning(q, field);
}

bool isDupe(const Rows &rows, int row) {
    // This is an exact text match: a NOTES value with other case or extra words is not a dupe.
    return rows.text(row, Notes) == QLatin1String(kDupeNote.data(), qsizetype(kDupeNote.size()));
}

namespace {

qint64 numberOrZero(const Rows &rows, int r, int field, const char *name, FigureWarnings *w) {
    const QString text = rows.text(r, field);
    if (auto v = wholeNumber(text))
        return *v;
    // Returning 0 after reporting keeps one bad record from stopping the sum.
    if (w)
        w->add(rows, r, name);
    return 0;
}

} // namespace

LogTotals logTotals(const Rows &rows, FigureWarnings *warnings) {
    LogTotals t;
    QSet<QString> squares;
    const int n = rows.count();
    for (int r = 0; r < n; ++r) {
        if (isDupe(rows, r))
            continue;
        t.points += numberOrZero(rows, r, Pts, "PTS", warnings);
        const QString qra = rows.text(r, Qra);
        // An empty QRA adds no square, and a QRA shorter than four characters counts as its whole
        // text.
        if (!qra.isEmpty())
            squares.insert(qra.left(4));
    }
    t.squares = int(squares.size());
    return t;
}

namespace {

QList<QStringList> loadRecords(platform::Statement &st) {
    QList<QStringList> out;
    while (st.step()) {
        QStringList r;
        // Fourteen columns: "SELECT rowid, *" puts the rowid first, followed by the table's
        // fields.
        r.reserve(14);
        for (int c = 0; c < 14; ++c)
            r << st.text(c);
        out << r;
    }
    return out;
}

} // namespace

QList<QStringList> loadBandRecords(platform::Database &db, const QString &bandValue) {
    // Ordering by rowid keeps the records in the order they were logged.
    platform::Statement st(db, "SELECT rowid, * FROM CONTEST WHERE BAND = ? ORDER BY rowid");
    st.bind(1, bandValue);
    return loadRecords(st);
}

QList<QStringList> loadAllRecords(platform::Database &db) {
    platform::Statement st(db, "SELECT rowid, * FROM CONTEST ORDER BY rowid");
    return loadRecords(st);
}

// The lambdas capture the list by reference, so it must outlive the Rows. QList::value returns an
// empty text for a field past the end.
Rows rowsOf(const QList<QStringList> &records) {
    // Column 0 holds the rowid; the fields follow.
    return {[&records] { return int(records.size()); },
            [&records](int r, int f) { return records[r].value(f + 1); },
            [&records](int r) { return records[r].value(0).toLongLong(); }};
}

// Only a pointer to the table is captured, so every call reads the view as it is at that moment.
Rows viewRows(const platform::DataSet &table) {
    const platform::DataSet *t = &table;
    return {[t] { return t->viewRowCount(); }, [t](int r, int f) { return t->viewText(r, f); },
            [t](int r) { return t->viewRowId(r); }};
}

} // namespace bands
