#pragma once
// File steps a commit leaves to be done: a step that changes the log and a
// whole set of files (the new contest) records, in the transaction that
// changes the log, which prepared files go in place and which files go, and
// does them only after the COMMIT. Whatever a kill leaves undone is finished
// at the next start, so the files always end in step with the log: the old
// contest's before the COMMIT, the new contest's after it.
//
// The steps are kept in the table "FILESTEPS" beside "CONTEST", paths
// relative to the contest folder (the folder may be moved between runs).
// Main thread only, like the Database.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {
class Database;
}

namespace setup {

struct FileStep {
    enum class Kind { Move, Remove };
    Kind kind = Kind::Move;
    QString from; // Move: the prepared file; Remove: the file that goes
    QString to;   // Move: the file it becomes
};

// Records the steps (absolute paths under `startDir`); call it inside the
// transaction that changes the log.
void recordFileSteps(platform::Database &db, const QString &startDir, const QList<FileStep> &steps);

// True when a step is still owed.
bool fileStepsOwed(platform::Database &db);

// Does every owed step in the order recorded (a move whose prepared file is
// gone was done already; a file already gone is removed), syncs the folders
// and clears the record. A step that fails stays owed for the next start and
// is named in `errors`; the others are done all the same.
// `stepDone` (tests) is called after each step.
bool completeFileSteps(platform::Database &db, const QString &startDir,
                       QStringList *errors = nullptr,
                       const std::function<void(const char *)> &stepDone = {});

// Removes the temporary files of this program's own naming (a rewrite's or
// a prepared set's, platform::isOwnTemporary) that a kill left in the
// contest folder, "Log/", the band folders and "Data/" themselves: regular
// files only, never through a symbolic link (a folder of these that is a
// link is not looked into), nothing outside the contest folder. Every other
// file stays, and so do the files a step still owes (`keep`). Start-up runs
// it while no file is being written: the folder is locked against a second
// copy (folderlock.h). Returns the paths removed.
QStringList removeStaleTemporaries(const QString &startDir, const QStringList &keep = {});

} // namespace setup
