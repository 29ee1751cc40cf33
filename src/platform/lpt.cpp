#include "platform/lpt.h"

#include "platform/linerelease.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString errnoText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

class PpdevIo final : public LptIo {
public:
    explicit PpdevIo(int fd) : fd_(fd) {}
    ~PpdevIo() override {
        ::ioctl(fd_, PPRELEASE);
        ::close(fd_);
    }
    bool read(quint8 reg, quint8 *value) override {
        unsigned char v = 0;
        int rc = -1;
        switch (reg) {
        case LPT_DATA_REG:
            rc = ::ioctl(fd_, PPRDATA, &v);
            break;
        case LPT_STATE_REG:
            rc = ::ioctl(fd_, PPRSTATUS, &v);
            break;
        case LPT_CONTROL_REG:
            rc = ::ioctl(fd_, PPRCONTROL, &v);
            break;
        default:
            return false;
        }
        if (rc != 0)
            return err_ = errno, false;
        *value = v;
        return true;
    }
    bool write(quint8 reg, quint8 value) override {
        unsigned char v = value;
        int rc = -1;
        switch (reg) {
        case LPT_DATA_REG:
            rc = ::ioctl(fd_, PPWDATA, &v);
            break;
        case LPT_CONTROL_REG:
            rc = ::ioctl(fd_, PPWCONTROL, &v);
            break;
        default:
            return false; // the status register is read-only
        }
        if (rc != 0)
            return err_ = errno, false;
        return true;
    }
    int lastError() const override { return err_; }

private:
    int fd_;
    int err_ = 0; // used under the device's lock
};

// PPCLAIM sleeps for as long as another driver or program holds the port.
// The claim runs on a thread of its own so that an opener waits a bounded
// time. A claim still waiting when its opener gives up is kept for the next
// try on the same device, which waits on it again: one thread and one
// descriptor wait per device at most, however often the operator retries.
// The claim thread touches nothing but this record; it ends when the claim
// returns (the other program let go) or with the process.
struct PendingClaim {
    std::mutex m;
    std::condition_variable cv;
    int fd = -1;
    bool done = false; // the claim returned
    int err = 0;       // its errno
    int waiters = 0;   // openers waiting on it now
    bool over = false; // the descriptor was handed out or closed
};

// The claims of this process by device path; a record that is done is
// never waited on again.
std::mutex &pendingMutex() {
    static std::mutex m;
    return m;
}
std::map<QString, std::shared_ptr<PendingClaim>> &pendingClaims() {
    static std::map<QString, std::shared_ptr<PendingClaim>> claims;
    return claims;
}

void runClaim(const std::shared_ptr<PendingClaim> &p, const LptClaim &claim) {
    const int err = claim(p->fd);
    std::lock_guard lock(p->m);
    p->done = true;
    p->err = err;
    if (p->waiters == 0) {
        // Nobody waits for it any more: the port is let go at once, so the
        // other program is not kept out, and the next try claims afresh.
        if (err == 0)
            ::ioctl(p->fd, PPRELEASE);
        ::close(p->fd);
        p->over = true;
    }
    p->cv.notify_all();
}

} // namespace

int ppdevClaim(int fd) {
    return ::ioctl(fd, PPCLAIM) == 0 ? 0 : errno;
}

LptOpenResult openPpdev(const QString &devicePath) {
    return openAndClaim(devicePath, &ppdevClaim, kLptClaimTimeoutMs);
}

LptOpenResult openAndClaim(const QString &devicePath, const LptClaim &claim, int timeoutMs) {
    LptOpenResult r;
    const auto fail = [&r, &devicePath](int code) {
        r.errorCode = code;
        r.error = devicePath + QStringLiteral(": ") + errnoText(code);
        return std::move(r);
    };
    std::shared_ptr<PendingClaim> p;
    {
        std::lock_guard lock(pendingMutex());
        std::shared_ptr<PendingClaim> &slot = pendingClaims()[devicePath];
        if (slot) {
            // Still waiting, it is waited on again; it is done only under
            // this lock, so it sees this opener when it returns. The record
            // is held here past the unlock: dropping the map's reference to
            // a claim that is over may free it, and its mutex with it.
            const std::shared_ptr<PendingClaim> pending = slot;
            std::lock_guard claimLock(pending->m);
            if (pending->done) {
                slot.reset();
            } else {
                ++pending->waiters;
                p = pending;
            }
        }
        if (!p) {
            const int fd = ::open(QFile::encodeName(devicePath).constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                const int code = errno;
                pendingClaims().erase(devicePath);
                return fail(code);
            }
            auto fresh = std::make_shared<PendingClaim>();
            fresh->fd = fd;
            fresh->waiters = 1; // this opener, before the claim can return
            try {
                std::thread(runClaim, fresh, claim).detach();
            } catch (const std::system_error &e) {
                ::close(fd);
                pendingClaims().erase(devicePath);
                return fail(e.code().value());
            }
            p = fresh;
            slot = std::move(fresh);
        }
    }
    std::unique_lock lock(p->m);
    const bool done =
        p->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return p->done; });
    --p->waiters;
    if (!done)
        return fail(EBUSY); // the claim waits on for the next try
    if (p->over)
        return fail(EBUSY); // another opener took it
    p->over = true;
    if (p->err != 0) {
        ::close(p->fd);
        return fail(p->err);
    }
    r.io = std::make_unique<PpdevIo>(p->fd);
    return r;
}

