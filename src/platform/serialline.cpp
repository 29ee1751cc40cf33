#include "platform/serialline.h"

#include "platform/linerelease.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

QStringList serialPortNames(const QString &devDir) {
    QStringList out;
    const QDir dir(devDir);
    for (const char *prefix : {"ttyS", "ttyUSB", "ttyACM"}) {
        const QRegularExpression re(QStringLiteral("^%1(\\d+)$").arg(QLatin1String(prefix)));
        std::map<int, QString> byNumber;
        const QStringList names =
            dir.entryList({QLatin1String(prefix) + QLatin1Char('*')}, QDir::System | QDir::Files);
        for (const QString &n : names) {
            const auto m = re.match(n);
            if (m.hasMatch())
                byNumber.emplace(m.captured(1).toInt(), dir.filePath(n));
        }
        for (const auto &[num, path] : byNumber)
            out << path;
    }
    return out;
}

namespace {
constexpr int kBothLines = TIOCM_DTR | TIOCM_RTS;

// The device behind the descriptor hung up (an adapter pulled) or was taken
// away.
bool hungUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// A modem-line call that failed because the device is gone, not because of
// the call: the port is given up. EIO alone is no proof: USB adapters
// report a control transfer that failed once as EIO, and their lines work
// again after it; a pulled adapter also hangs up.
bool deviceGone(int code, int fd) {
    return code == ENODEV || code == ENXIO || code == EBADF || (code == EIO && hungUp(fd));
}

QString hangUpReason() {
    return QStringLiteral("пристрій від'єднано (зв'язок розірвано)");
}

// The last resort for one port: the key (the line switched on last), then
// both lines off, with plain calls on its descriptor; and, once, its lock
// file removed, for the process ends without closing the port. True when
// the lines went off.
linerelease::Release lastResort(const SerialLine::ModemIoctl &io, int fd,
                                std::shared_ptr<std::atomic<int>> lastOn, const QString &lockFile) {
    return [io, fd, lastOn = std::move(lastOn), lock = QFile::encodeName(lockFile).toStdString(),
            unlocked = false]() mutable {
        int key = lastOn->load();
        bool ok = !key || io(fd, TIOCMBIC, &key) == 0;
        int bits = kBothLines;
        ok = io(fd, TIOCMBIC, &bits) == 0 && ok;
        if (!unlocked && !lock.empty()) {
            ::unlink(lock.c_str());
            unlocked = true;
        }
        return ok;
    };
}
} // namespace

const QStringList &serialLockDirs() {
    static const QStringList dirs{QStringLiteral("/var/lock"),
                                  QStringLiteral("/etc/locks"),
                                  QStringLiteral("/var/spool/locks"),
                                  QStringLiteral("/var/spool/uucp"),
                                  QStringLiteral("/tmp"),
                                  QStringLiteral("/var/tmp"),
                                  QStringLiteral("/var/lock/lockdev"),
                                  QStringLiteral("/run/lock")};
    return dirs;
}

namespace {
// The device a port name stands for, every link followed: the name as Qt
// SerialPort takes it ("ttyUSB0" is /dev/ttyUSB0), resolved, so that a
// stable alias (/dev/serial/by-id/..., which USB adapters get) locks the
// same file as the device's own name, as other serial programs lock it.
// The name as given where it names nothing: the open then says so.
QString serialDevice(const QString &name) {
    const bool path = name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./")) ||
                      name.startsWith(QLatin1String("../"));
    const QString real =
        QFileInfo(path ? name : QStringLiteral("/dev/") + name).canonicalFilePath();
    return real.isEmpty() ? name : real;
}

QString lockFileName(const QString &portName) {
    QString name = portName;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}
} // namespace

QString serialLockFile(const QString &portName, qint64 pid) {
    // The first folder that holds the port's lock file is the one Qt
    // SerialPort locked.
    for (const QString &dir : serialLockDirs()) {
        QFile f(dir + QLatin1Char('/') + lockFileName(portName));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        const qint64 owner = f.readLine().trimmed().toLongLong(&ok);
        return ok && owner == pid ? f.fileName() : QString();
    }
    return {};
}

QString serialLockPath(const QString &portName, const QStringList &dirs) {
    // Qt SerialPort's choice: the first readable folder that holds the file
    // or may take it.
    for (const QString &dir : dirs) {
        const QFileInfo info(dir);
        const QString path = dir + QLatin1Char('/') + lockFileName(portName);
        if (info.isReadable() && (QFile::exists(path) || info.isWritable()))
            return path;
    }
    return {};
}

