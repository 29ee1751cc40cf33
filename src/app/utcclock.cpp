#include "app/utcclock.h"

#include <algorithm>

namespace app {

int clampGmtOffset(int hours) {
    return std::clamp(hours, kMinGmtOffset, kMaxGmtOffset);
}

QString offsetText(int hours) {
    const int h = clampGmtOffset(hours);
    const QString digits = QStringLiteral("%1").arg(h < 0 ? -h : h, 2, 10, QLatin1Char('0'));
    return (h < 0 ? QStringLiteral("-") : QString()) + digits + QStringLiteral(":00");
}

QDateTime correctedTime(const QDateTime &utc, int hours) {
    // Whole hours added to the clock's date and time as they read, never
    // through a time zone: no daylight-saving change can shift them.
    QDateTime plain(utc.date(), utc.time(), Qt::UTC);
    return plain.addSecs(qint64(clampGmtOffset(hours)) * 3600);
}

QString clockDateText(const QDateTime &corrected) {
    return corrected.toString(QStringLiteral("dd.MM.yy"));
}

QString clockTimeText(const QDateTime &corrected) {
    return corrected.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace app
