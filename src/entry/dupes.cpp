/*
 * Joins a previous QSO's stored texts into the status line, picking them from the array by QSO
 * field constant.
 */
#include "entry/dupes.h"

#include "common/qsofields.h"

namespace quill::dupes {

QString previousQsoLine(const std::array<QString, 13> &f) {
    const QString gap = QStringLiteral("  ");
    return f[Date] + gap + f[Time] + gap + f[BandF] + gap + f[ModeF] + gap +
           QStringLiteral("Sent: ") + f[NrS] + gap + QStringLiteral("Rcvd: ") + f[NrR] + gap +
           f[Qra];
}

} // namespace quill::dupes
