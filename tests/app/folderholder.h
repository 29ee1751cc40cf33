#pragma once
// Another process holding the contest folder's lock, as a second copy of the
// program sees the first: a forked child takes the lock and waits to be
// killed (SIGKILL, as a crash ends it).

#include <QDir>
#include <QFile>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

class FolderHolder {
public:
    // True once the child holds the lock.
    bool start(const QString &folder) {
        int ready[2];
        if (::pipe(ready) != 0)
            return false;
        const QByteArray path = QFile::encodeName(folder);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls in the child of a threaded process.
            const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
            [[maybe_unused]] const auto n = ::write(ready[1], &ok, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char ok = '0';
        const bool got = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
        return got;
    }
    void kill() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    ~FolderHolder() { kill(); }

private:
    pid_t pid_ = -1;
};
