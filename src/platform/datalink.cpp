/*
 * Reads and writes the data-link file that names the log database. The file's bytes are decoded by
 * their byte-order mark or byte pattern, and each line is split into OLE DB key=value pairs. The
 * scan stops after the first line that carries a Data Source. writeDataLink writes the same layout
 * back as UTF-8 through writeBytes. dataLinkDatabasePath turns the stored source into a file path,
 * and dataLinkIsAccess spots Jet/ACE links; every failure surfaces as DataError.
 */
#include "platform/datalink.h"

#include "platform/database.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace platform {

namespace {

QString decode(const QByteArray &bytes) {
    // Windows writes .udl files as UTF-16LE with a BOM; accept a BOM-less
    // UTF-16LE too (every second byte zero), else take UTF-8.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
        bytes.startsWith("\xEF\xBB\xBF")) {
        // encodingForData picks the encoding from the byte-order mark; if it recognises none, the
        // text is read as UTF-8.
        auto enc = QStringConverter::encodingForData(bytes);
        QStringDecoder dec(enc.value_or(QStringConverter::Utf8));
        return dec.decode(bytes);
    }
    // Only the second byte is tested: ASCII text in UTF-16LE has a zero high byte there, e.g. "["
    // is 5B 00.
    if (bytes.size() >= 2 && bytes[1] == '\0') {
        QStringDecoder dec(QStringConverter::Utf16LE);
        return dec.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

// One "key=value" pair list of an OLE DB init string; values may be quoted
// with " or '.
QList<std::pair<QString, QString>> splitInitString(const QString &s) {
    // Each pass of the outer loop reads one pair. It skips separators, takes the key up to "=" or
    // ";", then the value. For Provider=SQLite; Data Source="a;b.db" this yields (Provider,
    // SQLite) and (Data Source, a;b.db): the ";" inside quotes stays in the value. A key with no
    // "=" gets an empty value.
    QList<std::pair<QString, QString>> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        while (i < n && (s[i] == u';' || s[i].isSpace()))
            ++i;
        const qsizetype keyStart = i;
        while (i < n && s[i] != u'=' && s[i] != u';')
            ++i;
        QString key = s.mid(keyStart, i - keyStart).trimmed();
        QString value;
        if (i < n && s[i] == u'=') {
            ++i;
            while (i < n && s[i] == u' ')
                ++i;
            if (i < n && (s[i] == u'"' || s[i] == u'\'')) {
                const QChar q = s[i++];
                while (i < n) {
                    if (s[i] == q) {
                        // Inside quotes a doubled quote stands for one, so 'it''s' reads as it's.
                        if (i + 1 < n && s[i + 1] == q) { // doubled quote
                            value += q;
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    value += s[i++];
                }
                // Anything after the closing quote, up to the next ";", is dropped.
                while (i < n && s[i] != u';')
                    ++i;
            } else {
                const qsizetype vs = i;
                while (i < n && s[i] != u';')
                    ++i;
                value = s.mid(vs, i - vs).trimmed();
            }
        }
        // Pairs with an empty key, e.g. from "=x", are dropped.
        if (!key.isEmpty())
            out.append({key, value});
    }
    return out;
}

} // namespace

// Lines of any ending are accepted; blank lines, ";" comment lines and "[section]" headers are
// skipped. Keys match after whitespace is collapsed and case folded, so "data   SOURCE" counts. A
// Provider on a line after the Data Source line is never read, because the scan stops at that
// line.
DataLink parseDataLink(const QString &text) {
    DataLink link;
    bool haveSource = false;
    const auto lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'['))
            continue;
        for (const auto &[k, v] : splitInitString(line)) {
            const QString key = k.simplified().toLower();
            if (key == u"provider")
                link.provider = v;
            else if (key == u"data source") {
                link.dataSource = v;
                haveSource = true;
            }
        }
        if (haveSource)
            break;
    }
    // A Data Source key with an empty value is refused the same way as a missing one.
    if (!haveSource || link.dataSource.isEmpty())
        throw DataError(
            QStringLiteral("У файлі зв'язку з даними не вказано Data Source.").toStdString());
    return link;
}

DataLink readDataLink(const QString &udlPath) {
    QFile f(udlPath);
    if (!f.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("Не вдалося прочитати файл зв'язку з даними \"%1\": %2")
                            .arg(QDir::toNativeSeparators(udlPath), f.errorString())
                            .toStdString());
    try {
        return parseDataLink(decode(f.readAll()));
    } catch (const DataError &e) {
        // The parse error is rethrown with the file's path added, so the message names the file.
        throw DataError(QStringLiteral("%1 (\"%2\")")
                            .arg(QString::fromUtf8(e.what()), QDir::toNativeSeparators(udlPath))
                            .toStdString());
    }
}

void writeDataLink(const QString &udlPath, const DataLink &link) {
    // The header lines copy the usual layout; parseDataLink skips both when the file is read back.
    QString text =
        QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n");
    text += QStringLiteral("Provider=%1;Data Source=%2\r\n").arg(link.provider, link.dataSource);
    // Written as every file of the contest folder is: a kill leaves at most
    // a temporary file of the program's own naming, which start-up removes.
    QString error;
    if (!writeBytes(udlPath, text.toUtf8(), &error))
        throw DataError(error.toStdString());
}

QString dataLinkDatabasePath(const QString &udlPath, const DataLink &link) {
    QString src = link.dataSource;
    src.replace(u'\\', u'/');
    if (QDir::isAbsolutePath(src))
        return QDir::cleanPath(src);
    return QDir::cleanPath(QFileInfo(udlPath).absoluteDir().filePath(src));
}

bool dataLinkIsAccess(const DataLink &link) {
    // Both tests ignore case: any provider containing "jet" or "microsoft.ace", or a source ending
    // in .mdb or .accdb, counts as Access.
    const QString p = link.provider.toLower();
    const QString s = link.dataSource.toLower();
    return p.contains(u"jet") || p.contains(u"microsoft.ace") || s.endsWith(u".mdb") ||
           s.endsWith(u".accdb");
}

} // namespace platform
