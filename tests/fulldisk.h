#pragma once
// A full disk, for tests: while it is set, every write to a file whose path
// starts with a filled path (and with no spared one) fails with ENOSPC, as on
// a disk with no room left; every other write goes on. The test program's
// own write(), pwrite() and pwrite64() below come before the C library's for
// every library it loads, so Qt's file writes (QSaveFile, QSettings) and
// SQLite's fail exactly where a full disk makes them fail, with the system's
// own error. Include this header in one source file of a test program only.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace fulldisk {

namespace detail {
constexpr int kPaths = 4;
struct Paths {
    char path[kPaths][1024] = {};
    std::atomic<int> count{0};

    void add(const QString &p) {
        const int n = count.load(std::memory_order_relaxed);
        if (n == kPaths)
            return;
        const QByteArray bytes = p.toLocal8Bit();
        std::strncpy(path[n], bytes.constData(), sizeof path[n] - 1);
        count.store(n + 1, std::memory_order_release);
    }
    bool holds(const char *file) const {
        const int n = count.load(std::memory_order_acquire);
        for (int i = 0; i < n; ++i)
            if (std::strncmp(file, path[i], std::strlen(path[i])) == 0)
                return true;
        return false;
    }
};
inline Paths full, spared;

inline bool isFull(int fd) {
    if (full.count.load(std::memory_order_acquire) == 0)
        return false;
    char link[64];
    char file[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, file, sizeof file - 1);
    if (n <= 0)
        return false;
    file[n] = '\0';
    return full.holds(file) && !spared.holds(file);
}

template <typename F> F real(const char *name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The C library's write `next`, or ENOSPC for a file on a full disk.
template <typename F, typename... A> ssize_t written(F next, int fd, A... args) {
    if (isFull(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, args...);
}
} // namespace detail

// Every file whose path starts with `path` (a folder with its "/", or a file
// name such as ".../contest.db" for the database and its side files) is on a
// full disk from now on. Each call adds one path (up to four). Call it while
// no file is being written, or from a write's own thread.
inline void fill(const QString &path) {
    detail::full.add(path);
}

// ... except the files whose path starts with `path`: another disk, with
// room, mounted below a filled one.
inline void spare(const QString &path) {
    detail::spared.add(path);
}

// Every disk has room again.
inline void clear() {
    detail::full.count.store(0, std::memory_order_release);
    detail::spared.count.store(0, std::memory_order_release);
}

} // namespace fulldisk

extern "C" {

__attribute__((visibility("default"))) ssize_t write(int fd, const void *buf, size_t n) {
    static const auto next =
        fulldisk::detail::real<ssize_t (*)(int, const void *, size_t)>("write");
    return fulldisk::detail::written(next, fd, buf, n);
}

__attribute__((visibility("default"))) ssize_t pwrite(int fd, const void *buf, size_t n, off_t at) {
    static const auto next =
        fulldisk::detail::real<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    return fulldisk::detail::written(next, fd, buf, n, at);
}

__attribute__((visibility("default"))) ssize_t pwrite64(int fd, const void *buf, size_t n,
                                                        off64_t at) {
    static const auto next =
        fulldisk::detail::real<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    return fulldisk::detail::written(next, fd, buf, n, at);
}

} // extern "C"
