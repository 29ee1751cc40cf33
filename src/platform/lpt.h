#pragma once
// Register access to the PC parallel ports through the Linux ppdev driver
// (/dev/parportN). Opening a port needs only membership of its device's
// group (usually "lp"); no kernel module is installed, no root and no port
// I/O privilege is taken.
//
// A port is opened and claimed once per process: every TLptPortConnection on
// the same device shares one descriptor, one pair of shadow registers and
// one lock, and the port is released when the last of them goes. The
// keying pins are brought to idle (key up, PTT down) when the port is
// claimed and again before it is released.
//
// Threading contract: a connection may be used from any thread (the main
// thread sets pins at start, the keyer threads key them). Every register
// access and every read-modify-write runs under the device's lock, so a PTT
// change on one thread cannot undo a CW change made at the same moment on
// another. Construction may wait up to kLptClaimTimeoutMs when another
// program holds the port; it never blocks longer. A claim that waits on a
// held port is kept, one per device, for the next try (see openAndClaim).

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform {

// Register numbers of one port.
inline constexpr quint8 LPT_DATA_REG = 0;
inline constexpr quint8 LPT_STATE_REG = 1; // status
inline constexpr quint8 LPT_CONTROL_REG = 2;

// Control register bits (register values; the port inverts pins 1, 14 and 17).
inline constexpr quint8 STROBE = 0x01;   // pin 1
inline constexpr quint8 AUTOFEED = 0x02; // pin 14
inline constexpr quint8 INIT = 0x04;     // pin 16
inline constexpr quint8 SELECTIN = 0x08; // pin 17

// Status register bits (pin 11 is inverted by the port).
inline constexpr quint8 ERROR1 = 0x08;   // pin 15
inline constexpr quint8 SELECT = 0x10;   // pin 13
inline constexpr quint8 PAPEREND = 0x20; // pin 12
inline constexpr quint8 ACK = 0x40;      // pin 10
inline constexpr quint8 BUSY = 0x80;     // pin 11

inline constexpr int kLptClaimTimeoutMs = 1000;

// Raw register access of one opened and claimed port. The ppdev back-end
// implements it; tests give a fake.
class LptIo {
public:
    virtual ~LptIo() = default;
    virtual bool read(quint8 reg, quint8 *value) = 0;
    virtual bool write(quint8 reg, quint8 value) = 0;
    // The errno of the last access that failed; 0 when it gave none.
    virtual int lastError() const { return 0; }
};

struct LptOpenResult {
    std::unique_ptr<LptIo> io; // null when the port could not be opened and claimed
    int errorCode = 0;         // errno of the failure; EBUSY: another program holds the port
    QString error;
};
using LptOpener = std::function<LptOpenResult(const QString &devicePath)>;

// Opens a ppdev device and claims the port (waiting at most kLptClaimTimeoutMs).
LptOpenResult openPpdev(const QString &devicePath);

// The claim of an opened device: 0, or the errno of its failure. PPCLAIM
// sleeps for as long as another program holds the port.
using LptClaim = std::function<int(int fd)>;
int ppdevClaim(int fd);
// openPpdev with the claim and the time it may take given (tests give
// stand-ins): a claim that is not done in time fails with EBUSY and goes on
// waiting on its own thread, with its descriptor. A later call for the same
// device waits on that claim again rather than starting another, so at most
// one claim (one thread, one descriptor) waits per device. A claim that
// returns while no call waits for it lets the port go and closes at once.
LptOpenResult openAndClaim(const QString &devicePath, const LptClaim &claim, int timeoutMs);

// The parallel-port devices of the system: /dev/parport0, /dev/parport1, ...
// in number order. Only the names are listed; nothing is opened.
QStringList lptDevicePaths(const QString &devDir = QStringLiteral("/dev"));

// The base I/O address the kernel reports for a device ("$378"), read from
// procDir/parportN/base-addr; the device path when it reports none.
QString lptPortLabel(const QString &devicePath,
                     const QString &procDir = QStringLiteral("/proc/sys/dev/parport"));

class TLptPortConnection {
public:
    // The first device of lptDevicePaths() that opens and claims. A machine
    // without a parallel port gives a connection that is not ready, with no
    // error code.
    TLptPortConnection();
    explicit TLptPortConnection(const QString &devicePath);
    // The first candidate that the opener opens (tests give fake openers).
    TLptPortConnection(const QStringList &candidates, const LptOpener &opener);
    ~TLptPortConnection();
    TLptPortConnection(const TLptPortConnection &) = delete;
    TLptPortConnection &operator=(const TLptPortConnection &) = delete;

    bool Ready() const;
    QString devicePath() const; // empty when not ready
    QString lastError() const;  // why no port is ready; empty when ready or none exists
    int lastErrorCode() const;  // errno of that failure; 0 when ready or none exists
    QString failedPath() const; // the device that failed; empty when ready or none exists

    // One register; 0 when not ready or the read fails. The data and control
    // registers come from their shadow copies (what was last written, or read
    // when the port was claimed); the status register is read from the port.
    quint8 ReadPort(quint8 reg) const;
    // Writes one register; false when not ready or the write fails.
    bool WritePort(quint8 reg, quint8 value);
    // Read-modify-write under the lock: the bits of mask take the values of
    // bits, all others keep theirs. Writes nothing when no bit changes. On a
    // failed write, errorCode (when given) gets the system's errno, or 0.
    bool updateBits(quint8 reg, quint8 mask, quint8 bits, int *errorCode = nullptr);
    // Read-modify-write under the lock: the bits of mask flip.
    bool toggleBits(quint8 reg, quint8 mask);

    struct Device; // the shared open port

private:
    void acquire(const QStringList &candidates, const LptOpener &opener);

    std::shared_ptr<Device> device_;
    QString error_;
    int errorCode_ = 0;
    QString failedPath_;
};

// How the program reaches the parallel ports: which devices there are and
// how one is opened and claimed. It opens nothing by itself and holds
// nothing: each connection made through it holds its port only while it
// lives (with the others on the same device). Empty members stand for the
// system's own (lptDevicePaths, openPpdev); tests give fakes.
struct LptAccess {
    std::function<QStringList()> devicePaths;
    LptOpener opener;

    QStringList paths() const;
    // The first device that opens and claims (not ready when none does, as
    // TLptPortConnection()).
    std::unique_ptr<TLptPortConnection> openFirst() const;
    std::shared_ptr<TLptPortConnection> open(const QString &devicePath) const;
};

// Why a connection has no usable port, in the operator's words: no parallel
// port, permission denied (naming the group to join only where joining it
// would open the device), the port held by another program, or the system's
// error. Empty when the connection is ready.
QString lptProblem(const TLptPortConnection &port);
// The same for a device path and errno (an empty path: no device at all).
QString lptProblemText(const QString &devicePath, int errorCode);
// The group that owns a file; empty when unknown.
QString fileGroup(const QString &path);
// The group whose membership would open the device for reading and
// writing; empty when there is none (the group may not read and write it,
// or it is the superuser's group).
QString accessGroup(const QString &path);

} // namespace platform
