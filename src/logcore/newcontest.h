#pragma once
// The new contest: the log emptied and the whole file set written anew as one
// step that a kill cannot leave half done. Every new file is first written
// under a temporary name; then one transaction empties "CONTEST", drops what
// the old log still owed its files and records what remains to be done with
// the files (each prepared file put in place, each worked-square file
// removed, see setup/filesteps.h); only after its COMMIT are the files
// moved. A kill before the COMMIT leaves the old log and its files (the next
// start removes the temporary files); a kill after it leaves the steps owed,
// and the next start completes them. A failure before the COMMIT changes
// nothing. The snapshot "Log/base.log" is left as it was: the reload
// (Ctrl+F5) brings the old contest back until the first save writes it.
//
// Main thread only, like the Database it works on.

#include "setup/logfileset.h"
#include "setup/newcontest.h"

#include <QDate>
#include <QString>

#include <functional>

namespace platform {
class Database;
}

namespace logcore {

// Empties "CONTEST" (every band; "WKDLOC" stays), writes the file set anew
// for `station` with every band's "CToSc=" at 0 and removes the
// worked-square files (setup::workedSquareFiles); the snapshot is neither
// written nor owed. `stepDone` (tests) is called as each step completes.
setup::NewContestResult startNewContest(platform::Database &db, const QString &startDir,
                                        const setup::OwnStation &station, QDate localToday,
                                        const std::function<void(const char *)> &stepDone = {});

} // namespace logcore
