#include "platform/serialline.h"

#include <QDir>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <map>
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

SerialLine::SerialLine(ModemIoctl modemIoctl) : ioctl_(std::move(modemIoctl)) {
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
    std::lock_guard lock(m_);
    port_ = std::move(port);
    fd_ = fd;
    openName_ = setup_.portName;
    return true;
}

void SerialLine::close() {
    std::unique_ptr<QSerialPort> port;
    {
        std::lock_guard lock(m_);
        port = std::move(port_);
        fd_ = -1;
    }
    if (port)
        port->close();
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
    if (fd_ < 0) {
        if (error)
            *error = QStringLiteral("the serial port is not open");
        return false;
    }
    int bits = bit;
    if (ioctl_(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) != 0) {
        const int code = errno;
        if (error)
            *error = openName_ + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
        return false;
    }
    return true;
}

} // namespace platform
