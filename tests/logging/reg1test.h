#pragma once
// A small REG1TEST reader for the tests, written from the public format and
// sharing no code with the writer: "[REG1TEST;1]" first, "Key=value" header
// lines, "[Remarks]", "[QSORecords;N]", N records of 15 ";"-separated fields,
// "[END;...]" last. A file of no QSO may say "[QSORecords;]" (the file set's
// form): no count, no record.

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace reg1test {

struct File {
    QHash<QString, QString> header; // key -> value, first occurrence
    QStringList headerKeysInOrder;
    int declaredRecords = -1;
    QList<QStringList> records;
    QString error; // empty when the file reads as REG1TEST
};

inline File read(const QStringList &lines) {
    File f;
    if (lines.value(0) != QLatin1String("[REG1TEST;1]")) {
        f.error = QStringLiteral("first line is \"%1\"").arg(lines.value(0));
        return f;
    }
    enum { Header, Remarks, Records, Done } state = Header;
    static const QRegularExpression count(QStringLiteral("^\\[QSORecords;(\\d*)\\]$"));
    for (int i = 1; i < lines.size(); ++i) {
        const QString &l = lines[i];
        if (state == Done) {
            f.error = QStringLiteral("line %1 after the end line").arg(i + 1);
            return f;
        }
        if (l.startsWith(QLatin1String("[END;"))) {
            state = Done;
            continue;
        }
        const auto m = count.match(l);
        if (m.hasMatch()) {
            if (state == Records) {
                f.error = QStringLiteral("second [QSORecords] at line %1").arg(i + 1);
                return f;
            }
            f.declaredRecords = m.captured(1).toInt();
            state = Records;
            continue;
        }
        switch (state) {
        case Header:
            if (l == QLatin1String("[Remarks]")) {
                state = Remarks;
            } else {
                const int eq = int(l.indexOf(QLatin1Char('=')));
                if (eq <= 0) {
                    f.error = QStringLiteral("header line %1 is no key: \"%2\"").arg(i + 1).arg(l);
                    return f;
                }
                const QString key = l.left(eq);
                if (!f.header.contains(key)) {
                    f.header.insert(key, l.mid(eq + 1));
                    f.headerKeysInOrder.append(key);
                }
            }
            break;
        case Remarks:
            break;
        case Records:
            f.records.append(l.split(QLatin1Char(';')));
            break;
        case Done:
            break;
        }
    }
    if (state != Done)
        f.error = QStringLiteral("no end line");
    else if (f.declaredRecords != f.records.size())
        f.error = QStringLiteral("[QSORecords;%1] but %2 records")
                      .arg(f.declaredRecords)
                      .arg(f.records.size());
    else
        for (int i = 0; i < f.records.size(); ++i)
            if (f.records[i].size() != 15)
                f.error =
                    QStringLiteral("record %1 has %2 fields").arg(i + 1).arg(f.records[i].size());
    return f;
}

} // namespace reg1test
