#pragma once
// The values of the "Ports" settings key: the ports dialog's position,
// which ports key the transmitter, the roles of DTR and RTS, the PTT lead
// time, the two priorities, and the serial device with its speed and framing
// (so the device is not chosen again at every start). Every value is read
// with its default, so a key left half-written by a run that did not end
// normally still loads.

#include "platform/serialline.h"

#include <QString>

#include <optional>

namespace platform {
class SettingsRegistry;
}

namespace keyer {

struct PortsValues {
    int left = 200;
    int top = 120;
    bool com = false;
    // The item indexes of the role boxes; -1 stands for a text that is no
    // item, a line that follows neither.
    int dtr = 1; // DTR: 1 = "PTT"
    int rts = 1; // RTS: 1 = "CW"
    bool lpt = false;
    int pttDelay = 300;
    int cwPriority = 4; // "Найвищий"
    bool osPriority = false;
    platform::SerialSetup serial; // "ComPort", "ComBaudRate", "ComDataBits", ...
    friend bool operator==(const PortsValues &, const PortsValues &) = default;
};

// The PTT lead time as typed: whole milliseconds from 0 to 5000.
std::optional<int> parsePttLead(const QString &text);

PortsValues readPortsValues(const platform::SettingsRegistry &settings);

// First run: "Left", "Top", "COM", "LPT", "PTTDelay", "CWPriority",
// "OSPriority" and the serial values (the role values follow at the first
// exit).
void writePortsFirstRun(platform::SettingsRegistry &settings, const PortsValues &v);
// "Зберегти": "COM", "LPT", "PTTDelay", "CWPriority", "OSPriority" and the
// serial values.
void writePortsSaved(platform::SettingsRegistry &settings, const PortsValues &v);
// The end of the program: all of them.
void writePortsAll(platform::SettingsRegistry &settings, const PortsValues &v);

} // namespace keyer
