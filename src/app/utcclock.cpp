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

QDateTime correctedTime(const QDateTime &local, int hours) {
    // Whole hours added to the wall-clock time, not through a time zone, so a
    // daylight-saving change on the PC cannot shift the contest time twice.
    QDateTime plain(local.date(), local.time(), Qt::UTC);
    return plain.addSecs(qint64(clampGmtOffset(hours)) * 3600);
}

QString clockDateText(const QDateTime &corrected) {
    return corrected.toString(QStringLiteral("dd.MM.yy"));
}

QString clockTimeText(const QDateTime &corrected) {
    return corrected.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace app
