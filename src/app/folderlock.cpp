/*
 * Holds an exclusive, non-blocking flock on a contest folder's own descriptor for as long as fd_
 * stays open. acquire first drops any lock already held, opens the folder read-only as a
 * directory, and keeps the descriptor only when the lock is granted. On failure it leaves no
 * descriptor open and gives a Ukrainian message that names the folder with native separators.
 * release unlocks and closes, and does nothing when no lock is held.
 */
#include "app/folderlock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace app {

bool FolderLock::acquire(const QString &folder, QString *error) {
    // Releasing first means that acquiring another folder never leaves the old descriptor or lock
    // behind.
    release();
    const QString shown = QDir::toNativeSeparators(folder);
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("Не вдалося відкрити теку контесту \"%1\": %2")
                         .arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved here because close below may change it.
        const int why = errno;
        ::close(fd);
        if (error)
            *error = why == EWOULDBLOCK
                         ? QStringLiteral("З текою контесту \"%1\" вже працює інша копія "
                                          "програми. Друга копія не запускається: закрийте "
                                          "першу або відкрийте іншу теку.")
                               .arg(shown)
                         : QStringLiteral("Не вдалося заблокувати теку контесту \"%1\": %2")
                               .arg(shown, QString::fromLocal8Bit(std::strerror(why)));
        return false;
    }
    // fd_ is set only on success; after either failure it is still -1 from release, so held() is
    // false.
    fd_ = fd;
    return true;
}

void FolderLock::release() {
    if (fd_ < 0)
        return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

} // namespace app
