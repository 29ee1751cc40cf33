/*
 * Replaces a set of files together. add() checks each target, resolves a symbolic link to the file
 * it names and writes the new content to a temporary beside that file. commit() hard-links every
 * existing target to a backup name, then renames each temporary over its target. If a rename
 * fails, earlier targets get their backups back, or are removed when they were new. abort(), also
 * run by the destructor, deletes any temporaries and backups still listed.
 */
#include "setup/preparedfiles.h"

#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace setup {

namespace {

QString shown(const QString &path) {
    return QDir::toNativeSeparators(path);
}

QString failure(const QString &path, const QString &why) {
    return QStringLiteral("Не вдалося записати файл %1: %2").arg(shown(path), why);
}

QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

// errno is read right after the failing link or rename call, so the text describes that call.
QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A function-local static holds one hook for the whole process, shared by every PreparedFiles; an
// empty hook reports nothing.
std::function<void(const char *)> &stepHook() {
    static std::function<void(const char *)> hook;
    return hook;
}

void stepDone(const char *what) {
    if (stepHook())
        stepHook()(what);
}

} // namespace

void PreparedFiles::setStepHook(std::function<void(const char *)> hook) {
    stepHook() = std::move(hook);
}

PreparedFiles::~PreparedFiles() {
    abort();
}

bool PreparedFiles::add(const QString &path, const QStringList &lines, QString *error) {
    const QFileInfo target(path);
    if (target.isDir()) {
        if (error)
            *error = failure(path, QStringLiteral("на його місці стоїть тека"));
        return false;
    }
    // QFileInfo follows a link here, so anything that exists but is neither a folder nor a regular
    // file is refused.
    if (target.exists() && !target.isFile()) {
        if (error)
            *error = failure(path, QStringLiteral("це не звичайний файл"));
        return false;
    }
    const QString folder = target.absolutePath();
    // The target's folder must already exist; add() creates no folder.
    if (!QFileInfo(folder).isDir()) {
        if (error)
            *error = failure(path, QStringLiteral("теки %1 немає").arg(shown(folder)));
        return false;
    }
    // A file that is a symbolic link is replaced at the file it names, so
    // the link stays a link (and its temporary file lies beside that file).
    QString resolved, temp, why;
    if (!platform::rewriteTarget(path, &resolved, &why) ||
        !platform::writeTemporary(resolved, platform::encodeLines(lines), &temp, &why)) {
        if (error)
            *error = failure(path, why.isEmpty() ? QStringLiteral("запис не вдався") : why);
        return false;
    }
    // The backup stays empty until commit() links the old file.
    entries_.push_back({resolved, temp, QString()});
    stepDone("prepared");
    return true;
}

bool PreparedFiles::commit(QString *error) {
    // Keep every old file under a second name first: nothing is replaced
    // until each of them is safe.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry &e = entries_[i];
        if (!QFileInfo::exists(e.path))
            continue;
        // The backup takes the temporary's name plus ".old", so temporary T gets T.old. It lies in
        // the same folder as the temporary, which is beside the target, as a hard link needs.
        const QString backup = e.temp + QStringLiteral(".old");
        // The link keeps the old content under the backup name without a copy, and the rename
        // below leaves that link intact.
        if (::link(native(e.path).constData(), native(backup).constData()) != 0) {
            if (error)
                *error = failure(e.path, lastError());
            // No target has changed yet: abort() removes the backups made so far and every
            // temporary.
            abort();
            return false;
        }
        e.backup = backup;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry &e = entries_[i];
        if (::rename(native(e.temp).constData(), native(e.path).constData()) == 0) {
            stepDone("placed");
            continue;
        }
        if (error)
            *error = failure(e.path, lastError());
        // Undo the files already put in place: the old one back, or none.
        for (std::size_t j = 0; j < i; ++j) {
            Entry &done = entries_[j];
            if (!done.backup.isEmpty()) {
                // A backup that cannot go back stays where it is, and is named.
                if (::rename(native(done.backup).constData(), native(done.path).constData()) != 0 &&
                    error)
                    *error += QStringLiteral("; старий вміст %1 лишився у %2")
                                  .arg(shown(done.path), shown(done.backup));
                // The backup name is cleared whether or not it went back, so abort() never deletes
                // it. After a failed rename it still holds the old content that the message names.
                done.backup.clear();
            } else {
                // A target that did not exist before the commit is removed, so it is missing
                // again.
                QFile::remove(done.path);
            }
            // This temporary was already renamed onto the target, so abort() must not try to
            // remove it.
            done.temp.clear();
        }
        abort();
        return false;
    }
    QStringList folders;
    // Every rename succeeded: the backups are dropped, and each distinct target folder is passed
    // once to platform::syncFolder.
    for (Entry &e : entries_) {
        if (!e.backup.isEmpty())
            QFile::remove(e.backup);
        const QString folder = QFileInfo(e.path).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    for (const QString &f : folders)
        platform::syncFolder(f);
    // Clearing the entries leaves the destructor's abort() nothing to remove.
    entries_.clear();
    return true;
}

void PreparedFiles::abort() {
    for (const Entry &e : entries_) {
        if (!e.temp.isEmpty())
            QFile::remove(e.temp);
        if (!e.backup.isEmpty())
            QFile::remove(e.backup);
    }
    entries_.clear();
}

// The pairs come in the order they were added, each temporary with the path it replaces.
std::vector<PreparedFiles::Staged> PreparedFiles::staged() const {
    std::vector<Staged> out;
    for (const Entry &e : entries_)
        out.push_back({e.temp, e.path});
    return out;
}

QStringList PreparedFiles::paths() const {
    QStringList out;
    for (const Entry &e : entries_)
        out << e.path;
    return out;
}

} // namespace setup
