/*
 * A D-Bus client for the RealtimeKit service. Property reads and both requests funnel through
 * call. call resolves the connection, sends without blocking, and waits either blocking or in naps
 * that poll the give-up test. limits reads three properties through the standard Properties.Get
 * method and unwraps their variants. With a bus address, a private connection is opened on first
 * use under the mutex, given a process-unique name, and closed by the destructor. With an empty
 * address, the shared system bus is used. Requests carry kernel thread ids from currentThreadId.
 */
#include "keyer/realtimekit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace keyer {

namespace {

// connectionName is empty exactly when no address was given, so an empty name selects the system
// bus.
QDBusConnection bus(const QString &name) {
    return name.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(name);
}

} // namespace

// This is the kernel's per-thread id from gettid, not a pthread_t, and it is what setpriority and
// the service take.
qint64 currentThreadId() {
    return qint64(::syscall(SYS_gettid));
}

RealtimeKit::RealtimeKit(QString busAddress) : address_(std::move(busAddress)) {}

RealtimeKit::RealtimeKit(std::function<bool()> giveUp, QString busAddress)
    : giveUp_(std::move(giveUp)), address_(std::move(busAddress)) {}

// One call; false with the bus's or the service's error text. It is sent
// without blocking and its answer awaited in short naps, so that the
// give-up test is heard while the service keeps silent.
bool RealtimeKit::call(const QDBusMessage &m, QVariant *result, QString *error) {
    const QDBusConnection c = bus(connectionName());
    if (!c.isConnected()) {
        if (error)
            *error = c.lastError().isValid() ? c.lastError().message()
                                             : QStringLiteral("немає з'єднання з D-Bus");
        return false;
    }
    // The timeout turns a silent service into an error reply after kCallTimeoutMs.
    QDBusPendingCall pending = c.asyncCall(m, kCallTimeoutMs);
    // Without a give-up test, the call blocks here, and the loop below then finds the call already
    // finished.
    if (!giveUp_)
        pending.waitForFinished();
    while (!pending.isFinished()) {
        if (giveUp_()) {
            if (error)
                *error = QStringLiteral("запит перервано");
            return false;
        }
        // A give-up is noticed within about kNapMs of being asked.
        std::this_thread::sleep_for(std::chrono::milliseconds(kNapMs));
    }
    const QDBusMessage reply = pending.reply();
    // An error answer, including a timeout, is not a ReplyMessage, and its D-Bus name and text
    // become the error.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (error)
            *error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
        return false;
    }
    // Only the first reply argument is kept; a reply with none gives an invalid QVariant.
    if (result)
        *result = reply.arguments().isEmpty() ? QVariant() : reply.arguments().first();
    return true;
}

// Properties.Get takes the interface and property names and answers with a variant wrapped in
// QDBusVariant, which is unwrapped here.
bool RealtimeKit::property(const char *name, QVariant *value, QString *error) {
    QDBusMessage m = QDBusMessage::createMethodCall(
        QLatin1String(kService), QLatin1String(kPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    m << QLatin1String(kInterface) << QLatin1String(name);
    QVariant v;
    if (!call(m, &v, error))
        return false;
    *value = v.canConvert<QDBusVariant>() ? v.value<QDBusVariant>().variant() : v;
    return true;
}

// Only this object's private connection is closed; the shared system bus is left alone.
RealtimeKit::~RealtimeKit() {
    if (!connectionName_.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName_);
}

QString RealtimeKit::connectionName() {
    // The lock makes concurrent first calls from several keyer threads connect once. The static
    // counter keeps names distinct between objects, since Qt connection names are shared across
    // the process.
    std::lock_guard lock(m_);
    if (address_.isEmpty() || !connectionName_.isEmpty())
        return connectionName_;
    static std::atomic<int> serial{0};
    connectionName_ = QStringLiteral("quill-realtimekit-%1").arg(++serial);
    QDBusConnection::connectToBus(address_, connectionName_);
    return connectionName_;
}

// Stops at the first property that fails, with that property's error text, and leaves out
// unchanged.
bool RealtimeKit::limits(Limits *out, QString *error) {
    QVariant maxPrio, minNice, rttime;
    if (!property("MaxRealtimePriority", &maxPrio, error) ||
        !property("MinNiceLevel", &minNice, error) || !property("RTTimeUSecMax", &rttime, error))
        return false;
    out->maxRealtimePriority = maxPrio.toInt();
    out->minNiceLevel = minNice.toInt();
    out->rttimeUSecMax = rttime.toLongLong();
    return true;
}

bool RealtimeKit::makeThreadRealtime(qint64 thread, int priority, QString *error) {
    QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                    QLatin1String(kInterface),
                                                    QStringLiteral("MakeThreadRealtime"));
    // The thread id travels as an unsigned 64-bit value and the priority as an unsigned 32-bit
    // value, the argument types the service's method takes. The nice value below is signed.
    m << QVariant::fromValue(quint64(thread)) << QVariant::fromValue(quint32(priority));
    return call(m, nullptr, error);
}

bool RealtimeKit::makeThreadHighPriority(qint64 thread, int nice, QString *error) {
    QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                    QLatin1String(kInterface),
                                                    QStringLiteral("MakeThreadHighPriority"));
    m << QVariant::fromValue(quint64(thread)) << QVariant::fromValue(qint32(nice));
    return call(m, nullptr, error);
}

} // namespace keyer
