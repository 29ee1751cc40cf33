#pragma once
// Resident memory of this process, for the cluster benchmarks' memory figures.

#include <QByteArray>
#include <QFile>
#include <QList>

namespace benchcluster {

// Resident memory in MB, from the kernel's view of this process.
inline double residentMb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

} // namespace benchcluster
