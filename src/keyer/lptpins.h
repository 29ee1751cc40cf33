#pragma once
// The pins of the 25-pin parallel connector as the keyer uses them, and the
// choice of the parallel port from the ports dialog's address box.
//
// Levels are electrical: true = high (+5 V). On an inverted pin the port
// hardware makes the level the opposite of the register bit.

#include "platform/lpt.h"

#include <QList>
#include <QString>

#include <array>
#include <initializer_list>

namespace keyer {

struct LptPin {
    int pin;
    quint8 reg;
    quint8 mask;
    bool inverted;
};

// Pins 1 to 17 (18 to 25 are ground).
inline constexpr std::array<LptPin, 17> kLptPins{{
    {1, platform::LPT_CONTROL_REG, platform::STROBE, true}, // CW, active low
    {2, platform::LPT_DATA_REG, 0x01, false},               // CW
    {3, platform::LPT_DATA_REG, 0x02, false},               // CW
    {4, platform::LPT_DATA_REG, 0x04, false},               // CW
    {5, platform::LPT_DATA_REG, 0x08, false},               // CW
    {6, platform::LPT_DATA_REG, 0x10, false},               // PTT
    {7, platform::LPT_DATA_REG, 0x20, false},               // PTT
    {8, platform::LPT_DATA_REG, 0x40, false},               // PTT
    {9, platform::LPT_DATA_REG, 0x80, false},               // PTT
    {10, platform::LPT_STATE_REG, platform::ACK, false},    // shown by the monitor
    {11, platform::LPT_STATE_REG, platform::BUSY, true},    // shown by the monitor
    {12, platform::LPT_STATE_REG, platform::PAPEREND, false},
    {13, platform::LPT_STATE_REG, platform::SELECT, false},
    {14, platform::LPT_CONTROL_REG, platform::AUTOFEED, true}, // shown and toggled by the monitor
    {15, platform::LPT_STATE_REG, platform::ERROR1, false},
    {16, platform::LPT_CONTROL_REG, platform::INIT, false},    // PTT
    {17, platform::LPT_CONTROL_REG, platform::SELECTIN, true}, // CW
}};

inline constexpr std::array<int, 5> kLptPttPins{6, 7, 8, 9, 16};
inline constexpr std::array<int, 5> kLptCwPins{2, 3, 4, 5, 17};
inline constexpr int kLptStrobePin = 1; // low while the key is down

// The level of one pin (1..17); false for a pin outside the connector's
// signal pins. A port that is not ready reads 0 in every register.
bool LptPinLevel(const platform::TLptPortConnection &port, int pin);

// Brings pins to a level with one read-modify-write per register; bits of
// other pins keep their values, and a register already right is not written.
// False when a write failed; errorCode (when given) then holds the system's
// errno of it, or 0.
bool DriveLptPins(platform::TLptPortConnection &port, std::initializer_list<int> pins, bool level,
                  int *errorCode = nullptr);
template <size_t N>
bool DriveLptPins(platform::TLptPortConnection &port, const std::array<int, N> &pins, bool level,
                  int *errorCode = nullptr);
bool DriveLptPin(platform::TLptPortConnection &port, int pin, bool level, int *errorCode = nullptr);

// A parallel port the ports dialog found: its label in the address box
// ("$378" where the kernel reports a base address, else the device path).
struct LptPortInfo {
    QString label;
    QString devicePath;
    friend bool operator==(const LptPortInfo &, const LptPortInfo &) = default;
};

// The ports that open and claim, in device order. Each is claimed only
// while it is looked at.
QList<LptPortInfo> findLptPorts(const platform::LptAccess &access = {});

// The device an address box text selects: the port with that label (or that
// device path) among those found; none (empty) for any other text.
QString LptPortSlot(const QString &addressText, const QList<LptPortInfo> &found);

// ---- implementation of the template ----
bool driveLptPinList(platform::TLptPortConnection &port, const int *pins, size_t n, bool level,
                     int *errorCode);
template <size_t N>
bool DriveLptPins(platform::TLptPortConnection &port, const std::array<int, N> &pins, bool level,
                  int *errorCode) {
    return driveLptPinList(port, pins.data(), N, level, errorCode);
}

} // namespace keyer
