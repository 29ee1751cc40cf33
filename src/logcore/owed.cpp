/*
 * Keeps a table, "OWED", of the outputs the log still owes its files; each row is a kind name, a
 * band and a QSO row id. Callers record debts with owe() or oweBands() inside the transaction of
 * their change. They read debts with isOwed() or owedOutputs(), and settle them with clearOwed()
 * by row id or with the drop functions. ensureOwedTable() has to run before any of these, since
 * each one takes the table as given.
 */
#include "logcore/owed.h"

#include "common/bands.h"
#include "platform/database.h"

#include <QScopeGuard>

#include <sqlite3.h>

namespace logcore {

namespace {

// Gives the text stored in KIND. Output::Snapshot, and any value outside the named cases, falls
// through to "snapshot". owedOutputs() turns text back into a kind by comparing against these same
// names.
const char *kindName(Output k) {
    switch (k) {
    case Output::Journal:
        return "journal";
    case Output::Edi:
        return "edi";
    case Output::Squares:
        return "squares";
    case Output::BandLog:
        return "bandlog";
    case Output::SumLog:
        return "sumlog";
    case Output::Rescore:
        return "rescore";
    case Output::Snapshot:
        break;
    }
    return "snapshot";
}

} // namespace

// The UNIQUE constraint covers all three columns, and that is what makes owing twice leave one
// row. Band and QSO default to -1, so two debts such as SumLog with (-1, -1) also collide.
void ensureOwedTable(platform::Database &db) {
    db.exec("CREATE TABLE IF NOT EXISTS \"OWED\" (\"KIND\" TEXT NOT NULL, \"BAND\" INTEGER NOT "
            "NULL, \"QSO\" INTEGER NOT NULL, UNIQUE (\"KIND\", \"BAND\", \"QSO\"))");
}

qint64 owe(platform::Database &db, Output kind, int band, qint64 qso) {
    platform::Statement st(db, "INSERT OR IGNORE INTO OWED (KIND, BAND, QSO) VALUES (?, ?, ?)");
    st.bind(1, QString::fromLatin1(kindName(kind)));
    st.bind(2, qint64(band));
    st.bind(3, qso);
    st.step();
    // INSERT OR IGNORE changes no row when the entry already exists, so sqlite3_changes is 0. For
    // example, owe(db, Output::Edi, 2) returns a new row id on the first call and -1 on the
    // second.
    return sqlite3_changes(db.handle()) == 1 ? sqlite3_last_insert_rowid(db.handle()) : -1;
}

void oweBands(platform::Database &db, const QList<int> &bands, bool ediOutput, bool snapshot) {
    bool touched = false;
    for (const int b : bands) {
        // Indexes outside quill::kBands are skipped without owing anything for them.
        if (b < 0 || b >= int(quill::kBands.size()))
            continue;
        touched = true;
        if (ediOutput)
            owe(db, Output::Edi, b);
        owe(db, Output::Squares, b);
        owe(db, Output::BandLog, b);
    }
    // The text logs follow the log: a change that is no append rewrites
    // sum.log with the bands' logs.
    if (touched)
        owe(db, Output::SumLog);
    // The snapshot is owed whenever asked, even when no band was valid. sum.log is not: it needs
    // at least one valid band.
    if (snapshot)
        owe(db, Output::Snapshot);
}

QList<int> allBands() {
    QList<int> all;
    for (int b = 0; b < int(quill::kBands.size()); ++b)
        all << b;
    return all;
}

bool isOwed(platform::Database &db, Output kind) {
    platform::Statement st(db, "SELECT EXISTS (SELECT 1 FROM OWED WHERE KIND = ?)");
    st.bind(1, QString::fromLatin1(kindName(kind)));
    // EXISTS always yields one row of 0 or 1; step() failing counts as not owed.
    return st.step() && st.int64(0) != 0;
}

QList<OwedOutput> owedOutputs(platform::Database &db) {
    QList<OwedOutput> out;
    platform::Statement st(db, "SELECT rowid, KIND, BAND, QSO FROM OWED ORDER BY rowid");
    while (st.step()) {
        OwedOutput o;
        o.id = st.int64(0);
        const QString kind = st.text(1);
        // A KIND text that matches no name leaves o.kind at the struct's default,
        // Output::Snapshot.
        for (const Output k : {Output::Journal, Output::Edi, Output::Squares, Output::BandLog,
                               Output::Snapshot, Output::SumLog, Output::Rescore})
            if (kind == QLatin1String(kindName(k)))
                o.kind = k;
        o.band = int(st.int64(2));
        o.qso = st.int64(3);
        out.append(o);
    }
    return out;
}

void clearOwed(platform::Database &db, const QList<qint64> &ids) {
    if (ids.isEmpty())
        return;
    // A clear lost to a power cut only makes the files be written once more
    // (every output is written whole, a journal line never twice): it need
    // not wait for the disk.
    db.exec("PRAGMA synchronous = NORMAL");
    // The guard sets FULL back on every way out, including when the transaction throws.
    const auto full = qScopeGuard([&db] { db.exec("PRAGMA synchronous = FULL"); });
    db.transaction([&] {
        platform::Statement st(db, "DELETE FROM OWED WHERE rowid = ?");
        for (const qint64 id : ids) {
            st.bind(1, id);
            st.step();
            // The reset lets the one prepared statement be bound again for the next id.
            st.reset();
        }
    });
}

void dropOwed(platform::Database &db, Output kind) {
    platform::Statement st(db, "DELETE FROM OWED WHERE KIND = ?");
    st.bind(1, QString::fromLatin1(kindName(kind)));
    st.step();
}

// The row is deleted only while it still holds this kind; otherwise no row matches and nothing
// happens.
void dropOwedEntry(platform::Database &db, Output kind, qint64 id) {
    platform::Statement st(db, "DELETE FROM OWED WHERE rowid = ? AND KIND = ?");
    st.bind(1, id);
    st.bind(2, QString::fromLatin1(kindName(kind)));
    st.step();
}

void dropAllOwed(platform::Database &db) {
    platform::Statement st(db, "DELETE FROM OWED");
    st.step();
}

} // namespace logcore
