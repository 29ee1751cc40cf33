#include "keyer/stationlines.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace keyer {

namespace {
const QString kPtt = QStringLiteral("PTT");
const QString kCw = QStringLiteral("CW");

// A connection to no port: every call is inert.
std::shared_ptr<platform::TLptPortConnection> noPort() {
    return std::make_shared<platform::TLptPortConnection>(
        QStringList{}, [](const QString &) { return platform::LptOpenResult{}; });
}

// The operator's words for a line that the parallel port did not take, with
// the system's reason where it gave one.
QString lptFailure(const QString &line, const platform::TLptPortConnection &port, int err) {
    QString text =
        QStringLiteral("%1: помилка запису в паралельний порт %2").arg(line, port.devicePath());
    if (err != 0)
        text += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
    return text;
}

// Key up, then PTT down once key up has held, on one parallel port: PTT
// written with the key still down would leave the key keyed without PTT
// (the data register carries both). False when it did not hold; *error
// (when given) then says which line and why.
bool idlePort(platform::TLptPortConnection &port, QString *error = nullptr) {
    if (!port.Ready())
        return true;
    int err = 0;
    const bool strobe = DriveLptPin(port, kLptStrobePin, true, &err);
    if (!strobe || !DriveLptPins(port, kLptCwPins, false, &err)) {
        if (error)
            *error = lptFailure(kCw, port, err);
        return false;
    }
    if (!DriveLptPins(port, kLptPttPins, false, &err)) {
        if (error)
            *error = lptFailure(kPtt, port, err);
        return false;
    }
    return true;
}
} // namespace

StationLines::StationLines(platform::SerialLines &serial, LptConnect connect)
    : serial_(serial), connect_(std::move(connect)), lpt_(noPort()) {
    if (!connect_)
        connect_ = [](const QString &path) {
            return std::make_shared<platform::TLptPortConnection>(path);
        };
}

StationLines::~StationLines() {
    // The lines are given up idle, whatever the last keyer left.
    QString ignored;
    releaseAll(&ignored);
}

bool StationLines::releaseAll(QString *error) {
    QString cwError, pttError, idleError, keptError;
    const bool cw = setCw(false, &cwError);
    // PTT stays on where the key-up failed.
    const bool ptt = cw && setPtt(false, &pttError);
    // Only a port held is brought to rest: one that is not was let go idle.
    const bool idle = idlePort(*heldLptPort(), &idleError);
    const bool kept = releaseKept(&keptError);
    if (error)
        *error = !cw ? cwError : !ptt ? pttError : !idle ? idleError : keptError;
    return cw && ptt && idle && kept;
}

bool StationLines::keptPorts() const {
    std::lock_guard lock(m_);
    return !keptLpt_.empty();
}

