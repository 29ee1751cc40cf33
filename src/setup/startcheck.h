#pragma once
// Start-up's look at a contest folder whose log database is missing, a file
// of 0 bytes, or a valid database without a QSO: do the files beside it hold
// QSOs? The text logs' QSO lines, the EDI files' QSO records and the rows of
// the snapshot "Log/base.log" are counted, by reading only, and the question
// for the operator is worded from them, so a lost database is never taken
// for a new contest without a word, and the snapshot that could restore the
// log is not overwritten by the first save.

#include <QList>
#include <QString>
#include <QStringList>

namespace setup {

// The QSO lines of a text log ("Log/sum.log" or a band log): lines whose
// third field is a band value of the band table (the column header, the
// station line, the summary and the footer are none).
int textLogQsoLines(const QStringList &lines);
// The QSO records of an EDI file: the non-empty lines after "[QSORecords"
// up to the next section line ("[END...").
int ediQsoRecords(const QStringList &lines);

struct FileQsos {
    QString path; // relative to the contest folder, "/" between folders
    int qsos = 0; // QSO lines, records or rows
    bool unreadable = false;
};

struct FolderQsos {
    // Every file that holds at least one QSO or that exists and could not be
    // read (it may hold some): sum.log, the band logs, every EDI file of the
    // band folders (whatever own call names it) and the snapshot.
    QList<FileQsos> files;
    int snapshotRows = 0;            // the QSOs a reload of the snapshot brings back
    bool snapshotUnreadable = false; // a snapshot is there but cannot be read
    bool ediRecords = false;         // an EDI file holds a QSO record

    bool holdsQsos() const { return !files.isEmpty(); }
};

// Reads the folder's log files; writes nothing.
FolderQsos findFolderQsos(const QString &startDir);

enum class DatabaseState {
    Missing,   // no file where the data link points
    ZeroBytes, // a file of 0 bytes
    NoQsos,    // a valid database whose "CONTEST" is empty
};

struct StartQuestion {
    enum class Offer {
        None,     // start as always: nothing to ask
        Reload,   // "Так" loads the snapshot into the log
        EmptyLog, // nothing to reload: "Так" goes on with an empty log
        Notice,   // only a warning; the start goes on
    };
    Offer offer = Offer::None;
    // "Ні" (the default) ends the program before anything is written; when
    // false it goes on with the log as it is.
    bool noEnds = true;
    QString text;
};

// What start-up asks, worded in Ukrainian: what was found (the database
// state at `dbPath`, each file with its QSOs), then the offer. A folder whose
// files hold no QSO asks nothing. A missing or 0-byte database offers the
// reload when the snapshot has rows, else an empty log; "Ні" ends. A valid
// empty database is an existing log: the reload is offered when the
// snapshot has rows, "Ні" going on with the empty log; EDI records without
// a snapshot are reported, and text-log lines alone (what deleting every
// QSO leaves) ask nothing.
StartQuestion startQuestion(DatabaseState state, const QString &dbPath, const FolderQsos &found);

} // namespace setup
