#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMutex>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char *kCodec = "windows-1251";

bool codecAvailable() {
    // Debian's Qt converts Windows-1251 through ICU; a build without it
    // cannot, and every non-ASCII character then counts as unmappable.
    static const bool valid = QStringEncoder(kCodec).isValid();
    return valid;
}

std::function<void(const char *)> &writeStepHook() {
    static std::function<void(const char *)> hook;
    return hook;
}

QString shownPath(const QString &path) {
    return QDir::toNativeSeparators(path);
}

QString openError(const QString &path, const QString &why) {
    return QStringLiteral("Не вдалося відкрити файл \"%1\". %2").arg(shownPath(path), why);
}

QString createError(const QString &path, const QString &why) {
    return QStringLiteral("Не вдалося створити файл \"%1\". %2").arg(shownPath(path), why);
}

// Why a write failed, in the operator's words where they can act on it: a
// disk with no room left says so first, with the system's text after it.
// `err` is the errno of a failing call of our own (0: the file's own error).
QString writeFailure(const QFileDevice &f, int err) {
    const QString system = err != 0 ? QString::fromLocal8Bit(std::strerror(err)) : f.errorString();
    const bool full =
        err == ENOSPC || err == EDQUOT || (err == 0 && f.error() == QFileDevice::ResourceError);
    if (full)
        return QStringLiteral("Недостатньо місця на диску (%1).").arg(system);
    return system.isEmpty() ? QStringLiteral("Запис не вдався.") : system;
}

// The permission bits a new file gets from open(..., 0666): those of the
// process's umask taken away. The kernel tells the umask in /proc without
// changing it; umask() can only be read by setting it, and a file another
// thread makes in between would get the wrong bits, so that is the fallback
// for a system without /proc, under a lock for this program's own rewrites.
mode_t newFileMode() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QByteArray text = status.readAll();
        for (const QByteArray &line : text.split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return 0666 & ~mode_t(mask);
        }
    }
    static QMutex lock;
    const QMutexLocker locked(&lock);
    const mode_t mask = ::umask(0077);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool writeTemporary(const QString &target, const QByteArray &bytes, QString *temp, QString *why) {
    // The file keeps what it was: its own permissions, or a new file's.
    struct stat old;
    const bool exists = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    const mode_t mode = exists ? (old.st_mode & 07777) : newFileMode();
    // The temporary file carries the program's mark from its creation to its
    // rename, so whatever a kill leaves of it is known for the program's own.
    // It is made private to its owner, and gets its file's permissions
    // before any of the text is in it.
    QTemporaryFile f(temporaryPath(target, QStringLiteral("XXXXXX")));
    f.setAutoRemove(false);
    if (!f.open()) {
        if (why)
            *why = f.errorString();
        return false;
    }
    const QString name = f.fileName();
    int err = 0;
    bool written = ::fchmod(f.handle(), mode) == 0;
    if (!written)
        err = errno;
    // A short write sets no error of the file's own; errno says why.
    errno = 0;
    if (written && f.write(bytes) != bytes.size()) {
        err = errno;
        written = false;
    }
    if (written && !f.flush()) {
        err = errno;
        written = false;
    }
    if (written && ::fsync(f.handle()) != 0) {
        err = errno;
        written = false;
    }
    if (!written && why)
        *why = writeFailure(f, err);
    f.close();
    if (!written) {
        QFile::remove(name);
        return false;
    }
    if (temp)
        *temp = name;
    return true;
}

void syncFolder(const QString &folder) {
    const QByteArray dir = QFile::encodeName(folder);
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QByteArray toCp1251(const QString &text, bool *ok) {
    if (ok)
        *ok = true;
    if (!codecAvailable()) {
        QByteArray out;
        out.reserve(text.size());
        for (const QChar c : text) {
            const bool ascii = c.unicode() < 0x80;
            out.append(ascii ? char(c.unicode()) : '?');
            if (!ascii && ok)
                *ok = false;
        }
        return out;
    }
    QStringEncoder enc(kCodec);
    QByteArray out = enc.encode(text);
    if (!enc.hasError())
        return out;
    // Some character has no Windows-1251 form. The codec marks it with SUB,
    // which a real SUB in the text would also give, so encode one code point
    // at a time to know which.
    if (ok)
        *ok = false;
    out.clear();
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        QStringEncoder one(kCodec);
        const QByteArray b = one.encode(QStringView(text).mid(i, n));
        out.append(one.hasError() ? QByteArray("?") : b);
        i += n;
    }
    return out;
}

