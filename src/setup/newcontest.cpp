#include "setup/newcontest.h"

#include "logging/snapshot.h"
#include "platform/database.h"
#include "setup/preparedfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace setup {

namespace {

// The worked-square files moved to hidden names beside themselves until the
// log is emptied: put back when the new contest fails, removed when it starts.
class SetAside {
public:
    ~SetAside() { restore(); }

    bool move(const QStringList &paths, QString *error) {
        for (const QString &path : paths) {
            const QFileInfo fi(path);
            const QString aside = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() +
                                  QStringLiteral(".newcontest");
            // A stale name from an interrupted run is only a copy of old squares.
            if (QFileInfo::exists(aside))
                QFile::remove(aside);
            if (!QFile::rename(path, aside)) {
                *error =
                    QStringLiteral("Не вдалося вилучити файл: ") + QDir::toNativeSeparators(path);
                return false;
            }
            moved_.push_back({path, aside});
        }
        return true;
    }

    // The worked-square files back under their names.
    void restore() {
        for (auto it = moved_.rbegin(); it != moved_.rend(); ++it)
            QFile::rename(it->aside, it->path);
        moved_.clear();
    }

    // The set-aside copies removed; the names of those that stay.
    QStringList drop() {
        QStringList left;
        for (const auto &m : moved_)
            if (!QFile::remove(m.aside))
                left << QDir::toNativeSeparators(m.aside);
        moved_.clear();
        return left;
    }

private:
    struct Moved {
        QString path, aside;
    };
    std::vector<Moved> moved_;
};

} // namespace

QStringList workedSquareFiles(const QString &startDir) {
    const QDir data(dataFolderPath(startDir));
    QStringList paths;
    const auto entries =
        data.entryInfoList({QStringLiteral("loc*.dat"), QStringLiteral("loc*.qth")},
                           QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &fi : entries)
        paths << fi.absoluteFilePath();
    return paths;
}

NewContestResult startNewContest(platform::Database &db, const QString &startDir,
                                 const OwnStation &station, QDate localToday,
                                 const std::function<void()> &inTransaction) {
    NewContestResult r;
    PreparedFiles files;
    // No band's points carry over: every "CToSc=" starts at 0.
    if (!prepareFileSetAnew(startDir, station, {}, localToday, &files, &r.error))
        return r;
    SetAside squares;
    if (!squares.move(workedSquareFiles(startDir), &r.error))
        return r;
    try {
        db.transaction([&] {
            platform::Statement del(db, "DELETE FROM \"CONTEST\"");
            del.step();
            if (inTransaction)
                inTransaction();
            // The files go in place inside the transaction: when one cannot,
            // the old files are back and the delete is rolled back.
            QString error;
            if (!files.commit(&error))
                throw platform::DataError(error.toStdString());
        });
    } catch (const std::exception &e) {
        r.error = QString::fromStdString(e.what());
        return r;
    }
    r.started = true;
    for (const QString &left : squares.drop())
        r.warnings << QStringLiteral("Не вдалося вилучити файл: ") + left;
    QString error;
    if (!logging::saveSnapshot(db, logging::snapshotPath(startDir), &error))
        r.warnings << error;
    return r;
}

} // namespace setup
