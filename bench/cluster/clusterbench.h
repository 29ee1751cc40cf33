#pragma once
// What the cluster benchmarks share: the resident memory of this process
// and the spot lines a node sends.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace benchcluster {

// Resident memory in MB, from the kernel's view of this process.
inline double residentMb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// A DX spot line as a node sends it, bells and CR LF included; i varies it.
inline QByteArray spotLine(int i) {
    static const char *calls[] = {"DL0XX", "OK1KIR", "UR5EAW", "SP6JLW", "OE5VRL", "9A1CAL"};
    static const char *squares[] = {"JO50", "JN79", "KN29", "JO70", "JN78", "JN75"};
    const double qrg = 144000.0 + (i * 37) % 400 + 0.1 * (i % 10);
    return QStringLiteral("DX de UT7%1:    %2  %3  %4<ES>%5 tnx QSO          %6Z\a\a\r\n")
        .arg(QChar(u'A' + i % 26))
        .arg(qrg, 8, 'f', 1)
        .arg(QString::fromLatin1(calls[i % 6]), -12)
        .arg(QString::fromLatin1(squares[i % 6]))
        .arg(QString::fromLatin1(squares[(i + 1) % 6]))
        .arg(i % 2400, 4, 10, QLatin1Char('0'))
        .toLatin1();
}

} // namespace benchcluster
