#pragma once
// Byte-for-byte comparison of a written file with a golden file, reporting the
// first line (CR LF separated) where they part, so a failing test says where.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

namespace golden {

inline QByteArray readAll(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Empty when equal; otherwise a description of the first difference.
inline QString firstDifference(const QByteArray &actual, const QByteArray &expected) {
    if (actual == expected)
        return {};
    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> e = expected.split('\n');
    for (qsizetype i = 0; i < qMax(a.size(), e.size()); ++i) {
        const QByteArray al = i < a.size() ? a[i] : QByteArray("<end of file>");
        const QByteArray el = i < e.size() ? e[i] : QByteArray("<end of file>");
        if (al != el)
            return QStringLiteral("line %1 differs:\n  actual:   \"%2\"\n  expected: \"%3\"")
                .arg(i + 1)
                .arg(QString::fromLatin1(al.toPercentEncoding(" *-=;:[]().,/_'\"")),
                     QString::fromLatin1(el.toPercentEncoding(" *-=;:[]().,/_'\"")));
    }
    return QStringLiteral("files differ in size only (%1 vs %2 bytes)")
        .arg(actual.size())
        .arg(expected.size());
}

// Compares the file at `actualPath` with `goldenPath`; empty when equal.
inline QString compareFiles(const QString &actualPath, const QString &goldenPath) {
    QFile g(goldenPath);
    if (!g.exists())
        return QStringLiteral("golden file missing: %1").arg(goldenPath);
    QFile a(actualPath);
    if (!a.exists())
        return QStringLiteral("file not written: %1").arg(actualPath);
    return firstDifference(readAll(actualPath), readAll(goldenPath));
}

// Lines as the program writes them: Windows-1251, every line ended by CR LF.
inline QByteArray encodeLines(const QStringList &lines) {
    QStringEncoder encoder("windows-1251");
    QByteArray out;
    for (const QString &line : lines) {
        out += encoder.encode(line);
        out += "\r\n";
    }
    return out;
}

// Compares lines, as they would be written, with `goldenPath`; empty when equal.
inline QString compareLines(const QStringList &lines, const QString &goldenPath) {
    if (!QFile::exists(goldenPath))
        return QStringLiteral("golden file missing: %1").arg(goldenPath);
    return firstDifference(encodeLines(lines), readAll(goldenPath));
}

// Golden lines decoded, for tests that feed a golden file in as input.
inline QStringList readLines(const QString &path) {
    QString text = QString::fromLatin1(readAll(path));
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

} // namespace golden

#define QUILL_COMPARE_GOLDEN_LINES(lines, goldenPath)                                              \
    do {                                                                                           \
        const QString quillDiff_ = golden::compareLines((lines), (goldenPath));                    \
        QVERIFY2(quillDiff_.isEmpty(), qPrintable(quillDiff_));                                    \
    } while (false)

// QVERIFY2 wants a char*; keep the message alive for the statement.
#define QUILL_COMPARE_GOLDEN(actualPath, goldenPath)                                               \
    do {                                                                                           \
        const QString quillDiff_ = golden::compareFiles((actualPath), (goldenPath));               \
        QVERIFY2(quillDiff_.isEmpty(), qPrintable(quillDiff_));                                    \
    } while (false)
