#pragma once
// The new contest: the log emptied and the whole file set written anew as one
// step that a kill cannot leave half done. Every new file is first written
// under a temporary name; then one transaction empties "CONTEST" and records
// what remains to be done with the files (each prepared file put in place,
// each worked-square file removed, see filesteps.h); only after its COMMIT
// are the files moved. A kill before the COMMIT leaves the old log and its
// files (the next start removes the temporary files); a kill after it leaves
// the steps owed, and the next start completes them. A failure before the
// COMMIT changes nothing.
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

// The worked-square files the program writes, as they exist: per band the
// history "Data/loc<suffix>.dat" and the list "Data/loc<suffix>.qth", so a
// new contest's summaries and grids show only its own squares. Every other
// file of the data folder (a locator list saved there, a copy of an old
// history) is not among them.
QStringList workedSquareFiles(const QString &startDir);

struct NewContestResult {
    bool started = false; // the log is empty (the files follow, now or at the next start)
    QString error;        // why nothing changed (started false)
    QStringList warnings; // what failed after the start, reported
};

// Empties "CONTEST" (every band; "WKDLOC" stays), writes the file set anew
// for `station` with every band's "CToSc=" at 0, removes the worked-square
// files and writes the now empty snapshot "Log/base.log". `inTransaction`
// runs inside the emptying transaction (what the old log still owed its
// files is dropped there); when it throws, nothing changes. `stepDone`
// (tests) is called as each step completes.
NewContestResult startNewContest(platform::Database &db, const QString &startDir,
                                 const OwnStation &station, QDate localToday,
                                 const std::function<void()> &inTransaction = {},
                                 const std::function<void(const char *)> &stepDone = {});

} // namespace setup
