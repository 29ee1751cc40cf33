#pragma once
// The desktop's RealtimeKit service (the D-Bus service "org.freedesktop.
// RealtimeKit1" that audio programs ask for real-time scheduling): where a
// user may not raise a thread's priority himself, the service does it for
// him within the limits it publishes.
//
// Threading contract: a RealtimeKit may be used from any thread (the keyer
// threads ask for themselves); its calls block the caller until the service
// answers, the call times out or the given test says to give up. The
// connection to a bus given by address is opened on first use and kept for
// the life of the object.

#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>

class QDBusMessage;
class QVariant;

namespace keyer {

// Asks for scheduling on behalf of one thread of this process.
class RealtimeBroker {
public:
    struct Limits {
        int maxRealtimePriority = 0;
        int minNiceLevel = 0;
        qint64 rttimeUSecMax = 0; // CPU time a real-time thread may use without blocking
    };
    virtual ~RealtimeBroker() = default;
    virtual bool limits(Limits *out, QString *error) = 0;
    // thread: the kernel thread id (gettid).
    virtual bool makeThreadRealtime(qint64 thread, int priority, QString *error) = 0;
    virtual bool makeThreadHighPriority(qint64 thread, int nice, QString *error) = 0;
};

class RealtimeKit final : public RealtimeBroker {
public:
    static constexpr const char *kService = "org.freedesktop.RealtimeKit1";
    static constexpr const char *kPath = "/org/freedesktop/RealtimeKit1";
    static constexpr const char *kInterface = "org.freedesktop.RealtimeKit1";
    static constexpr int kCallTimeoutMs = 2000;
    static constexpr int kNapMs = 2; // between two looks at a call's answer

    // An empty address: the system bus, where the service lives; tests give
    // the address of a private bus with a stand-in service.
    explicit RealtimeKit(QString busAddress = {});
    // A test asked while a call waits for the service: true gives the call
    // up at once (it fails). A thread that is being ended asks so.
    RealtimeKit(std::function<bool()> giveUp, QString busAddress = {});
    ~RealtimeKit() override;

    bool limits(Limits *out, QString *error) override;
    bool makeThreadRealtime(qint64 thread, int priority, QString *error) override;
    bool makeThreadHighPriority(qint64 thread, int nice, QString *error) override;

private:
    QString connectionName();

    bool call(const QDBusMessage &m, QVariant *result, QString *error);
    bool property(const char *name, QVariant *value, QString *error);

    std::function<bool()> giveUp_;
    QString address_;
    QString connectionName_; // empty until connected to a private bus
    std::mutex m_;
};

// The calling thread's kernel id, as RealtimeKit expects it.
qint64 currentThreadId();

} // namespace keyer