bool StationLines::releaseKept(QString *error) {
    std::vector<std::shared_ptr<platform::TLptPortConnection>> kept;
    {
        std::lock_guard lock(m_);
        kept = keptLpt_;
    }
    bool ok = true;
    std::vector<platform::TLptPortConnection *> held;
    for (const auto &port : kept) {
        QString why;
        if (idlePort(*port, &why)) {
            held.push_back(port.get());
        } else {
            if (ok && error)
                *error = why;
            ok = false;
        }
    }
    if (!held.empty()) {
        std::lock_guard lock(m_);
        std::erase_if(keptLpt_, [&](const auto &p) {
            return std::find(held.begin(), held.end(), p.get()) != held.end();
        });
    }
    // Let go outside the lock: the last connection to a device releases it.
    kept.clear();
    QString serialError;
    if (!serial_.releaseKept(&serialError)) {
        if (ok && error)
            *error = QStringLiteral("COM: ") + serialError;
        ok = false;
    }
    return ok;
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

bool StationLines::lptWanted(const QString &device) const {
    return !device.isEmpty() && (settings_.lpt || lptShown_ > 0);
}

std::shared_ptr<platform::TLptPortConnection> StationLines::lptPort() const {
    QString device;
    {
        std::lock_guard lock(m_);
        if (lptWanted(lptDevice_))
            return lpt_;
        device = lptDevice_;
    }
    auto port = device.isEmpty() ? nullptr : connect_(device);
    return port ? port : noPort();
}

std::shared_ptr<platform::TLptPortConnection> StationLines::heldLptPort() const {
    std::lock_guard lock(m_);
    return lpt_;
}

bool StationLines::showLpt(bool shown) {
    {
        std::lock_guard lock(m_);
        lptShown_ = std::max(0, lptShown_ + (shown ? 1 : -1));
    }
    return reselectLpt();
}

bool StationLines::reselectLpt() {
    QString device;
    bool wanted = false, keying = false, wasKeying = false;
    std::shared_ptr<platform::TLptPortConnection> same; // the port held stays
    {
        std::lock_guard lock(m_);
        device = LptPortSlot(settings_.lptAddress, ports_);
        wanted = lptWanted(device);
        keying = settings_.lpt && wanted;
        wasKeying = std::exchange(lptKeying_, keying);
        // A port that could not be taken is tried again when it is wanted:
        // the program that held it may have let it go. One not wanted is
        // not held at all.
        if (device == lptDevice_ && lpt_->Ready() == wanted) {
            same = lpt_;
            if (keying)
                takeBack(same->devicePath());
        }
    }
    if (same) {
        // "LPT" off on a port a window still shows: it is brought to rest
        // as a port given up, and kept while that does not hold.
        if (!wasKeying || keying || !same->Ready() || idlePort(*same))
            return true;
        std::lock_guard lock(m_);
        keep(same);
        return false;
    }
    // Opened outside the lock (a claim may wait for another program), so
    // keyers never wait for it. Connections share one descriptor per
    // device: a port held already is not claimed anew.
    auto port = wanted ? connect_(device) : nullptr;
    if (!port)
        port = noPort();
    // A port taken up starts idle, whatever its pins held.
    idlePort(*port);
    const QString path = port->devicePath();
    std::shared_ptr<platform::TLptPortConnection> old;
    {
        std::lock_guard lock(m_);
        if (keying)
            takeBack(path);
        lptDevice_ = device;
        old = std::exchange(lpt_, std::move(port));
    }
    // The one given up is left idle and let go (closed, unless another
    // connection still uses it). Where that does not hold (its writes
    // fail) it is kept, still held, and released with the lines until it
    // holds.
    if (!idlePort(*old) && old->devicePath() != path) {
        std::lock_guard lock(m_);
        keep(old);
        return false;
    }
    return true;
}

void StationLines::keep(const std::shared_ptr<platform::TLptPortConnection> &port) {
    if (std::find(keptLpt_.begin(), keptLpt_.end(), port) == keptLpt_.end())
        keptLpt_.push_back(port);
}

void StationLines::takeBack(const QString &devicePath) {
    // Keyed on again, a port kept for its release is simply in use: its
    // release is the keyer's again.
    std::erase_if(keptLpt_,
                  [&](const auto &p) { return p->Ready() && p->devicePath() == devicePath; });
}

bool StationLines::setRole(const QString &role, bool on, QString *error) {
    KeyingSettings s;
    QString onAs[2];
    {
        std::lock_guard lock(m_);
        s = settings_;
        onAs[ComRts] = comOnAs_[ComRts];
        onAs[ComDtr] = comOnAs_[ComDtr];
    }
    if (!s.com || !serial_.isOpen())
        return true;
    // A role changed while its line may still be on (its switch-off failed)
    // leaves no order that is safe under both the old roles and the new:
    // both lines go off in one change, so the key never outlasts PTT.
    const auto moved = [&](ComLine line, const QString &now) {
        return !onAs[line].isEmpty() && onAs[line] != now;
    };
    if (!on && (moved(ComRts, s.rtsRole) || moved(ComDtr, s.dtrRole))) {
        const bool done = serial_.setBothOff(error);
        settleCom(ComRts, role, false, done);
        settleCom(ComDtr, role, false, done);
        return done || !serial_.isOpen();
    }
    bool ok = true;
    // RTS before DTR, as the lines have always been switched.
    if (s.rtsRole == role) {
        const bool done = serial_.setRts(on, error);
        settleCom(ComRts, role, on, done);
        ok = done && ok;
    }
    if (s.dtrRole == role) {
        const bool done = serial_.setDtr(on, error);
        settleCom(ComDtr, role, on, done);
        ok = done && ok;
    }
    // A port lost in this very call has been given up: its closing tells
    // the operator once, and the other lines go on.
    return ok || !serial_.isOpen();
}

void StationLines::settleCom(ComLine line, const QString &role, bool on, bool ok) {
    std::lock_guard lock(m_);
    // A switch-on that failed may still have taken.
    if (on)
        comOnAs_[line] = role;
    else if (ok)
        comOnAs_[line].clear();
}

StationLines::LptInUse StationLines::lptInUse() const {
    std::lock_guard lock(m_);
    return {settings_.lpt, lpt_};
}

bool StationLines::setPtt(bool on, QString *error) {
    const auto [lptOn, port] = lptInUse();
    bool ok = true;
    if (lptOn && port->Ready()) {
        int err = 0;
        if (!DriveLptPins(*port, kLptPttPins, on, &err)) {
            if (ok && error)
                *error = lptFailure(kPtt, *port, err);
            ok = false;
        }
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
        int strobeErr = 0, pinsErr = 0;
        const bool strobe = DriveLptPin(*port, kLptStrobePin, !down, &strobeErr);
        const bool pins = DriveLptPins(*port, kLptCwPins, down, &pinsErr);
        if (!strobe || !pins) {
            if (ok && error)
                *error = lptFailure(kCw, *port, strobe ? pinsErr : strobeErr);
            ok = false;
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
    // A port not held is claimed for this only, and let go at once.
    return idlePort(*lptPort());
}

} // namespace keyer
