#include "keyer/stationlines.h"

namespace keyer {

namespace {
const QString kPtt = QStringLiteral("PTT");
const QString kCw = QStringLiteral("CW");

// A connection to no port: every call is inert.
std::shared_ptr<platform::TLptPortConnection> noPort() {
    return std::make_shared<platform::TLptPortConnection>(
        QStringList{}, [](const QString &) { return platform::LptOpenResult{}; });
}
} // namespace

StationLines::StationLines(platform::SerialLines &serial, LptConnect connect)
    : serial_(serial), connect_(std::move(connect)), lpt_(noPort()) {
    if (!connect_)
        connect_ = [](const QString &path) {
            return std::make_shared<platform::TLptPortConnection>(path);
        };
}

void StationLines::setSettings(const KeyingSettings &settings) {
    {
        std::lock_guard lock(m_);
        settings_ = settings;
    }
    reselectLpt();
}

KeyingSettings StationLines::settings() const {
    std::lock_guard lock(m_);
    return settings_;
}

void StationLines::setLptPorts(const QList<LptPortInfo> &ports) {
    {
        std::lock_guard lock(m_);
        ports_ = ports;
    }
    reselectLpt();
}

QList<LptPortInfo> StationLines::lptPorts() const {
    std::lock_guard lock(m_);
    return ports_;
}

std::shared_ptr<platform::TLptPortConnection> StationLines::lptPort() const {
    std::lock_guard lock(m_);
    return lpt_;
}

void StationLines::reselectLpt() {
    QString device;
    {
        std::lock_guard lock(m_);
        device = LptPortSlot(settings_.lptAddress, ports_);
        if (device == lptDevice_)
            return;
    }
    // Opened outside the lock (a claim may wait for another program), so
    // keyers never wait for it. Connections share one descriptor per
    // device: a port held already is not claimed anew.
    auto port = device.isEmpty() ? noPort() : connect_(device);
    if (!port)
        port = noPort();
    std::lock_guard lock(m_);
    lptDevice_ = device;
    lpt_ = std::move(port);
}

bool StationLines::setRole(const QString &role, bool on, QString *error) {
    KeyingSettings s;
    {
        std::lock_guard lock(m_);
        s = settings_;
    }
    if (!s.com || !serial_.isOpen())
        return true;
    bool ok = true;
    // RTS before DTR, as the lines have always been switched.
    if (s.rtsRole == role)
        ok = serial_.setRts(on, error) && ok;
    if (s.dtrRole == role)
        ok = serial_.setDtr(on, error) && ok;
    return ok;
}

StationLines::LptInUse StationLines::lptInUse() const {
    std::lock_guard lock(m_);
    return {settings_.lpt, lpt_};
}

bool StationLines::setPtt(bool on, QString *error) {
    const auto [lptOn, port] = lptInUse();
    bool ok = true;
    if (lptOn && port->Ready() && !DriveLptPins(*port, kLptPttPins, on)) {
        ok = false;
        if (error)
            *error = QStringLiteral("PTT: the parallel port %1 failed").arg(port->devicePath());
    }
    QString serialError;
    if (!setRole(kPtt, on, &serialError)) {
        if (ok && error)
            *error = QStringLiteral("PTT: ") + serialError;
        ok = false;
    }
    return ok;
}

bool StationLines::setCw(bool down, QString *error) {
    const auto [lptOn, port] = lptInUse();
    bool ok = true;
    if (lptOn && port->Ready()) {
        const bool strobe = DriveLptPin(*port, kLptStrobePin, !down);
        const bool pins = DriveLptPins(*port, kLptCwPins, down);
        if (!strobe || !pins) {
            ok = false;
            if (error)
                *error = QStringLiteral("CW: the parallel port %1 failed").arg(port->devicePath());
        }
    }
    QString serialError;
    if (!setRole(kCw, down, &serialError)) {
        if (ok && error)
            *error = QStringLiteral("CW: ") + serialError;
        ok = false;
    }
    return ok;
}

bool StationLines::setLptIdle() {
    const auto port = lptPort();
    return !port->Ready() || DriveLptPins(*port, kLptIdlePins, false);
}

} // namespace keyer
