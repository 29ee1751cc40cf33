#pragma once
// The new contest's files and what it tells: the worked-square files that
// go with the old contest, and the outcome the new-contest window shows.
// The log core runs the new contest itself (logcore::startNewContest).

#include <QString>
#include <QStringList>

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

} // namespace setup