QStringList lptDevicePaths(const QString &devDir) {
    static const QRegularExpression re(QStringLiteral("^parport(\\d+)$"));
    std::map<int, QString> byNumber;
    const QStringList names =
        QDir(devDir).entryList({QStringLiteral("parport*")}, QDir::System | QDir::Files);
    for (const QString &n : names) {
        const auto m = re.match(n);
        if (m.hasMatch())
            byNumber.emplace(m.captured(1).toInt(), QDir(devDir).filePath(n));
    }
    QStringList out;
    for (const auto &[num, path] : byNumber)
        out << path;
    return out;
}

QString lptPortLabel(const QString &devicePath, const QString &procDir) {
    // The kernel writes "<base> <base_hi>" in decimal, e.g. "888\t1912".
    QFile f(
        QDir(procDir).filePath(QFileInfo(devicePath).fileName() + QStringLiteral("/base-addr")));
    if (f.open(QIODevice::ReadOnly)) {
        const QString first =
            QString::fromLatin1(f.readAll()).simplified().section(QLatin1Char(' '), 0, 0);
        bool ok = false;
        const uint base = first.toUInt(&ok);
        if (ok && base > 0)
            return QStringLiteral("$") + QString::number(base, 16).toUpper();
    }
    return devicePath;
}

namespace {
// The keying pins at rest, key up first, then PTT down once key up held
// (written with the key still down, the data register would carry the key
// without PTT): pins 2 to 5 low, pin 1 high and pin 17 low (both
// inverted), then pins 6 to 9 and 16 low. Pin 14 and the unused control
// bits keep their values.
constexpr quint8 kDataCw = 0x0F;
constexpr quint8 kDataPtt = 0xF0;

// True when every write held.
bool writeIdle(LptIo &io, quint8 &data, quint8 &control) {
    bool held = true;
    auto put = [&io, &held](quint8 reg, quint8 &shadow, quint8 next) {
        if (next == shadow)
            return;
        if (io.write(reg, next))
            shadow = next;
        else
            held = false;
    };
    put(LPT_DATA_REG, data, quint8(data & ~kDataCw));
    put(LPT_CONTROL_REG, control, quint8((control & ~STROBE) | SELECTIN));
    if (!held)
        return false;
    put(LPT_DATA_REG, data, quint8(data & ~kDataPtt));
    put(LPT_CONTROL_REG, control, quint8(control & ~INIT));
    return held;
}
} // namespace

struct TLptPortConnection::Device {
    QString path;
    std::unique_ptr<LptIo> io;
    std::mutex m;
    quint8 data = 0;
    quint8 control = 0;
    quint64 releaseId = 0;

    // The port is let go idle, and never touched by a last-resort release
    // after it is closed.
    ~Device() {
        if (releaseId)
            linerelease::remove(releaseId);
        if (io) {
            std::lock_guard lock(m);
            writeIdle(*io, data, control);
        }
    }
};

namespace {
std::mutex &registryMutex() {
    static std::mutex m;
    return m;
}
std::map<QString, std::weak_ptr<TLptPortConnection::Device>> &registry() {
    static std::map<QString, std::weak_ptr<TLptPortConnection::Device>> r;
    return r;
}
} // namespace

TLptPortConnection::TLptPortConnection() {
    acquire(lptDevicePaths(), &openPpdev);
}

TLptPortConnection::TLptPortConnection(const QString &devicePath) {
    acquire({devicePath}, &openPpdev);
}

TLptPortConnection::TLptPortConnection(const QStringList &candidates, const LptOpener &opener) {
    acquire(candidates, opener);
}

TLptPortConnection::~TLptPortConnection() = default;

void TLptPortConnection::acquire(const QStringList &candidates, const LptOpener &opener) {
    std::lock_guard lock(registryMutex());
    for (const QString &path : candidates) {
        if (auto existing = registry()[path].lock()) {
            device_ = std::move(existing);
            error_.clear();
            errorCode_ = 0;
            failedPath_.clear();
            return;
        }
        LptOpenResult r = opener(path);
        if (!r.io) {
            error_ = r.error;
            errorCode_ = r.errorCode;
            failedPath_ = path;
            continue;
        }
        auto dev = std::make_shared<Device>();
        dev->path = path;
        dev->io = std::move(r.io);
        // The shadows start from what the port holds, so that pins this
        // program does not key keep their levels.
        dev->io->read(LPT_DATA_REG, &dev->data);
        dev->io->read(LPT_CONTROL_REG, &dev->control);
        // A port starts idle, whatever its pins held when it was claimed.
        writeIdle(*dev->io, dev->data, dev->control);
        // The last resort reads the registers afresh (the shadows belong to
        // whoever holds the lock) and writes the idle levels.
        dev->releaseId = linerelease::add([io = dev->io.get()] {
            quint8 data = 0, control = 0;
            return io->read(LPT_DATA_REG, &data) && io->read(LPT_CONTROL_REG, &control) &&
                   writeIdle(*io, data, control);
        });
        registry()[path] = dev;
        device_ = std::move(dev);
        error_.clear();
        errorCode_ = 0;
        failedPath_.clear();
        return;
    }
}

