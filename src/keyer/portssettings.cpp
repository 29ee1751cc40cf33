#include "keyer/portssettings.h"

#include "keyer/keyer.h"
#include "platform/settings.h"

namespace keyer {

namespace {
using Key = platform::SettingsRegistry::Key;
constexpr Key kPorts = Key::Ports;
} // namespace

std::optional<int> parsePttLead(const QString &text) {
    bool ok = false;
    const int ms = text.trimmed().toInt(&ok, 10);
    if (!ok || ms < 0 || ms > kMaxPttLeadMs)
        return std::nullopt;
    return ms;
}

PortsValues readPortsValues(const platform::SettingsRegistry &s) {
    PortsValues d;
    PortsValues v;
    v.left = s.readInteger(kPorts, QStringLiteral("Left"), d.left);
    v.top = s.readInteger(kPorts, QStringLiteral("Top"), d.top);
    v.com = s.readBool(kPorts, QStringLiteral("COM"), d.com);
    v.dtr = s.readInteger(kPorts, QStringLiteral("DTR"), d.dtr);
    v.rts = s.readInteger(kPorts, QStringLiteral("RTS"), d.rts);
    v.lpt = s.readBool(kPorts, QStringLiteral("LPT"), d.lpt);
    v.pttDelay = s.readInteger(kPorts, QStringLiteral("PTTDelay"), d.pttDelay);
    if (v.pttDelay < 0 || v.pttDelay > kMaxPttLeadMs)
        v.pttDelay = d.pttDelay; // an unreadable lead time counts as the default
    v.cwPriority = s.readInteger(kPorts, QStringLiteral("CWPriority"), d.cwPriority);
    v.osPriority = s.readBool(kPorts, QStringLiteral("OSPriority"), d.osPriority);
    return v;
}

namespace {

// Which values a write covers: the window position, the line roles and the
// keying choices the dialog's save stores.
enum PortsGroup : unsigned { Position = 1, Roles = 2, Keying = 4 };

void writePorts(platform::SettingsRegistry &s, const PortsValues &v, unsigned groups) {
    s.openKey(kPorts);
    if (groups & Position) {
        s.writeInteger(kPorts, QStringLiteral("Left"), v.left);
        s.writeInteger(kPorts, QStringLiteral("Top"), v.top);
    }
    if (groups & Keying)
        s.writeBool(kPorts, QStringLiteral("COM"), v.com);
    if (groups & Roles) {
        s.writeInteger(kPorts, QStringLiteral("DTR"), v.dtr);
        s.writeInteger(kPorts, QStringLiteral("RTS"), v.rts);
    }
    if (groups & Keying) {
        s.writeBool(kPorts, QStringLiteral("LPT"), v.lpt);
        s.writeInteger(kPorts, QStringLiteral("PTTDelay"), v.pttDelay);
        s.writeInteger(kPorts, QStringLiteral("CWPriority"), v.cwPriority);
        s.writeBool(kPorts, QStringLiteral("OSPriority"), v.osPriority);
    }
}

} // namespace

void writePortsFirstRun(platform::SettingsRegistry &s, const PortsValues &v) {
    writePorts(s, v, Position | Keying);
}

void writePortsSaved(platform::SettingsRegistry &s, const PortsValues &v) {
    writePorts(s, v, Keying);
}

void writePortsAll(platform::SettingsRegistry &s, const PortsValues &v) {
    writePorts(s, v, Position | Roles | Keying);
}

} // namespace keyer
