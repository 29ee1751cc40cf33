#include "logcore/newcontest.h"

#include "logcore/owed.h"
#include "platform/database.h"
#include "setup/filesteps.h"
#include "setup/preparedfiles.h"

namespace logcore {

setup::NewContestResult startNewContest(platform::Database &db, const QString &startDir,
                                        const setup::OwnStation &station, QDate localToday,
                                        const std::function<void(const char *)> &stepDone) {
    const auto step = [&stepDone](const char *what) {
        if (stepDone)
            stepDone(what);
    };
    setup::NewContestResult r;
    // A step an earlier run left owed is finished first: its files are the
    // current contest's.
    QStringList owed;
    if (!setup::completeFileSteps(db, startDir, &owed)) {
        r.error = owed.join(QLatin1Char('\n'));
        return r;
    }
    setup::PreparedFiles files;
    // No band's points carry over: every "CToSc=" starts at 0.
    if (!setup::prepareFileSetAnew(startDir, station, {}, localToday, &files, &r.error))
        return r;
    step("prepared");
    QList<setup::FileStep> steps;
    for (const auto &s : files.staged())
        steps.append({setup::FileStep::Kind::Move, s.temp, s.path});
    for (const QString &square : setup::workedSquareFiles(startDir))
        steps.append({setup::FileStep::Kind::Remove, square, QString()});
    try {
        ensureOwedTable(db);
        db.transaction([&] {
            platform::Statement del(db, "DELETE FROM \"CONTEST\"");
            del.step();
            // The old log's owed outputs go with it, its snapshot's too: the
            // fresh file set is the empty log's, and the snapshot keeps the
            // old contest for the reload until the first save writes it.
            dropAllOwed(db);
            setup::recordFileSteps(db, startDir, steps);
        });
    } catch (const std::exception &e) {
        r.error = QString::fromStdString(e.what());
        return r; // the prepared files go with `files`
    }
    // From here the prepared files belong to the recorded steps.
    files.release();
    r.started = true;
    step("committed");
    setup::completeFileSteps(db, startDir, &r.warnings, stepDone);
    return r;
}

} // namespace logcore