QString fromCp1251(const QByteArray &bytes) {
    if (!codecAvailable()) {
        QString out;
        out.reserve(bytes.size());
        for (const char c : bytes)
            out.append(uchar(c) < 0x80 ? QChar(uchar(c)) : QChar(QChar::ReplacementCharacter));
        return out;
    }
    // Every byte of Windows-1251 decodes, so no error is possible here.
    QStringDecoder dec(kCodec);
    return dec.decode(bytes);
}

QByteArray encodeLines(const QStringList &lines) {
    // One conversion for the whole file: a converter per line would cost more
    // than the text on a long log.
    if (lines.isEmpty())
        return {};
    const QString crlf = QStringLiteral("\r\n");
    return toCp1251(lines.join(crlf) + crlf);
}

QStringList decodeLines(const QByteArray &bytes) {
    // CR and LF are the same single bytes in Windows-1251 as in Unicode, so
    // the text is decoded once and split afterwards.
    const QString text = fromCp1251(bytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool readLines(const QString &path, QStringList *lines, QString *error) {
    QFile f(path);
    if (QFileInfo(path).isDir()) {
        if (error)
            *error = openError(path, QStringLiteral("Це тека."));
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = openError(path, f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = openError(path, f.errorString());
        return false;
    }
    if (lines)
        *lines = decodeLines(bytes);
    return true;
}

QString temporaryPath(const QString &path, const QString &suffix) {
    const QFileInfo target(path);
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.') +
           QLatin1String(kTemporaryMark) + QLatin1Char('.') + suffix;
}

bool isOwnTemporary(const QString &fileName) {
    // Anchored at both ends of the whole name: "$" alone would also take a
    // name that goes on with a line feed.
    static const QRegularExpression own(QRegularExpression::anchoredPattern(
        QStringLiteral("\\..+\\.%1\\.[A-Za-z0-9]{6}(\\.old)?")
            .arg(QRegularExpression::escape(QLatin1String(kTemporaryMark)))));
    return own.match(fileName).hasMatch();
}

void setWriteStepHook(std::function<void(const char *)> hook) {
    writeStepHook() = std::move(hook);
}

bool rewriteTarget(const QString &path, QString *target, QString *why) {
    const auto fail = [why](int err) {
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(err));
        return false;
    };
    // The links are followed one by one, so that one naming a file not made
    // yet still gives its name. A relative link is read from its own folder;
    // the names are joined, not tidied, since ".." after a linked folder is
    // the kernel's to resolve.
    QByteArray p = QFile::encodeName(path);
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(p.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        // The kernel's own limit on the links of one lookup.
        if (hops == 40)
            return fail(ELOOP);
        char link[PATH_MAX];
        const ssize_t n = ::readlink(p.constData(), link, sizeof link);
        if (n < 0)
            return fail(errno);
        if (n == ssize_t(sizeof link))
            return fail(ENAMETOOLONG);
        const QByteArray to(link, n);
        p = to.startsWith('/') ? to : p.left(p.lastIndexOf('/') + 1) + to;
    }
    const qsizetype slash = p.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : p.left(slash);
    char real[PATH_MAX];
    if (!::realpath(folder.constData(), real))
        return fail(errno);
    QByteArray resolved(real);
    if (!resolved.endsWith('/'))
        resolved += '/';
    if (target)
        *target = QFile::decodeName(resolved + p.mid(slash + 1));
    return true;
}

bool writeBytes(const QString &path, const QByteArray &bytes, QString *error) {
    if (QFileInfo(path).isDir()) {
        if (error)
            *error = createError(path, QStringLiteral("На цьому місці стоїть тека."));
        return false;
    }
    QString target, temp, why;
    if (!rewriteTarget(path, &target, &why) || !writeTemporary(target, bytes, &temp, &why)) {
        if (error)
            *error = createError(path, why);
        return false;
    }
    if (writeStepHook())
        writeStepHook()("written");
    // Renamed over the link's target, never over the link: the link stays.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        const int err = errno;
        QFile::remove(temp);
        if (error)
            *error = createError(path, QString::fromLocal8Bit(std::strerror(err)));
        return false;
    }
    // The rename itself is durable: the folder entry is on disk too.
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

bool writeLines(const QString &path, const QStringList &lines, QString *error) {
    return writeBytes(path, encodeLines(lines), error);
}

bool writeLines(QIODevice &device, const QStringList &lines, QString *error) {
    const QByteArray bytes = encodeLines(lines);
    if (device.write(bytes) != bytes.size()) {
        if (error)
            *error = QStringLiteral("Не вдалося записати: %1").arg(device.errorString());
        return false;
    }
    return true;
}

} // namespace platform