bool clearStaleSerialLock(const QString &lockPath, QString *problem) {
    QFile f(lockPath);
    if (!f.open(QIODevice::ReadOnly))
        return true; // none (or none this user could read: Qt SerialPort decides)
    const QByteArray content = f.read(4096);
    f.close();
    const QList<QByteArray> lines = content.split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0 || pid == qint64(::getpid()))
        return true; // names no other process: left to Qt SerialPort's own rule
    const QString program = QString::fromUtf8(lines.value(1).trimmed());
    const QString host = QString::fromUtf8(lines.value(2).trimmed());
    // A process of another machine (a shared lock folder) cannot be looked
    // for here: it counts as alive.
    const bool elsewhere = !host.isEmpty() && host != QSysInfo::machineHostName();
    if (elsewhere || ::kill(pid_t(pid), 0) == 0 || errno == EPERM) {
        if (problem) {
            const QString owner = program.isEmpty() ? QStringLiteral("іншою програмою")
                                                    : QStringLiteral("програмою «%1»").arg(program);
            *problem =
                QStringLiteral("порт зайнятий %1 (процес %2%3; файл блокування %4)")
                    .arg(owner, QString::number(pid),
                         elsewhere ? QStringLiteral(" на машині ") + host : QString(), lockPath);
        }
        return false;
    }
    // Its process is gone: the lock is taken over. Removed only as it was
    // read, so that a lock another program has just made stays.
    if (f.open(QIODevice::ReadOnly) && f.read(4096) == content) {
        f.close();
        if (!f.remove()) {
            if (problem)
                *problem = QStringLiteral("не вдалося вилучити застарілий файл блокування %1: %2")
                               .arg(lockPath, f.errorString());
            return false;
        }
    }
    return true;
}

SerialLine::SerialLine(ModemIoctl modemIoctl)
    : ioctl_(std::move(modemIoctl)), context_(std::make_unique<QObject>()) {
    if (!ioctl_)
        ioctl_ = [](int fd, unsigned long request, int *bits) {
            return ::ioctl(fd, request, bits);
        };
}

SerialLine::~SerialLine() {
    close();
    // The program lets go of the ports kept for their release too.
    {
        std::lock_guard lock(m_);
        for (Kept &k : kept_)
            k.released = true;
    }
    closeReleased();
}

void SerialLine::setSetup(const SerialSetup &setup) {
    setup_ = setup;
}

SerialSetup SerialLine::setup() const {
    return setup_;
}

bool SerialLine::open(QString *error) {
    if (isOpen())
        return true;
    closeReleased();
    // The port is opened, and locked, as the device the chosen name leads
    // to; the name stays the operator's, in the set-up and in messages.
    const QString device = serialDevice(setup_.portName);
    QSerialPort *keptPort = nullptr;
    {
        std::lock_guard lock(m_);
        const auto it = std::find_if(kept_.begin(), kept_.end(),
                                     [&](const Kept &k) { return k.device == device; });
        if (it != kept_.end()) {
            keptPort = it->port.get();
            // Its error signal takes the lock (keptError): cut while the
            // port is set up below, without the lock.
            QObject::disconnect(keptPort, &QSerialPort::errorOccurred, context_.get(), nullptr);
        }
    }
    if (keptPort)
        return takeBack(keptPort, error);
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(device);
    applySetup(*port, nullptr); // stored until the port opens, which applies it
    // Qt SerialPort's stale-lock rule takes some live locks of other
    // programs for stale (one that names no program, as most serial
    // programs write them): a lock whose process lives is refused here, so
    // that two programs never drive the same lines. Another program given
    // the same alias may have locked it under the alias's name: the whole
    // path, as Qt SerialPort names it, or the path's last part alone.
    QStringList lockNames{port->portName()};
    QSerialPort alias;
    alias.setPortName(setup_.portName);
    if (alias.portName() != port->portName()) {
        lockNames << alias.portName();
        const QString last = QFileInfo(setup_.portName).fileName();
        if (!last.isEmpty() && !lockNames.contains(last))
            lockNames << last;
    }
    for (const QString &name : lockNames) {
        QString lockProblem;
        if (!clearStaleSerialLock(serialLockPath(name), &lockProblem)) {
            if (error)
                *error = setup_.portName + QStringLiteral(": ") + lockProblem;
            return false;
        }
    }
    if (!port->open(QIODevice::ReadWrite)) {
        if (error)
            *error = setup_.portName + QStringLiteral(": ") + port->errorString();
        return false;
    }
    const int fd = int(port->handle());
    // A device that cannot drive the modem lines (a pseudo-terminal, some
    // adapters) would open and then fail at the first key: refuse it now.
    // The same two calls bring DTR and RTS off, which the kernel raised on
    // open, so the keying lines start idle.
    int bits = 0;
    if (ioctl_(fd, TIOCMGET, &bits) != 0 ||
        (bits &= ~(TIOCM_DTR | TIOCM_RTS), ioctl_(fd, TIOCMSET, &bits) != 0)) {
        const int code = errno;
        port->close();
        if (error)
            *error = setup_.portName + QStringLiteral(": пристрій не керує лініями DTR і RTS (") +
                     QString::fromLocal8Bit(std::strerror(code)) + QLatin1Char(')');
        return false;
    }
    // Nothing is read from the port, but what arrives is taken and dropped
    // so that it does not pile up; a hang-up or an error closes the port.
    QSerialPort *p = port.get();
    QObject::connect(p, &QSerialPort::readyRead, context_.get(), [p] { p->readAll(); });
    connectPort(p);
    // The last resort (a window that does not answer a signal): key up,
    // then PTT down, with plain calls on the descriptor, and no lock left.
    auto lastOn = std::make_shared<std::atomic<int>>(0);
    const quint64 releaseId = linerelease::add(
        lastResort(ioctl_, fd, lastOn, serialLockFile(port->portName(), qint64(::getpid()))));
    std::lock_guard lock(m_);
    lastOn_ = std::move(lastOn);
    port_ = std::move(port);
    fd_ = fd;
    openName_ = setup_.portName;
    openDevice_ = device;
    releaseId_ = releaseId;
    return true;
}

