#pragma once
// The program's text files: whole-file line lists in Windows-1251 (the code
// page of the Ukrainian interface and of the files other contest tools read),
// every line, the last one included, followed by CR LF, no byte-order mark.
#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace platform {

// Characters with no Windows-1251 form become '?'; *ok tells whether any did.
QByteArray toCp1251(const QString &text, bool *ok = nullptr);
QString fromCp1251(const QByteArray &bytes);

// Windows-1251, CR LF after every line.
QByteArray encodeLines(const QStringList &lines);
// Splits on CR LF, LF or CR; a final line ending adds no empty line.
QStringList decodeLines(const QByteArray &bytes);

// Reads the whole file; false with a message naming the file on failure.
bool readLines(const QString &path, QStringList *lines, QString *error);

// Safe rewrite: a temporary file in the same folder, flushed, synced to disk
// and renamed over the old file. A failure (folder missing, a folder standing
// at the path, disk full) leaves the old file whole and returns false with a
// message naming the file.
bool writeLines(const QString &path, const QStringList &lines, QString *error);
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error);
// The same encoding onto any device (tests use a QBuffer).
bool writeLines(QIODevice &device, const QStringList &lines, QString *error);

// Makes the renames and removals of files in `folder` durable: the folder's
// entries are synced to disk.
void syncFolder(const QString &folder);

} // namespace platform
