#include "keyer/realtimekit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

namespace keyer {

namespace {

QDBusConnection bus(const QString &name) {
    return name.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(name);
}

// One call; false with the bus's or the service's error text.
bool call(const QDBusConnection &c, QDBusMessage m, QVariant *result, QString *error) {
    if (!c.isConnected()) {
        if (error)
            *error = c.lastError().isValid() ? c.lastError().message()
                                             : QStringLiteral("немає з'єднання з D-Bus");
        return false;
    }
    const QDBusMessage reply = c.call(m, QDBus::Block, RealtimeKit::kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (error)
            *error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
        return false;
    }
    if (result)
        *result = reply.arguments().isEmpty() ? QVariant() : reply.arguments().first();
    return true;
}

bool property(const QDBusConnection &c, const char *name, QVariant *value, QString *error) {
    QDBusMessage m = QDBusMessage::createMethodCall(
        QLatin1String(RealtimeKit::kService), QLatin1String(RealtimeKit::kPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    m << QLatin1String(RealtimeKit::kInterface) << QLatin1String(name);
    QVariant v;
    if (!call(c, m, &v, error))
        return false;
    *value = v.canConvert<QDBusVariant>() ? v.value<QDBusVariant>().variant() : v;
    return true;
}

} // namespace

qint64 currentThreadId() {
    return qint64(::syscall(SYS_gettid));
}

RealtimeKit::RealtimeKit(QString busAddress) : address_(std::move(busAddress)) {}

RealtimeKit::~RealtimeKit() {
    if (!connectionName_.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName_);
}

QString RealtimeKit::connectionName() {
    std::lock_guard lock(m_);
    if (address_.isEmpty() || !connectionName_.isEmpty())
        return connectionName_;
    static std::atomic<int> serial{0};
    connectionName_ = QStringLiteral("quill-realtimekit-%1").arg(++serial);
    QDBusConnection::connectToBus(address_, connectionName_);
    return connectionName_;
}

bool RealtimeKit::limits(Limits *out, QString *error) {
    const QDBusConnection c = bus(connectionName());
    QVariant maxPrio, minNice, rttime;
    if (!property(c, "MaxRealtimePriority", &maxPrio, error) ||
        !property(c, "MinNiceLevel", &minNice, error) ||
        !property(c, "RTTimeUSecMax", &rttime, error))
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
    m << QVariant::fromValue(quint64(thread)) << QVariant::fromValue(quint32(priority));
    return call(bus(connectionName()), m, nullptr, error);
}

bool RealtimeKit::makeThreadHighPriority(qint64 thread, int nice, QString *error) {
    QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                    QLatin1String(kInterface),
                                                    QStringLiteral("MakeThreadHighPriority"));
    m << QVariant::fromValue(quint64(thread)) << QVariant::fromValue(qint32(nice));
    return call(bus(connectionName()), m, nullptr, error);
}

} // namespace keyer
