#include "platform/serialline.h"

#include "platform/linerelease.h"

#include <QDir>
#include <QMetaObject>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <map>
#include <poll.h>
#include <sys/ioctl.h>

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
} // namespace

SerialLine::SerialLine(ModemIoctl modemIoctl)
    : ioctl_(std::move(modemIoctl)), context_(std::make_unique<QObject>()) {
    if (!ioctl_)
        ioctl_ = [](int fd, unsigned long request, int *bits) {
            return ::ioctl(fd, request, bits);
        };
}

SerialLine::~SerialLine() {
    close();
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
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(setup_.portName);
    port->setBaudRate(setup_.baudRate);
    port->setDataBits(setup_.dataBits);
    port->setParity(setup_.parity);
    port->setStopBits(setup_.stopBits);
    port->setFlowControl(QSerialPort::NoFlowControl);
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
    QObject::connect(p, &QSerialPort::errorOccurred, context_.get(),
                     [this](QSerialPort::SerialPortError e) { portError(e); });
    // The last resort (a window that does not answer a signal): key up,
    // then PTT down, with plain calls on the descriptor.
    lastOn_->store(0);
    const quint64 releaseId = linerelease::add([io = ioctl_, fd, lastOn = lastOn_] {
        int key = lastOn->load();
        if (key)
            io(fd, TIOCMBIC, &key);
        int bits = kBothLines;
        io(fd, TIOCMBIC, &bits);
    });
    std::lock_guard lock(m_);
    port_ = std::move(port);
    fd_ = fd;
    openName_ = setup_.portName;
    releaseId_ = releaseId;
    return true;
}

void SerialLine::close() {
    std::unique_ptr<QSerialPort> port;
    quint64 releaseId = 0;
    {
        std::lock_guard lock(m_);
        // Given up idle: the lines are not left to the driver's close. A
        // port lost to a failed line change (no keyer uses it any more) is
        // still open here, and a device that works again takes it.
        const int fd = fd_ >= 0 ? fd_ : (port_ ? int(port_->handle()) : -1);
        if (fd >= 0) {
            int bits = kBothLines;
            ioctl_(fd, TIOCMBIC, &bits);
        }
        port = std::move(port_);
        fd_ = -1;
        releaseId = releaseId_;
        releaseId_ = 0;
    }
    // Before the descriptor goes: a last-resort release never touches it after.
    if (releaseId)
        linerelease::remove(releaseId);
    if (port) {
        QObject::disconnect(port.get(), nullptr, context_.get(), nullptr);
        port->close();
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
