#include "setup/filesteps.h"

#include "common/bands.h"
#include "platform/database.h"
#include "platform/textfile.h"
#include "setup/logfileset.h"
#include "setup/preparedfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setup {

namespace {

const char *kindName(FileStep::Kind k) {
    return k == FileStep::Kind::Move ? "move" : "remove";
}

void ensureTable(platform::Database &db) {
    db.exec("CREATE TABLE IF NOT EXISTS \"FILESTEPS\" (\"STEP\" TEXT NOT NULL, \"SOURCE\" TEXT "
            "NOT NULL, \"TARGET\" TEXT NOT NULL)");
}

bool tableExists(platform::Database &db) {
    platform::Statement st(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    st.bind(1, QStringLiteral("FILESTEPS"));
    return st.step();
}

QString relative(const QString &startDir, const QString &path) {
    // Bound as "", never NULL: a removal has no target.
    return path.isEmpty() ? QStringLiteral("") : QDir(startDir).relativeFilePath(path);
}

QString absolute(const QString &startDir, const QString &path) {
    return path.isEmpty() ? QString() : QDir(startDir).absoluteFilePath(path);
}

QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

struct Owed {
    qint64 id;
    FileStep step;
};

QList<Owed> owedSteps(platform::Database &db, const QString &startDir) {
    QList<Owed> out;
    if (!tableExists(db))
        return out;
    platform::Statement st(db, "SELECT rowid, STEP, SOURCE, TARGET FROM FILESTEPS ORDER BY rowid");
    while (st.step()) {
        FileStep s;
        s.kind =
            st.text(1) == QLatin1String("move") ? FileStep::Kind::Move : FileStep::Kind::Remove;
        s.from = absolute(startDir, st.text(2));
        s.to = absolute(startDir, st.text(3));
        out.append({st.int64(0), s});
    }
    return out;
}

// One step; "" when it is done (now or before the kill), else why not.
QString doStep(const FileStep &s) {
    if (s.kind == FileStep::Kind::Remove) {
        if (!QFileInfo::exists(s.from) || ::unlink(native(s.from).constData()) == 0)
            return {};
        return QStringLiteral("Не вдалося вилучити файл %1: %2")
            .arg(QDir::toNativeSeparators(s.from), QString::fromLocal8Bit(std::strerror(errno)));
    }
    // The prepared file gone means it was put in place before the kill.
    if (!QFileInfo::exists(s.from))
        return {};
    if (::rename(native(s.from).constData(), native(s.to).constData()) == 0)
        return {};
    return QStringLiteral("Не вдалося записати файл %1: %2")
        .arg(QDir::toNativeSeparators(s.to), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

void recordFileSteps(platform::Database &db, const QString &startDir,
                     const QList<FileStep> &steps) {
    ensureTable(db);
    platform::Statement st(db, "INSERT INTO FILESTEPS (STEP, SOURCE, TARGET) VALUES (?, ?, ?)");
    for (const FileStep &s : steps) {
        st.bind(1, QString::fromLatin1(kindName(s.kind)));
        st.bind(2, relative(startDir, s.from));
        st.bind(3, relative(startDir, s.to));
        st.step();
        st.reset();
    }
}

bool fileStepsOwed(platform::Database &db) {
    if (!tableExists(db))
        return false;
    platform::Statement st(db, "SELECT 1 FROM FILESTEPS LIMIT 1");
    return st.step();
}

bool completeFileSteps(platform::Database &db, const QString &startDir, QStringList *errors,
                       const std::function<void(const char *)> &stepDone) {
    const QList<Owed> owed = owedSteps(db, startDir);
    if (owed.isEmpty())
        return true;
    QList<qint64> done;
    QSet<QString> folders;
    bool ok = true;
    for (const Owed &o : owed) {
        const QString why = doStep(o.step);
        if (!why.isEmpty()) {
            ok = false;
            if (errors)
                *errors << why;
            continue;
        }
        done << o.id;
        if (stepDone)
            stepDone(o.step.kind == FileStep::Kind::Move ? "moved" : "removed");
        folders.insert(QFileInfo(o.step.kind == FileStep::Kind::Move ? o.step.to : o.step.from)
                           .absolutePath());
    }
    // The steps are on disk before their record goes.
    for (const QString &f : folders)
        platform::syncFolder(f);
    db.transaction([&] {
        platform::Statement st(db, "DELETE FROM FILESTEPS WHERE rowid = ?");
        for (const qint64 id : done) {
            st.bind(1, id);
            st.step();
            st.reset();
        }
    });
    return ok;
}

QStringList removeStaleTemporaries(const QString &startDir, const QStringList &keep) {
    const QString root = QDir(startDir).absolutePath();
    QSet<QString> kept;
    for (const QString &k : keep)
        kept.insert(QFileInfo(k).absoluteFilePath());
    // The folders the program writes in, each as its names below the contest
    // folder. A folder under Log/ that is no band's is the operator's.
    const QString log = QFileInfo(logFolderPath(root)).fileName();
    QList<QStringList> folders{{}, {log}, {QFileInfo(dataFolderPath(root)).fileName()}};
    for (int i = 0; i < int(quill::kBands.size()); ++i)
        folders.append({log, QFileInfo(bandPaths(root, i, QString()).folder).fileName()});

    QStringList removed;
    const int top = ::open(native(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0)
        return removed;
    for (const QStringList &names : folders) {
        // Each folder is opened by name from the one above it, refusing a
        // symbolic link: a link under Log/ (a mirror, a synced folder) leads
        // out of the contest folder, and nothing there is the program's to
        // remove.
        int fd = ::dup(top);
        QString path = root;
        for (const QString &name : names) {
            const int below = fd < 0 ? -1
                                     : ::openat(fd, native(name).constData(),
                                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            fd = below;
            path += QLatin1Char('/') + name;
        }
        if (fd < 0)
            continue;
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            continue;
        }
        // Only the program's own names, and only regular files: the
        // operator's hidden files, however they are named, and a link named
        // like a temporary file stay.
        QList<QByteArray> own;
        while (const dirent *e = ::readdir(dir)) {
            if (platform::isOwnTemporary(QFile::decodeName(e->d_name)))
                own.append(QByteArray(e->d_name));
        }
        for (const QByteArray &name : own) {
            const QString file = path + QLatin1Char('/') + QFile::decodeName(name);
            struct stat st;
            if (kept.contains(file) ||
                ::fstatat(::dirfd(dir), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(st.st_mode))
                continue;
            if (::unlinkat(::dirfd(dir), name.constData(), 0) == 0)
                removed << file;
        }
        ::closedir(dir);
    }
    ::close(top);
    return removed;
}

} // namespace setup
