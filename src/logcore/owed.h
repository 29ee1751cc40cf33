#pragma once
// Outputs the log still owes its files. Every commit that changes what a
// file derived from the log must show records, in the same transaction, the
// outputs it owes (table "OWED" beside "CONTEST"); an output clears its entry
// once it has been written safely. Whatever a kill or a full disk leaves
// owed is paid at the next start and before the next save, so every file
// follows the database.
//
// Main thread only, like the Database.

#include <QList>
#include <QString>

namespace platform {
class Database;
}

namespace logcore {

enum class Output {
    Journal,  // a saved QSO's line appended to "Log/sum.log" and to its band log
    Edi,      // the band's EDI file
    Squares,  // the band's worked-square history, list and summary
    BandLog,  // the band's text log written whole from the log (an entry of
              // an older version owed its summary line: the whole file pays it)
    Snapshot, // "Log/base.log"
    SumLog,   // "Log/sum.log" written whole from the log
    Rescore,  // every QSO scored again from the committed own locator
};

struct OwedOutput {
    qint64 id = 0; // the entry's row id
    Output kind = Output::Snapshot;
    int band = -1;   // Journal, Edi, Squares, BandLog
    qint64 qso = -1; // Journal: the QSO's row id in "CONTEST"
};

// Creates the table when it is missing (a database of an older version).
void ensureOwedTable(platform::Database &db);

// Records an output as owed; the same output owed twice is one entry. Call it
// inside the transaction that makes the change. Returns the row id of the
// entry this call added, or -1 when the output was owed already.
qint64 owe(platform::Database &db, Output kind, int band = -1, qint64 qso = -1);

// Records what a change of the table owes the bands it touched: each band's
// EDI file (with EDI output on), worked-square files and text log, sum.log,
// and with `snapshot` the snapshot. Call it inside the transaction that
// makes the change.
void oweBands(platform::Database &db, const QList<int> &bands, bool ediOutput, bool snapshot);

// Every band of the contest (indexes into quill::kBands), for a change of
// the whole log.
QList<int> allBands();

// Whether an output of `kind` is owed.
bool isOwed(platform::Database &db, Output kind);

// Every owed output in the order it was recorded; empty (and cheap) when the
// files are in step.
QList<OwedOutput> owedOutputs(platform::Database &db);

// Clears the entries that were paid, in one transaction.
void clearOwed(platform::Database &db, const QList<qint64> &ids);

// Drops the owed outputs of one kind, inside the transaction that pays them.
void dropOwed(platform::Database &db, Output kind);

// Drops the one entry `id` (as owe() returned it) when it is still an owed
// output of `kind`: what another change owed stays.
void dropOwedEntry(platform::Database &db, Output kind, qint64 id);

// Drops every owed output, for a change that replaces all the files the log
// owed (a new contest). Call it inside the transaction that makes the change.
void dropAllOwed(platform::Database &db);

} // namespace logcore
