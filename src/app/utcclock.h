#pragma once
// The contest clock: the PC's local time moved by a whole number of hours
// (the operator's correction to UTC, -12..12). The save path stamps DATE and
// TIME from these texts, so their forms are fixed whatever the system locale.

#include <QDateTime>
#include <QString>

namespace app {

inline constexpr int kMinGmtOffset = -12;
inline constexpr int kMaxGmtOffset = 12;

int clampGmtOffset(int hours);

// "-03:00", "02:00", "11:00": the offset as the time corrector shows it.
QString offsetText(int hours);

// Local date and time moved by `hours`; the date follows across midnight.
QDateTime correctedTime(const QDateTime &local, int hours);

QString clockDateText(const QDateTime &corrected); // "dd.MM.yy"
QString clockTimeText(const QDateTime &corrected); // "HH:mm:ss"

} // namespace app