QStringList LptAccess::paths() const {
    return devicePaths ? devicePaths() : lptDevicePaths();
}

std::unique_ptr<TLptPortConnection> LptAccess::openFirst() const {
    return std::make_unique<TLptPortConnection>(paths(), opener ? opener : LptOpener(&openPpdev));
}

std::shared_ptr<TLptPortConnection> LptAccess::open(const QString &devicePath) const {
    return std::make_shared<TLptPortConnection>(QStringList{devicePath},
                                                opener ? opener : LptOpener(&openPpdev));
}

bool TLptPortConnection::Ready() const {
    return device_ != nullptr;
}

QString TLptPortConnection::devicePath() const {
    return device_ ? device_->path : QString();
}

QString TLptPortConnection::lastError() const {
    return error_;
}

int TLptPortConnection::lastErrorCode() const {
    return errorCode_;
}

QString TLptPortConnection::failedPath() const {
    return failedPath_;
}

quint8 TLptPortConnection::ReadPort(quint8 reg) const {
    if (!device_)
        return 0;
    std::lock_guard lock(device_->m);
    switch (reg) {
    case LPT_DATA_REG:
        return device_->data;
    case LPT_CONTROL_REG:
        return device_->control;
    default: {
        quint8 v = 0;
        return device_->io->read(reg, &v) ? v : 0;
    }
    }
}

bool TLptPortConnection::WritePort(quint8 reg, quint8 value) {
    if (linerelease::frozen())
        return false; // the lines were released for the end of the process
    if (!device_ || (reg != LPT_DATA_REG && reg != LPT_CONTROL_REG))
        return false;
    std::lock_guard lock(device_->m);
    if (!device_->io->write(reg, value))
        return false;
    (reg == LPT_DATA_REG ? device_->data : device_->control) = value;
    return true;
}

bool TLptPortConnection::updateBits(quint8 reg, quint8 mask, quint8 bits, int *errorCode) {
    if (errorCode)
        *errorCode = 0;
    if (linerelease::frozen())
        return false; // the lines were released for the end of the process
    if (!device_ || (reg != LPT_DATA_REG && reg != LPT_CONTROL_REG))
        return false;
    std::lock_guard lock(device_->m);
    quint8 &shadow = reg == LPT_DATA_REG ? device_->data : device_->control;
    const quint8 next = quint8((shadow & ~mask) | (bits & mask));
    if (next == shadow)
        return true;
    if (!device_->io->write(reg, next)) {
        if (errorCode)
            *errorCode = device_->io->lastError();
        return false;
    }
    shadow = next;
    return true;
}

bool TLptPortConnection::toggleBits(quint8 reg, quint8 mask) {
    if (linerelease::frozen())
        return false; // the lines were released for the end of the process
    if (!device_ || (reg != LPT_DATA_REG && reg != LPT_CONTROL_REG))
        return false;
    std::lock_guard lock(device_->m);
    quint8 &shadow = reg == LPT_DATA_REG ? device_->data : device_->control;
    const quint8 next = quint8(shadow ^ mask);
    if (!device_->io->write(reg, next))
        return false;
    shadow = next;
    return true;
}

QString fileGroup(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (const group *g = ::getgrgid(st.st_gid))
        return QString::fromLocal8Bit(g->gr_name);
    return QString::number(st.st_gid);
}

QString accessGroup(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Joining the group helps only where the group may read and write the
    // device; the superuser's group is never one to advise.
    if (st.st_gid == 0 || (st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return {};
    return fileGroup(path);
}

QString lptProblemText(const QString &devicePath, int errorCode) {
    if (devicePath.isEmpty() || errorCode == ENOENT || errorCode == ENODEV || errorCode == ENXIO)
        return QStringLiteral("паралельного порту немає (не знайдено пристрою /dev/parport*; "
                              "порт відсутній або модуль ядра ppdev не завантажено)");
    if (errorCode == EACCES || errorCode == EPERM) {
        const QString group = accessGroup(devicePath);
        if (group.isEmpty())
            return QStringLiteral("немає дозволу на %1: пристрій недоступний цьому користувачеві")
                .arg(devicePath);
        return QStringLiteral("немає дозволу на %1: користувач має бути в групі «%2» "
                              "(sudo adduser $USER %2, потім увійти в систему знову)")
            .arg(devicePath, group);
    }
    if (errorCode == EBUSY)
        return QStringLiteral("%1 зайнятий іншою програмою").arg(devicePath);
    return devicePath + QStringLiteral(": ") + errnoText(errorCode);
}

QString lptProblem(const TLptPortConnection &port) {
    if (port.Ready())
        return {};
    return lptProblemText(port.failedPath(), port.lastErrorCode());
}

} // namespace platform