bool SerialLine::takeBack(QSerialPort *port, QString *error) {
    // The device of a port kept for its release is taken back, lines and
    // all: its release goes on as that of the port in use. It stays among
    // the kept ones (tried by releaseKept) until its set-up has held. Only
    // this thread removes kept ports, so it is still there after.
    QString why;
    const bool ok = applySetup(*port, &why);
    std::lock_guard lock(m_);
    const auto it = std::find_if(kept_.begin(), kept_.end(),
                                 [&](const Kept &k) { return k.port.get() == port; });
    if (!ok) {
        connectKept(port);
        if (error)
            *error = setup_.portName + QStringLiteral(": пристрій не прийняв налаштувань порту (") +
                     why + QLatin1Char(')');
        return false;
    }
    Kept k = std::move(*it);
    kept_.erase(it);
    connectPort(port);
    port_ = std::move(k.port);
    fd_ = k.fd;
    openName_ = setup_.portName; // the name it is taken back by
    openDevice_ = k.device;
    releaseId_ = k.releaseId;
    lastOn_ = std::move(k.lastOn);
    return true;
}

bool SerialLine::applySetup(QSerialPort &port, QString *error) const {
    const bool ok = port.setBaudRate(setup_.baudRate) && port.setDataBits(setup_.dataBits) &&
                    port.setParity(setup_.parity) && port.setStopBits(setup_.stopBits) &&
                    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok && error)
        *error = port.errorString();
    return ok;
}

void SerialLine::connectPort(QSerialPort *port) {
    QObject::connect(port, &QSerialPort::errorOccurred, context_.get(),
                     [this](QSerialPort::SerialPortError e) { portError(e); });
}

void SerialLine::connectKept(QSerialPort *port) {
    QObject::connect(port, &QSerialPort::errorOccurred, context_.get(),
                     [this, port](QSerialPort::SerialPortError e) { keptError(port, e); });
}

bool SerialLine::linesOff(int fd, QString *error) {
    // Both in one call: the key never outlasts PTT.
    int bits = kBothLines;
    if (ioctl_(fd, TIOCMBIC, &bits) == 0)
        return true;
    const int code = errno;
    // A device that is gone keys nothing any more.
    if (deviceGone(code, fd))
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(code));
    return false;
}

void SerialLine::close() {
    std::unique_ptr<QSerialPort> port;
    quint64 releaseId = 0;
    {
        std::lock_guard lock(m_);
        // Given up idle: the lines are not left to the driver's close. A
        // port lost to a failed line change (no keyer uses it any more) is
        // still open here, and a device that works again takes it.
        const bool inUse = fd_ >= 0;
        const int fd = inUse ? fd_ : (port_ ? int(port_->handle()) : -1);
        const bool off = fd < 0 || linesOff(fd, nullptr);
        port = std::move(port_);
        fd_ = -1;
        releaseId = std::exchange(releaseId_, 0);
        if (!off && inUse) {
            // Its lines would not go off on a device still there: it is
            // kept, held, until releaseKept() brings them off, or until the
            // device goes away.
            QObject::disconnect(port.get(), &QSerialPort::errorOccurred, context_.get(), nullptr);
            connectKept(port.get());
            kept_.push_back({std::move(port), fd, releaseId, openName_, openDevice_, lastOn_});
            lastOn_ = std::make_shared<std::atomic<int>>(0);
            return;
        }
    }
    // Before the descriptor goes: a last-resort release never touches it after.
    if (releaseId)
        linerelease::remove(releaseId);
    if (port) {
        QObject::disconnect(port.get(), nullptr, context_.get(), nullptr);
        port->close();
    }
}

