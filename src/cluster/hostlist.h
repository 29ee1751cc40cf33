#pragma once
// The cluster host list "host.lst": Windows-1251 text, CR LF, one node per
// line. Characters 1 to 22 are the operator's own label and are not read;
// characters 23 to 55 hold the entry, a host name or address optionally
// followed by ":" and a port, ended by the first blank; the rest of the line
// is a free comment. "[2001:db8::1]:7300" names an IPv6 node with a port.

#include <QString>
#include <QStringList>

namespace cluster {

// The standard telnet port (RFC 854), used whenever no valid port is given.
inline constexpr quint16 kTelnetPort = 23;
inline constexpr int kEntryColumn = 23; // first character of the entry, counted from 1
inline constexpr int kEntryWidth = 33;  // characters 23 to 55

// The entry of one line; empty for a line shorter than 23 characters or one
// with a blank at character 23.
QString hostEntry(const QString &line);

// The non-empty entries of the file's lines, in file order.
QStringList hostEntries(const QStringList &lines);

struct HostPort {
    QString host;
    quint16 port = kTelnetPort;
    bool operator==(const HostPort &) const = default;
};

// A port is a whole number 1 to 65535 written in digits alone; anything else
// (empty, 0, too large, a sign, letters) gives the telnet port.
quint16 portOrTelnet(const QString &text);

// "host", "host:port", "[IPv6]" or "[IPv6]:port"; a bare IPv6 address
// (more than one ":" and no brackets) is all host, on the telnet port.
HostPort splitHostEntry(const QString &entry);

// The host list to read: StartDir/host.lst when the contest folder has one,
// else the one shipped with the program; StartDir/host.lst when neither
// exists (so a notice names the file the operator can create).
QString hostListPath(const QString &startDir, const QStringList &shippedDirs);

struct HostList {
    QStringList entries; // sorted for the drop-down list
    QString notice;      // why the list is empty when the file could not be read
};

// Reads and parses the host list; a missing or unreadable file gives an
// empty list and a notice, never an error.
HostList readHostList(const QString &path);

} // namespace cluster
