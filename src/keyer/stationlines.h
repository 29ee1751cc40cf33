#pragma once
// The keying engine over the station's ports: PTT and CW on the parallel
// port's pins and on the serial port's DTR and RTS, as the ports dialog says.
//
// Threading contract: owned with the keyer by the station (see station.h).
// setSettings(), setLptPorts() and showLpt() run on the main thread
// whenever the ports dialog or the LPT monitor changes; setPtt(), setCw()
// and releaseKept() run on keyer threads, on the keyer's thread that
// retries failed releases, and on the main thread, and take the settings at
// each call from a copy made under a lock, so a change in the dialog
// applies from the next line change on. Each port serialises its own
// register and line changes.
//
// A parallel port is held (open and claimed, so that no other program can
// have it) only while it is used: while "LPT" keys on it, while a window
// shows its pins, or while its release is owed. A port the lines stop using
// is brought to rest and let go at once, or kept until its release holds.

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
    // The chosen parallel port: the lines' own while they hold it (not
    // ready when the chosen device could not be taken: then it tells which
    // and why); otherwise it is opened for the caller, and let go as soon
    // as the caller drops it (where another program holds it, the claim
    // may wait up to platform::kLptClaimTimeoutMs). Not ready when none is
    // chosen.
    std::shared_ptr<platform::TLptPortConnection> lptPort() const;
    // The parallel port the lines hold, without opening any: the chosen
    // one while "LPT" keys on it or a window shows it, else none (not
    // ready).
    std::shared_ptr<platform::TLptPortConnection> heldLptPort() const;
    // A window shows the chosen port's pins (true) or no longer does
    // (false): while one does, the chosen port is held even with "LPT"
    // off, and follows the address. False when a port let go could not be
    // brought to rest: it is kept for releaseKept().
    bool showLpt(bool shown);

    // PTT: pins 6 to 9 and 16 when "LPT" is on; RTS and DTR, each when "COM"
    // is on and its role is "PTT". No lead time here: the keyer waits it.
    bool setPtt(bool on, QString *error) override;
    // CW: pin 1 low and pins 2 to 5 and 17 high on key-down (the reverse on
    // key-up) when "LPT" is on; RTS and DTR with the role "CW" when "COM" is on.
    bool setCw(bool down, QString *error) override;
    // Both act on the ports in use only. A port given up while its lines
    // cannot be brought to rest (another address, another serial device,
    // "COM" off, "LPT" off, or a window no longer showing it) is kept,
    // still held, and only releaseKept() tries it again, key up first and
    // PTT down once key up has held, until it holds; then a parallel port
    // no longer used is let go (closed).
    bool releaseKept(QString *error) override;

    // Whether a parallel port is kept so (the serial ones are the serial
    // back-end's).
    bool keptPorts() const;

    // Brings the chosen port to idle, whether or not "LPT" is on: key up
    // (strobe high, the CW pins low), then the PTT pins low. A port that
    // the lines do not hold is claimed for it and let go at once. A port is
    // also brought to idle when it is taken up and when it is given up.
    bool setLptIdle();

private:
    // Main thread: takes up the port to hold, if another, and lets the old
    // one go; false when the old one did not come to rest (it is kept).
    bool reselectLpt();
    // Under m_: whether `device`, when chosen, is to be held.
    bool lptWanted(const QString &device) const;
    // Under m_: `port` kept for its release (once).
    void keep(const std::shared_ptr<platform::TLptPortConnection> &port);
    // Under m_: the ports kept on the device are keyed on again.
    void takeBack(const QString &devicePath);
    bool setRole(const QString &role, bool on, QString *error);

    platform::SerialLines &serial_;
    LptConnect connect_;
    // The parallel-port choice and connection, taken together under the lock
    // (the keyer threads key while the dialog may change them).
    struct LptInUse {
        bool on;
        std::shared_ptr<platform::TLptPortConnection> port;
    };
    enum ComLine { ComRts, ComDtr };
    // Records how a change of a serial line went (see comOnAs_).
    void settleCom(ComLine line, const QString &role, bool on, bool ok);
    LptInUse lptInUse() const;

    mutable std::mutex m_;
    KeyingSettings settings_;
    QList<LptPortInfo> ports_;
    int lptShown_ = 0;       // the windows showing the chosen port's pins
    bool lptKeying_ = false; // "LPT" keys on lpt_
    QString lptDevice_;      // the chosen device; empty: none
    // The port held: the chosen one while it is wanted, else a connection
    // to none.
    std::shared_ptr<platform::TLptPortConnection> lpt_;
    // By ComLine: the role a serial line was switched on in, while it may
    // still be on (no switch-off of it has held since); empty when off. A
    // role changed under such a line (its key-up failing) is not left keyed
    // with no role, nor its PTT taken down under it: see setRole.
    QString comOnAs_[2];
    // Parallel ports given up whose release has not held yet.
    std::vector<std::shared_ptr<platform::TLptPortConnection>> keptLpt_;
};

} // namespace keyer
