#include "bands/totals.h"

#include "common/qsofields.h"
#include "platform/database.h"
#include "platform/dataset.h"

#include <QSet>

namespace bands {

using namespace quill;

void FigureWarnings::add(qint64 id, const QString &call, const char *field, const QString &value) {
    messages << QStringLiteral("Record %1 (%2): %3 \"%4\" is not a whole number and counts as 0")
                    .arg(id)
                    .arg(call, QString::fromLatin1(field), value);
}

bool isDupe(const Rows &rows, int row) {
    return rows.text(row, Notes) == QLatin1String(kDupeNote.data(), qsizetype(kDupeNote.size()));
}

namespace {

qint64 numberOrZero(const Rows &rows, int r, int field, const char *name, FigureWarnings *w) {
    const QString text = rows.text(r, field);
    if (auto v = wholeNumber(text))
        return *v;
    if (w)
        w->add(rows.id(r), rows.text(r, Call), name, text);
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
        if (!qra.isEmpty())
            squares.insert(qra.left(4));
    }
    t.squares = int(squares.size());
    return t;
}

BandFigures bandFigures(const Rows &rows, const QString &bandValue, FigureWarnings *warnings) {
    BandFigures f;
    QSet<QString> squares;
    const int n = rows.count();
    for (int r = 0; r < n; ++r) {
        if (rows.text(r, BandF) != bandValue)
            continue;
        ++f.count;
        if (auto s = wholeNumber(rows.text(r, NrS)))
            f.maxSerial = std::max(f.maxSerial, *s);
        // REG1TEST: a dupe carries no points, adds no square and is no best DX.
        if (isDupe(rows, r)) {
            ++f.dupes;
            continue;
        }
        f.points += numberOrZero(rows, r, Pts, "PTS", warnings);
        const QString qrbText = rows.text(r, Qrb);
        if (const auto qrb = wholeNumber(qrbText)) {
            if (*qrb >= f.bestQrb) {
                f.bestQrb = *qrb;
                f.bestFound = true;
                f.bestCall = rows.text(r, Call);
                f.bestQra = rows.text(r, Qra);
            }
        } else if (warnings) {
            warnings->add(rows.id(r), rows.text(r, Call), "QRB", qrbText);
        }
        const QString qra = rows.text(r, Qra);
        if (!qra.isEmpty())
            squares.insert(qra.left(4));
    }
    f.squares = int(squares.size());
    if (f.squares == 0)
        f.points = 0;
    return f;
}

namespace {

QList<QStringList> loadRecords(platform::Statement &st) {
    QList<QStringList> out;
    while (st.step()) {
        QStringList r;
        r.reserve(14);
        for (int c = 0; c < 14; ++c)
            r << st.text(c);
        out << r;
    }
    return out;
}

} // namespace

QList<QStringList> loadBandRecords(platform::Database &db, const QString &bandValue) {
    platform::Statement st(db, "SELECT rowid, * FROM CONTEST WHERE BAND = ? ORDER BY rowid");
    st.bind(1, bandValue);
    return loadRecords(st);
}

QList<QStringList> loadAllRecords(platform::Database &db) {
    platform::Statement st(db, "SELECT rowid, * FROM CONTEST ORDER BY rowid");
    return loadRecords(st);
}

Rows rowsOf(const QList<QStringList> &records) {
    // Column 0 holds the rowid; the fields follow.
    return {[&records] { return int(records.size()); },
            [&records](int r, int f) { return records[r].value(f + 1); },
            [&records](int r) { return records[r].value(0).toLongLong(); }};
}

Rows viewRows(const platform::DataSet &table) {
    const platform::DataSet *t = &table;
    return {[t] { return t->viewRowCount(); }, [t](int r, int f) { return t->viewText(r, f); },
            [t](int r) { return t->viewRowId(r); }};
}

QString nextSerialText(qint64 maxSerial) {
    return QStringLiteral("%1").arg(std::max<qint64>(maxSerial, 0) + 1, 3, 10, QLatin1Char('0'));
}

} // namespace bands
