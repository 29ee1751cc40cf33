/*
 * Loads and stores the "Ports" settings key as one PortsValues record. Reading starts from a
 * default-built PortsValues and reads each key with its field as the fallback. It then puts the
 * default back for a lead time outside 0..kMaxPttLeadMs, a baud rate of zero or less, a blank port
 * name, or a framing number that is not one of the offered QSerialPort values. Writing goes
 * through one helper driven by a bit mask of groups, so the three public writers differ only in
 * which keys they store. parsePttLead applies the same lead-time range to typed text.
 */
#include "keyer/portssettings.h"

#include "keyer/keyer.h"
#include "platform/settings.h"

#include <initializer_list>

namespace keyer {

namespace {
using Key = platform::SettingsRegistry::Key;
constexpr Key kPorts = Key::Ports;
} // namespace

// Leading and trailing blanks are dropped, then the whole rest must be a base-10 integer within
// range. For example, " 250 " gives 250, while "-1", "12ms" or an empty text give nullopt.
std::optional<int> parsePttLead(const QString &text) {
    bool ok = false;
    const int ms = text.trimmed().toInt(&ok, 10);
    if (!ok || ms < 0 || ms > kMaxPttLeadMs)
        return std::nullopt;
    return ms;
}

namespace {

// The framing values as stored: QSerialPort's own numbers, each checked
// against what the set-up offers (anything else is the default).
template <typename E>
E readChoice(const platform::SettingsRegistry &s, const char *name, E def,
             std::initializer_list<E> allowed) {
    // The stored integer is matched against each allowed enumerator in turn, and a number that
    // matches none gives def. For example, a stored ComDataBits of 8 gives QSerialPort::Data8, and
    // 9 gives d.dataBits.
    const int v = s.readInteger(kPorts, QLatin1String(name), int(def));
    for (E e : allowed)
        if (int(e) == v)
            return e;
    return def;
}

platform::SerialSetup readSerial(const platform::SettingsRegistry &s,
                                 const platform::SerialSetup &d) {
    platform::SerialSetup v;
    // The name is trimmed before the emptiness test, so a name of blanks only also falls back to
    // d.portName, and a kept name is used trimmed.
    const QString port = s.readString(kPorts, QStringLiteral("ComPort"), d.portName).trimmed();
    v.portName = port.isEmpty() ? d.portName : port;
    v.baudRate = s.readInteger(kPorts, QStringLiteral("ComBaudRate"), d.baudRate);
    // Only zero or negative rates are replaced; any positive number is kept as stored.
    if (v.baudRate <= 0)
        v.baudRate = d.baudRate;
    v.dataBits = readChoice(
        s, "ComDataBits", d.dataBits,
        {QSerialPort::Data5, QSerialPort::Data6, QSerialPort::Data7, QSerialPort::Data8});
    v.parity = readChoice(s, "ComParity", d.parity,
                          {QSerialPort::NoParity, QSerialPort::EvenParity, QSerialPort::OddParity,
                           QSerialPort::SpaceParity, QSerialPort::MarkParity});
    v.stopBits =
        readChoice(s, "ComStopBits", d.stopBits,
                   {QSerialPort::OneStop, QSerialPort::OneAndHalfStop, QSerialPort::TwoStop});
    return v;
}

} // namespace

// Each key falls back to the matching field of the default record d, so a missing key costs only
// that one value.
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
    // This is the same range parsePttLead accepts, so a stored lead time passes the same test as a
    // typed one.
    if (v.pttDelay < 0 || v.pttDelay > kMaxPttLeadMs)
        v.pttDelay = d.pttDelay; // an unreadable lead time counts as the default
    v.cwPriority = s.readInteger(kPorts, QStringLiteral("CWPriority"), d.cwPriority);
    v.osPriority = s.readBool(kPorts, QStringLiteral("OSPriority"), d.osPriority);
    v.serial = readSerial(s, d.serial);
    return v;
}

namespace {

// Which values a write covers: the window position, the line roles and the
// keying choices the dialog's save stores.
enum PortsGroup : unsigned { Position = 1, Roles = 2, Keying = 4 };

// Key names match those readPortsValues reads. A group whose bit is clear leaves its stored keys
// untouched. Keying writes "COM" before the role keys and the rest after them.
void writePorts(platform::SettingsRegistry &s, const PortsValues &v, unsigned groups) {
    // The key is opened before any write, even when the mask selects no group.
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
        s.writeString(kPorts, QStringLiteral("ComPort"), v.serial.portName);
        s.writeInteger(kPorts, QStringLiteral("ComBaudRate"), v.serial.baudRate);
        // The framing enums are stored as their plain numbers, the same numbers readChoice
        // compares when loading.
        s.writeInteger(kPorts, QStringLiteral("ComDataBits"), int(v.serial.dataBits));
        s.writeInteger(kPorts, QStringLiteral("ComParity"), int(v.serial.parity));
        s.writeInteger(kPorts, QStringLiteral("ComStopBits"), int(v.serial.stopBits));
    }
}

} // namespace

// Stores Position and Keying but not Roles, so "DTR" and "RTS" stay absent until writePortsAll
// runs.
void writePortsFirstRun(platform::SettingsRegistry &s, const PortsValues &v) {
    writePorts(s, v, Position | Keying);
}

// Stores Keying only: the dialog position and the line roles keep their stored values.
void writePortsSaved(platform::SettingsRegistry &s, const PortsValues &v) {
    writePorts(s, v, Keying);
}

// All three groups: every key readPortsValues reads.
void writePortsAll(platform::SettingsRegistry &s, const PortsValues &v) {
    writePorts(s, v, Position | Roles | Keying);
}

} // namespace keyer