bool SerialLine::releaseKept(QString *error) {
    bool ok = true;
    bool released = false;
    {
        std::lock_guard lock(m_);
        for (Kept &k : kept_) {
            if (k.released)
                continue;
            QString why;
            if (linesOff(k.fd, &why)) {
                k.released = true;
                released = true;
            } else {
                if (ok && error)
                    *error = k.name + QStringLiteral(": ") + why;
                ok = false;
            }
        }
    }
    // Closed where the port lives; its last resort stays until then.
    if (released)
        QMetaObject::invokeMethod(
            context_.get(), [this] { closeReleased(); }, Qt::QueuedConnection);
    return ok;
}

void SerialLine::keptError(QSerialPort *port, QSerialPort::SerialPortError e) {
    if (e == QSerialPort::NoError || e == QSerialPort::TimeoutError)
        return;
    {
        std::lock_guard lock(m_);
        const auto it = std::find_if(kept_.begin(), kept_.end(),
                                     [&](const Kept &k) { return k.port.get() == port; });
        if (it == kept_.end() || (!hungUp(it->fd) && e != QSerialPort::ResourceError))
            return;
        it->released = true; // a device that is gone keys nothing any more
    }
    // Closed from the event loop, never inside the port's own signal.
    QMetaObject::invokeMethod(
        context_.get(), [this] { closeReleased(); }, Qt::QueuedConnection);
}

void SerialLine::closeReleased() {
    std::vector<Kept> done;
    {
        std::lock_guard lock(m_);
        for (auto it = kept_.begin(); it != kept_.end();) {
            if (it->released) {
                done.push_back(std::move(*it));
                it = kept_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Kept &k : done) {
        if (k.releaseId)
            linerelease::remove(k.releaseId);
        k.port->close();
    }
}

void SerialLine::setLostHandler(LostHandler handler) {
    lostHandler_ = std::move(handler);
}

void SerialLine::portError(QSerialPort::SerialPortError e) {
    if (e == QSerialPort::NoError || e == QSerialPort::TimeoutError)
        return;
    QString reason;
    {
        std::lock_guard lock(m_);
        if (!port_)
            return;
        const bool gone = hungUp(int(port_->handle()));
        // A read error on a line that is still there is passed over; a
        // hang-up, or a port the system took away, is not.
        if (!gone && e != QSerialPort::ResourceError)
            return;
        reason = gone ? hangUpReason() : port_->errorString();
        if (fd_ >= 0) {
            // Both lines off if the device still takes it, before no keyer
            // touches it any more.
            int bits = kBothLines;
            ioctl_(fd_, TIOCMBIC, &bits);
        }
        fd_ = -1;
    }
    // Closed from the event loop, never inside the port's own signal.
    QMetaObject::invokeMethod(
        context_.get(), [this, reason] { lost(reason); }, Qt::QueuedConnection);
}

void SerialLine::lost(const QString &reason) {
    QString device;
    {
        std::lock_guard lock(m_);
        if (!port_)
            return; // closed already: told once
        device = openName_;
    }
    close();
    if (lostHandler_)
        lostHandler_(device, reason);
}

bool SerialLine::isOpen() const {
    std::lock_guard lock(m_);
    return fd_ >= 0;
}

bool SerialLine::setDtr(bool on, QString *error) {
    return setLine(TIOCM_DTR, on, error);
}

bool SerialLine::setRts(bool on, QString *error) {
    return setLine(TIOCM_RTS, on, error);
}

bool SerialLine::setBothOff(QString *error) {
    return setLine(kBothLines, false, error);
}

bool SerialLine::setLine(int bit, bool on, QString *error) {
    std::lock_guard lock(m_);
    if (on && linerelease::frozen()) {
        if (error)
            *error = QStringLiteral("програма завершується");
        return false;
    }
    if (fd_ < 0) {
        if (error)
            *error = QStringLiteral("послідовний порт не відкрито");
        return false;
    }
    int bits = bit;
    if (ioctl_(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) != 0) {
        const int code = errno;
        const QString reason = QString::fromLocal8Bit(std::strerror(code));
        if (error)
            *error = openName_ + QStringLiteral(": ") + reason;
        if (deviceGone(code, fd_)) {
            // The adapter went away under a keyer: the port is given up at
            // once, and the main thread closes it and tells the operator.
            fd_ = -1;
            QMetaObject::invokeMethod(
                context_.get(), [this, reason] { lost(reason); }, Qt::QueuedConnection);
        }
        return false;
    }
    if (on)
        lastOn_->store(bit);
    return true;
}

} // namespace platform
