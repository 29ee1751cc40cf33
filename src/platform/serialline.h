#pragma once
// The serial port's two modem-control outputs, DTR and RTS, as keying lines.
// The port is opened through Qt SerialPort (port name, speed and framing as
// chosen for the run); the lines are switched with the modem-line ioctls on
// the open descriptor, which the kernel serialises per port.
//
// Threading contract: open(), close() and setSetup() belong to the main
// thread (Qt SerialPort is a QObject of that thread). setDtr(), setRts() and
// releaseKept() may be called from any thread (keyer threads key CW); they
// and close() run under one lock, so a line is never switched on a port
// being closed. No call of a port that may emit its signals is made under
// that lock: their handlers take it.
//
// A device that hangs up (an adapter pulled) or fails is closed at once and
// its lost handler told, once, on the main thread: the port never stays
// "open" with the main thread spinning on a dead descriptor. A line change
// that fails on a device still there (no hang-up) only fails: the port
// stays open, and the caller may try it again.
//
// A port closed while its lines cannot be brought off (the device is still
// there, its writes fail) is kept open, held, though no longer in use:
// releaseKept() tries it again and lets it go once both lines are off.
// Opening the same device again (by any name) takes it back, once the
// device takes the port's set-up; where it does not, the open fails and the
// port stays kept.
//
// A port is opened and locked as the device its name leads to, links
// followed: an alias such as /dev/serial/by-id/... locks "LCK..ttyUSB0", as
// the device's own name does. A port that another live process has locked
// (a lock file in the plain form "<pid>\n" most serial programs write, or
// Qt's "<pid>\n<program>\n<host>\n"), under the device's name or under the
// alias chosen (its whole path or its last part), is refused, naming that
// program where the file says it; a lock whose process is gone is taken over.
//
// For the last resort (linerelease.h) each open or kept port registers the
// release of its lines and the removal of Qt SerialPort's lock file for it
// ("LCK..<device>" in the system's lock folder), so that a process ended
// that way leaves no lock behind that would keep another user off the
// device.

#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// DTR and RTS of one serial port, as the keying engine uses them.
class SerialLines {
public:
    virtual ~SerialLines() = default;
    virtual bool open(QString *error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool setDtr(bool on, QString *error) = 0;
    virtual bool setRts(bool on, QString *error) = 0;
    // DTR and RTS off together, in one change where the port allows: neither
    // outlasts the other, whichever of them keys.
    virtual bool setBothOff(QString *error) {
        const bool rts = setRts(false, error);
        return setDtr(false, error) && rts;
    }

    // Called on the main thread when the open port was lost (hang-up or
    // error) and has been closed: the device and the reason.
    using LostHandler = std::function<void(const QString &device, const QString &reason)>;
    virtual void setLostHandler(LostHandler handler) { (void)handler; }

    // Tries the lines of the ports closed while they could not be brought
    // off (kept, still held): true when no port is kept any more. Any thread.
    virtual bool releaseKept(QString *error) {
        (void)error;
        return true;
    }
};

// The lock file Qt SerialPort keeps for an open port: "LCK..<name>" (with
// the slashes of the name as "_", so "LCK..ttyUSB0", "LCK..pts_3") in the
// first of the system's lock folders holding one, when its first line is
// the process id `pid`; empty otherwise.
QString serialLockFile(const QString &portName, qint64 pid);

// The lock folders Qt SerialPort looks in, in its order.
const QStringList &serialLockDirs();
// The lock file Qt SerialPort uses for a port (its portName(), "ttyUSB0",
// "pts/3"): "LCK..<name>" in the first readable folder of `dirs` that holds
// it or may take it; empty when none does.
QString serialLockPath(const QString &portName, const QStringList &dirs = serialLockDirs());
// Whether the lock file at `lockPath` leaves the port to this process:
// true when there is none, when it names no other process, or when its
// process is gone (the file is then removed, unless it changed meanwhile).
// False while its process lives, or runs on another machine, or when a
// stale one cannot be removed: *problem then says which program (where the
// file names it), its process id and the file, in the operator's words.
bool clearStaleSerialLock(const QString &lockPath, QString *problem);

// What the serial set-up offers for the current run. The defaults are the
// program's built-in ones: the first serial port, 9600 baud, 8 data bits,
// no parity, 1 stop bit, no flow control.
struct SerialSetup {
    QString portName = QStringLiteral("/dev/ttyS0");
    qint32 baudRate = 9600;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    friend bool operator==(const SerialSetup &, const SerialSetup &) = default;
};

// The serial devices of the system: ttyS*, ttyUSB* and ttyACM* of devDir, in
// that order, each group in number order. Only names are listed.
QStringList serialPortNames(const QString &devDir = QStringLiteral("/dev"));

class SerialLine final : public SerialLines {
public:
    // The modem-line call: ioctl(fd, request, &bits) with TIOCMGET and
    // TIOCMSET at open, TIOCMBIS or TIOCMBIC at each change. A benchmark or
    // test records the calls by passing its own.
    using ModemIoctl = std::function<int(int fd, unsigned long request, int *bits)>;

