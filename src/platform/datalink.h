#pragma once
// The data-link file "contest.udl": an OLE DB init string naming the log
// database. Such a file commonly names an Access database through a Jet
// provider; we read the same layout and expect its Data Source to name a
// SQLite file.
//
//   [oledb]
//   ; Everything after this line is an OLE DB initstring
//   Provider=SQLite;Data Source=contest.db
//
// Files written by Windows are UTF-16LE with a byte-order mark; ours are
// UTF-8. Both are read.

#include <QString>

namespace platform {

struct DataLink {
    QString provider;   // "SQLite" for ours
    QString dataSource; // as written: absolute, or relative to the file's folder
};

// Reads and parses the file. Throws DataError when it cannot be read or
// names no Data Source.
DataLink readDataLink(const QString &udlPath);

// Parses the text of a data-link file (exposed for tests).
DataLink parseDataLink(const QString &text);

// Writes the file (UTF-8, CR LF). Throws DataError when it cannot.
void writeDataLink(const QString &udlPath, const DataLink &link);

// The database file a data link names: Data Source with "\" taken as "/",
// resolved against the folder of `udlPath` when relative.
QString dataLinkDatabasePath(const QString &udlPath, const DataLink &link);

// True when the link names an Access (Jet/ACE) database, which this build
// cannot open.
bool dataLinkIsAccess(const DataLink &link);

} // namespace platform
