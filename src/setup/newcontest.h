#pragma once
// The new contest: the log emptied and the whole file set written anew as one
// step. Every new file is first written under a temporary name and the
// worked-square files are set aside; only then is "CONTEST" emptied, in one
// transaction that also puts the new files in place. So a failure at any
// point leaves the old log, the database and every file as they were, and a
// success never leaves some bands old and some new.
//
// Main thread only, like the Database it works on.

#include "setup/logfileset.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {
class Database;
}

namespace setup {

// The worked-square files of the data folder, the histories "Data/loc*.dat"
// and the lists "Data/loc*.qth" of every band: a new contest's summaries and
// grids show only its own squares.
QStringList workedSquareFiles(const QString &startDir);

struct NewContestResult {
    bool started = false; // the log is empty and the new file set in place
    QString error;        // why nothing changed (started false)
    QStringList warnings; // what failed after the start (the snapshot), reported
};

// Empties "CONTEST" (every band; "WKDLOC" stays), writes the file set anew
// for `station` with every band's "CToSc=" at 0, removes the worked-square
// files and writes the now empty snapshot "Log/base.log". `inTransaction`
// runs inside the emptying transaction (what the old log still owed its
// files is dropped there); when it throws, nothing changes.
NewContestResult startNewContest(platform::Database &db, const QString &startDir,
                                 const OwnStation &station, QDate localToday,
                                 const std::function<void()> &inTransaction = {});

} // namespace setup
