/*
 * Maps connector pin numbers to register bits through kLptPins, reads one pin's level and drives
 * groups of pins. driveLptPinList gathers a mask and the wanted bits for each register over all
 * listed pins, then issues at most one updateBits per register, control before data; the list and
 * single-pin forms only wrap it. findLptPorts keeps the device paths whose connection is ready,
 * and LptPortSlot maps address box text back to one of them.
 */
#include "keyer/lptpins.h"

namespace keyer {

namespace {
const LptPin *findPin(int pin) {
    for (const LptPin &p : kLptPins)
        if (p.pin == pin)
            return &p;
    return nullptr;
}
} // namespace

bool LptPinLevel(const platform::TLptPortConnection &port, int pin) {
    const LptPin *p = findPin(pin);
    if (!p)
        return false;
    // A pin reads set only when all of its mask bits are set; inversion then turns the register
    // bit into the electrical level.
    const bool bit = (port.ReadPort(p->reg) & p->mask) == p->mask;
    return p->inverted ? !bit : bit;
}

bool driveLptPinList(platform::TLptPortConnection &port, const int *pins, size_t n, bool level,
                     int *errorCode) {
    quint8 dataMask = 0, dataBits = 0, controlMask = 0, controlBits = 0;
    for (size_t i = 0; i < n; ++i) {
        // Unknown pin numbers and status-register pins are skipped without failing the call.
        const LptPin *p = findPin(pins[i]);
        if (!p || p->reg == platform::LPT_STATE_REG)
            continue; // inputs cannot be driven
        // Example: driving pins 2 and 17 high sets 0x01 in the data bits but leaves SELECTIN clear
        // in the control bits, because pin 17 is inverted.
        const bool bit = p->inverted ? !level : level;
        quint8 &mask = p->reg == platform::LPT_DATA_REG ? dataMask : controlMask;
        quint8 &bits = p->reg == platform::LPT_DATA_REG ? dataBits : controlBits;
        mask |= p->mask;
        if (bit)
            bits |= p->mask;
    }
    bool ok = true;
    int err = 0;
    // The first failure's errno is the one reported.
    const auto update = [&](quint8 reg, quint8 mask, quint8 bits) {
        int e = 0;
        if (port.updateBits(reg, mask, bits, &e))
            return;
        if (ok)
            err = e;
        ok = false;
    };
    // A register is written only when one of its pins was listed; the data write is still tried
    // after the control write fails.
    if (controlMask)
        update(platform::LPT_CONTROL_REG, controlMask, controlBits);
    if (dataMask)
        update(platform::LPT_DATA_REG, dataMask, dataBits);
    if (errorCode)
        *errorCode = err;
    return ok;
}

bool DriveLptPins(platform::TLptPortConnection &port, std::initializer_list<int> pins, bool level,
                  int *errorCode) {
    return driveLptPinList(port, pins.begin(), pins.size(), level, errorCode);
}

bool DriveLptPin(platform::TLptPortConnection &port, int pin, bool level, int *errorCode) {
    return driveLptPinList(port, &pin, 1, level, errorCode);
}

QList<LptPortInfo> findLptPorts(const platform::LptAccess &access) {
    QList<LptPortInfo> out;
    for (const QString &path : access.paths())
        if (access.open(path)->Ready())
            out.append({platform::lptPortLabel(path), path});
    return out;
}

QString LptPortSlot(const QString &addressText, const QList<LptPortInfo> &found) {
    // The first port in found order whose label or device path equals the text wins; no match
    // gives an empty string.
    for (const LptPortInfo &p : found)
        if (p.label == addressText || p.devicePath == addressText)
            return p.devicePath;
    return {};
}

} // namespace keyer
