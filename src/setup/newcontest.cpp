#include "setup/newcontest.h"

#include "common/bands.h"
#include "logging/snapshot.h"
#include "logging/squares.h"
#include "platform/database.h"
#include "setup/filesteps.h"
#include "setup/preparedfiles.h"

#include <QFileInfo>

namespace setup {

QStringList workedSquareFiles(const QString &startDir) {
    QStringList paths;
    for (int band = 0; band < int(quill::kBands.size()); ++band)
        for (const QString &path :
             {logging::squareHistoryPath(startDir, band), logging::squareListPath(startDir, band)})
            if (const QFileInfo fi(path); fi.exists() && !fi.isDir())
                paths << path;
    return paths;
}

NewContestResult startNewContest(platform::Database &db, const QString &startDir,
                                 const OwnStation &station, QDate localToday,
                                 const std::function<void()> &inTransaction,
                                 const std::function<void(const char *)> &stepDone) {
    const auto step = [&stepDone](const char *what) {
        if (stepDone)
            stepDone(what);
    };
    NewContestResult r;
    // A step an earlier run left owed is finished first: its files are the
    // current contest's.
    QStringList owed;
    if (!completeFileSteps(db, startDir, &owed)) {
        r.error = owed.join(QLatin1Char('\n'));
        return r;
    }
    PreparedFiles files;
    // No band's points carry over: every "CToSc=" starts at 0.
    if (!prepareFileSetAnew(startDir, station, {}, localToday, &files, &r.error))
        return r;
    step("prepared");
    QList<FileStep> steps;
    for (const auto &s : files.staged())
        steps.append({FileStep::Kind::Move, s.temp, s.path});
    for (const QString &square : workedSquareFiles(startDir))
        steps.append({FileStep::Kind::Remove, square, QString()});
    try {
        db.transaction([&] {
            platform::Statement del(db, "DELETE FROM \"CONTEST\"");
            del.step();
            if (inTransaction)
                inTransaction();
            recordFileSteps(db, startDir, steps);
        });
    } catch (const std::exception &e) {
        r.error = QString::fromStdString(e.what());
        return r; // the prepared files go with `files`
    }
    // From here the prepared files belong to the recorded steps.
    files.release();
    r.started = true;
    step("committed");
    completeFileSteps(db, startDir, &r.warnings, stepDone);
    QString error;
    if (!logging::saveSnapshot(db, logging::snapshotPath(startDir), &error))
        r.warnings << error;
    step("snapshot");
    return r;
}

} // namespace setup
