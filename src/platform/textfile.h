#pragma once
// The program's text files: whole-file line lists in Windows-1251 (the code
// page of the Ukrainian interface and of the files other contest tools read),
// every line, the last one included, followed by CR LF, no byte-order mark.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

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

// The mark in the name of every temporary file the program makes beside a
// file it writes: ".<name>.quillborovance-tmp.<suffix>". A kill can leave
// one behind; start-up removes them by this mark, which no operator's file
// carries, and leaves every other file alone.
inline constexpr char kTemporaryMark[] = "quillborovance-tmp";
// The temporary file of `path` with the caller's `suffix` (QTemporaryFile's
// "XXXXXX", or a fixed word), in the folder of `path`.
QString temporaryPath(const QString &path, const QString &suffix);
// Whether a file name is one of the program's own temporary files: a
// random suffix of six letters or digits, with ".old" for an old file kept
// while a set of files is put in place.
bool isOwnTemporary(const QString &fileName);

// The file a rewrite of `path` replaces, in `target`: `path` itself, or,
// when it is a symbolic link (a log kept in a synced folder), the file the
// link names at the end of its chain, whether or not that file exists yet.
// The link stays a link; the file it names gets the new text. The target's
// folder is named without links, so that a temporary file made there is
// renamed within one folder. False with the reason when the target's folder
// is missing or the links go round.
bool rewriteTarget(const QString &path, QString *target, QString *why);

// Safe rewrite: a temporary file beside the rewrite's target (rewriteTarget,
// temporaryPath), flushed, synced to disk and renamed over the target. A
// failure (folder missing, a folder standing at the path, disk full) leaves
// the old file whole, removes the temporary file and returns false with a
// message naming the file.
bool writeLines(const QString &path, const QStringList &lines, QString *error);
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error);
// The first half of a safe rewrite: `bytes` written to a new temporary file
// beside `target` (temporaryPath with a random suffix), flushed and synced to
// disk; its name in `temp`. `target` is the rewrite's target of the file
// (rewriteTarget), never a link. The temporary has the permissions of the
// file it replaces, or, for a new file, those of a file made the ordinary
// way (0666 less the process's umask). False with the reason (a full disk
// said so first) when it cannot be written; no temporary file is left then.
bool writeTemporary(const QString &target, const QByteArray &bytes, QString *temp, QString *why);
// Tests: called from the writing thread ("written") once a rewrite's
// temporary file is on disk, before it is renamed over the file, so that a
// test can kill the process in between.
void setWriteStepHook(std::function<void(const char *)> hook);
// The same encoding onto any device (tests use a QBuffer).
bool writeLines(QIODevice &device, const QStringList &lines, QString *error);

// Makes the renames and removals of files in `folder` durable: the folder's
// entries are synced to disk.
void syncFolder(const QString &folder);

} // namespace platform
