#pragma once
// The keying engine over the station's ports: PTT and CW on the parallel
// port's pins and on the serial port's DTR and RTS, as the ports dialog says.
//
// Threading contract: owned with the keyer by the station (see station.h).
// setSettings() and setLptPorts() run on the main thread whenever the ports
// dialog changes; setPtt(), setCw() and releaseKept() run on keyer threads,
// on the keyer's thread that retries failed releases, and on the main
// thread, and take the settings at each call from a copy made under a lock,
// so a change in the dialog applies from the next line change on. Each port
// serialises its own register and line changes.

#include "keyer/keylines.h"
#include "keyer/lptpins.h"
#include "platform/lpt.h"
#include "platform/serialline.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace keyer {

// The five keying values of the ports dialog.
struct KeyingSettings {
    bool lpt = false;   // "LPT": key through the parallel port
    bool com = false;   // "COM": key through the serial port
    QString lptAddress; // the address box's text
    QString dtrRole;    // "PTT", "CW" or anything else (neither)
    QString rtsRole;
    friend bool operator==(const KeyingSettings &, const KeyingSettings &) = default;
};

class StationLines final : public KeyLines {
public:
    using LptConnect =
        std::function<std::shared_ptr<platform::TLptPortConnection>(const QString &devicePath)>;

    // `connect` opens the parallel port a device path names (tests pass fakes).
    explicit StationLines(platform::SerialLines &serial, LptConnect connect = {});
    // Leaves every line in use key up, then PTT down, the parallel port idle
    // and the kept ports released where they let it hold.
    ~StationLines() override;
    // The same, as the program ends: false when it did not hold, *error
    // saying why (the caller tells the operator).
    bool releaseAll(QString *error);

    void setSettings(const KeyingSettings &settings);
    KeyingSettings settings() const;
    // The parallel ports found; the address text selects among them.
    void setLptPorts(const QList<LptPortInfo> &ports);
    QList<LptPortInfo> lptPorts() const;
    // The chosen parallel port (not ready when none, or when the chosen
    // device could not be taken: then it tells which and why).
    std::shared_ptr<platform::TLptPortConnection> lptPort() const;

    // PTT: pins 6 to 9 and 16 when "LPT" is on; RTS and DTR, each when "COM"
    // is on and its role is "PTT". No lead time here: the keyer waits it.
    bool setPtt(bool on, QString *error) override;
    // CW: pin 1 low and pins 2 to 5 and 17 high on key-down (the reverse on
    // key-up) when "LPT" is on; RTS and DTR with the role "CW" when "COM" is on.
    bool setCw(bool down, QString *error) override;
    // Both act on the ports in use only. A port given up while its lines
    // cannot be brought to rest (another address, another serial device,
    // "COM" off, or "LPT" off on the chosen parallel port after a release
    // failed on it) is kept, still held, and only releaseKept() tries it
    // again, key up first and PTT down once key up has held, until it
    // holds; then a port given up for another is let go (closed).
    bool releaseKept(QString *error) override;

    // Whether a parallel port is kept so (the serial ones are the serial
    // back-end's).
    bool keptPorts() const;

    // Brings the chosen port to idle, whether or not "LPT" is on: key up
    // (strobe high, the CW pins low), then the PTT pins low. A port is also
    // brought to idle when it is chosen and when it is given up.
    bool setLptIdle();

private:
    void reselectLpt(); // main thread
    bool setRole(const QString &role, bool on, QString *error);

    platform::SerialLines &serial_;
    LptConnect connect_;
    // The parallel-port choice and connection, taken together under the lock
    // (the keyer threads key while the dialog may change them).
    struct LptInUse {
        bool on;
        std::shared_ptr<platform::TLptPortConnection> port;
    };
    enum LptLine { LptPtt, LptCw };
    enum ComLine { ComRts, ComDtr };
    // Records how a change of a serial line went (see comOnAs_).
    void settleCom(ComLine line, const QString &role, bool on, bool ok);
    LptInUse lptInUse() const;
    // Under m_: "LPT" is off while a release failed on the chosen port and
    // has not held since (the port is kept for it).
    bool switchedOffOwes() const;
    // Records how a change of the line on `port` went: a failed release is
    // owed until a release or a key-down on the same port holds.
    void settleLpt(LptLine line, const platform::TLptPortConnection &port, bool on, bool ok);

    mutable std::mutex m_;
    KeyingSettings settings_;
    QList<LptPortInfo> ports_;
    QString lptDevice_;
    std::shared_ptr<platform::TLptPortConnection> lpt_;
    // By LptLine, for lpt_: a release of that line on it failed and has not
    // held since (with "LPT" off, the port is kept for it).
    bool lptOwed_[2] = {false, false};
    // By ComLine: the role a serial line was switched on in, while it may
    // still be on (no switch-off of it has held since); empty when off. A
    // role changed under such a line (its key-up failing) is not left keyed
    // with no role, nor its PTT taken down under it: see setRole.
    QString comOnAs_[2];
    // Parallel ports given up whose release has not held yet.
    std::vector<std::shared_ptr<platform::TLptPortConnection>> keptLpt_;
};

} // namespace keyer
