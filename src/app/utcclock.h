#pragma once
// The contest clock: the system's UTC moved by a whole number of hours (the
// operator's correction, -12..12, 0 by default: a PC whose clock is right
// logs UTC as it is). The save path stamps DATE and TIME from these texts,
// so their forms are fixed whatever the system locale.

#include <QDateTime>
#include <QString>

namespace app {

inline constexpr int kMinGmtOffset = -12;
inline constexpr int kMaxGmtOffset = 12;

int clampGmtOffset(int hours);

// "-03:00", "02:00", "11:00": the offset as the time corrector shows it.
QString offsetText(int hours);

// The system's UTC date and time moved by `hours`; the date follows across
// midnight.
QDateTime correctedTime(const QDateTime &utc, int hours);

QString clockDateText(const QDateTime &corrected); // "dd.MM.yy"
QString clockTimeText(const QDateTime &corrected); // "HH:mm:ss"

} // namespace app
