/*
 * Reads host.lst, takes each line's entry from a fixed column and sorts the entries for the
 * drop-down. splitHostEntry turns a chosen entry into host and port, and hostListPath picks which
 * host.lst to read.
 */
#include "cluster/hostlist.h"

#include "platform/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace cluster {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

} // namespace

QString hostEntry(const QString &line) {
    // kEntryColumn counts from 1. The entry ends at the first space or tab, or at kEntryWidth
    // characters, and a line too short gives an empty entry, which is skipped.
    const QString field = line.mid(kEntryColumn - 1, kEntryWidth);
    const auto end = std::find_if(field.begin(), field.end(), isBlank);
    return field.left(end - field.begin());
}

QStringList hostEntries(const QStringList &lines) {
    QStringList entries;
    for (const QString &line : lines) {
        const QString e = hostEntry(line);
        if (!e.isEmpty())
            entries << e;
    }
    return entries;
}

quint16 portOrTelnet(const QString &text) {
    // Anything that is not one to five digits gives the telnet port, as does a value outside
    // 1..65535, such as "0" or "99999".
    if (text.isEmpty() || text.size() > 5)
        return kTelnetPort;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return kTelnetPort;
    const uint port = text.toUInt();
    return port >= 1 && port <= 65535 ? quint16(port) : kTelnetPort;
}

HostPort splitHostEntry(const QString &entry) {
    const QString text = entry.trimmed();
    // Bracketed IPv6: "[::1]:7300" gives "::1" and 7300. Without a closing bracket the whole text
    // is the host.
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return {text, kTelnetPort};
        const QString rest = text.mid(close + 1);
        return {text.mid(1, close - 1),
                rest.startsWith(u':') ? portOrTelnet(rest.mid(1)) : kTelnetPort};
    }
    // More than one colon is taken as a bare IPv6 address with no port.
    if (text.count(u':') > 1)
        return {text, kTelnetPort};
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0)
        return {text, kTelnetPort};
    return {text.left(colon), portOrTelnet(text.mid(colon + 1))};
}

QString hostListPath(const QString &startDir, const QStringList &shippedDirs) {
    const QString name = QStringLiteral("host.lst");
    // The copy in startDir wins, then the shipped folders in order. When none is found the own
    // path is returned, which is empty for an empty startDir and leads readHostList to its
    // not-found notice.
    const QString own = startDir.isEmpty() ? QString() : QDir(startDir).filePath(name);
    if (!own.isEmpty() && QFileInfo(own).isFile())
        return own;
    for (const QString &dir : shippedDirs) {
        const QString p = QDir(dir).filePath(name);
        if (QFileInfo(p).isFile())
            return p;
    }
    return own;
}

HostList readHostList(const QString &path) {
    HostList list;
    if (path.isEmpty()) {
        list.notice = QStringLiteral("Файл \"host.lst\" не знайдено в жодній теці.");
        return list;
    }
    QStringList lines;
    // On a failed read readLines fills the notice, and entries stay empty.
    if (!platform::readLines(path, &lines, &list.notice))
        return list;
    list.entries = hostEntries(lines);
    // The drop-down keeps its items in the collation order of the desktop.
    std::sort(list.entries.begin(), list.entries.end(), [](const QString &a, const QString &b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    return list;
}

} // namespace cluster