    explicit SerialLine(ModemIoctl modemIoctl = {});
    ~SerialLine() override;

    void setSetup(const SerialSetup &setup); // applies at the next open
    SerialSetup setup() const;

    // Opens the port (nothing when it is open already) and brings DTR and
    // RTS off: the kernel raises both when a port opens. A device whose
    // modem lines cannot be read and set is closed again and refused, the
    // error saying why.
    bool open(QString *error) override;
    // Brings DTR and RTS off, then closes the port. A port lost to a failed
    // line change is still open until then: its device may take it again.
    void close() override;
    bool isOpen() const override;
    bool setDtr(bool on, QString *error) override;
    bool setRts(bool on, QString *error) override;
    bool setBothOff(QString *error) override;
    void setLostHandler(LostHandler handler) override;
    bool releaseKept(QString *error) override;

private:
    // A port closed while its lines would not go off.
    struct Kept {
        std::unique_ptr<QSerialPort> port;
        int fd = -1;
        quint64 releaseId = 0;
        QString name;
        QString device; // the device the name led to at the open
        std::shared_ptr<std::atomic<int>> lastOn;
        bool released = false; // its lines are off: it is closed on the main thread
    };

    bool setLine(int bit, bool on, QString *error);
    // Under m_: both lines off; false (with errno's text in *error) when
    // the call failed on a device still there.
    bool linesOff(int fd, QString *error);
    void portError(QSerialPort::SerialPortError error);                    // main thread
    void lost(const QString &reason);                                      // main thread
    void closeReleased();                                                  // main thread
    void keptError(QSerialPort *port, QSerialPort::SerialPortError error); // main thread
    void connectPort(QSerialPort *port);
    void connectKept(QSerialPort *port);
    // Main thread, without the lock: a kept port taken back into use.
    bool takeBack(QSerialPort *port, QString *error);
    // The set-up's baud rate, data bits, parity and stop bits, no flow
    // control; false (with the port's error) when the device refused one.
    // Without the lock: a refusal emits the port's error signal.
    bool applySetup(QSerialPort &port, QString *error) const;

    ModemIoctl ioctl_;
    SerialSetup setup_;
    std::unique_ptr<QObject> context_; // queues a loss found on a keyer thread
    std::unique_ptr<QSerialPort> port_;
    LostHandler lostHandler_;
    mutable std::mutex m_;
    int fd_ = -1;
    QString openName_;       // the open port's name, for messages (under m_)
    QString openDevice_;     // the device that name led to (under m_)
    quint64 releaseId_ = 0;  // the last-resort release (linerelease.h)
    std::vector<Kept> kept_; // under m_
    // The line switched on last. PTT goes on before the key and stays on
    // while it keys, so where both are on this one is the key: the
    // last-resort release, which knows no roles, clears it first.
    std::shared_ptr<std::atomic<int>> lastOn_ = std::make_shared<std::atomic<int>>(0);
};

} // namespace platform
