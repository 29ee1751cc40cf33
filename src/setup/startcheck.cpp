/*
 * Counts the QSOs that the files of a contest folder hold, reading only, and words the start-up
 * question from those counts. findFolderQsos visits sum.log, each band log, the EDI files matching
 * each band's suffix in each band folder, and the snapshot. It lets addFile count each text or EDI
 * file through textLogQsoLines or ediQsoRecords, and keeps only files with QSOs or files that
 * could not be read; the snapshot is counted by its row ids instead. startQuestion takes the
 * database state and that FolderQsos, lists the files through foundText, and then picks the offer:
 * a reload when the snapshot has rows, else a notice for an existing empty log, else an empty log.
 */
#include "setup/startcheck.h"

#include "common/bands.h"
#include "common/qtext.h"
#include "logging/snapshot.h"
#include "platform/textfile.h"
#include "setup/logfileset.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace setup {

// Splitting on runs of whitespace with empty parts skipped keeps leading spaces from shifting the
// fields. A line counts only with at least three fields whose third gives a non-negative
// bandIndexByValue; a header word in that place gives -1 and is skipped.
int textLogQsoLines(const QStringList &lines) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    int n = 0;
    for (const QString &line : lines) {
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
        if (fields.size() >= 3 && quill::bandIndexByValue(fields[2].toStdString()) >= 0)
            ++n;
    }
    return n;
}

// A line starting with '[' is a section line and is never counted itself: it turns counting on for
// "[QSORecords..." (any case) and off for any other section. Lines before the first section, blank
// lines and whitespace-only lines are never counted.
int ediQsoRecords(const QStringList &lines) {
    int n = 0;
    bool inRecords = false;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('['))) {
            inRecords = line.startsWith(QLatin1String("[QSORecords"), Qt::CaseInsensitive);
            continue;
        }
        if (inRecords && !line.trimmed().isEmpty())
            ++n;
    }
    return n;
}

namespace {

// One file's QSOs as `count` finds them in its lines; nothing for a file
// that is not there or holds none.
template <typename Count>
void addFile(const QString &startDir, const QString &path, Count count, FolderQsos *found,
             int *qsos = nullptr) {
    // Directories and missing paths return here, leaving *qsos at the caller's value and adding no
    // entry.
    if (!QFileInfo(path).isFile())
        return;
    FileQsos f{QDir(startDir).relativeFilePath(path), 0, false};
    QStringList lines;
    // A failed read gives an unreadable entry with 0 QSOs; the error text is not kept.
    if (platform::readLines(path, &lines, nullptr))
        f.qsos = count(lines);
    else
        f.unreadable = true;
    // The caller gets the count even when the file is not listed, for example 0 for a readable EDI
    // file without records.
    if (qsos)
        *qsos = f.qsos;
    if (f.qsos > 0 || f.unreadable)
        found->files << f;
}

} // namespace

FolderQsos findFolderQsos(const QString &startDir) {
    FolderQsos found;
    // The list keeps the order of these visits, which is the order foundText prints.
    addFile(startDir, sumLogPath(startDir), textLogQsoLines, &found);
    for (int b = 0; b < int(quill::kBands.size()); ++b)
        addFile(startDir, bandPaths(startDir, b, QString()).bandLog, textLogQsoLines, &found);
    // Every own call's EDI files: the settings may be gone with the database.
    for (int b = 0; b < int(quill::kBands.size()); ++b) {
        const QDir folder(bandPaths(startDir, b, QString()).folder);
        const QString pattern = QStringLiteral("*.") + quill::qs(quill::kBands[b].suffix);
        // Only plain files matching "*.<suffix>", sorted by name, so every own call's EDI file of
        // the band is counted.
        for (const QString &name : folder.entryList({pattern}, QDir::Files, QDir::Name)) {
            int records = 0;
            addFile(startDir, folder.filePath(name), ediQsoRecords, &found, &records);
            // Once any EDI file holds a record, the flag stays true for the rest of the walk.
            found.ediRecords = found.ediRecords || records > 0;
        }
    }
    // The snapshot: only what a reload can read counts as rows. A file of
    // 0 bytes is none of ours and holds nothing.
    const QString snapshot = logging::snapshotPath(startDir);
    // A 0-byte snapshot is skipped entirely: it is neither counted as rows nor marked unreadable.
    if (const QFileInfo fi(snapshot); fi.exists() && fi.size() > 0) {
        QList<qint64> ids;
        FileQsos f{QDir(startDir).relativeFilePath(snapshot), 0, false};
        // snapshotRows is set only on a successful read; a failed read sets both unreadable flags
        // instead.
        if (logging::snapshotRowIds(snapshot, &ids, nullptr))
            f.qsos = found.snapshotRows = int(ids.size());
        else
            f.unreadable = found.snapshotUnreadable = true;
        if (f.qsos > 0 || f.unreadable)
            found.files << f;
    }
    return found;
}

namespace {

// The state's sentence comes first, then one line per listed file: its relative path and either
// its QSO count or the unreadable note.
QString foundText(DatabaseState state, const QString &dbPath, const FolderQsos &found) {
    const QString db = QDir::toNativeSeparators(dbPath);
    QString text;
    switch (state) {
    case DatabaseState::Missing:
        text = QStringLiteral("Бази журналу \"%1\" немає.").arg(db);
        break;
    case DatabaseState::ZeroBytes:
        text = QStringLiteral("База журналу \"%1\" порожня: файл має 0 байт.").arg(db);
        break;
    case DatabaseState::NoQsos:
        text = QStringLiteral("У базі журналу \"%1\" немає жодного QSO.").arg(db);
        break;
    }
    text += QStringLiteral("\nАле у теці контесту є файли журналу з QSO:");
    for (const FileQsos &f : found.files)
        text += f.unreadable ? QStringLiteral("\n    %1: не вдалося прочитати").arg(f.path)
                             : QStringLiteral("\n    %1: %2 QSO").arg(f.path).arg(f.qsos);
    return text;
}

} // namespace

StartQuestion startQuestion(DatabaseState state, const QString &dbPath, const FolderQsos &found) {
    using Offer = StartQuestion::Offer;
    StartQuestion q;
    // Only NoQsos is an existing log; a missing or 0-byte database is treated as a new base, and
    // "Ні" ends the program.
    const bool existingLog = state == DatabaseState::NoQsos;
    // An existing empty log: the files that follow it (the snapshot and the
    // EDI files) tell of QSOs it lost; the text logs keep lines of QSOs
    // deleted on purpose, so they alone ask nothing.
    if (!found.holdsQsos() ||
        (existingLog && found.snapshotRows == 0 && !found.ediRecords && !found.snapshotUnreadable))
        return q;
    // The path shown is fixed text; it is not read from logging::snapshotPath.
    const QString snapshot = QStringLiteral("Log/base.log");
    const QString end = QStringLiteral("«Ні» — завершити програму, нічого не змінюючи в теці.");
    q.text = foundText(state, dbPath, found) + QStringLiteral("\n\n");
    // The reload wins over every other case. For an existing log, "Ні" goes on with the empty log
    // (noEnds false); otherwise it ends.
    if (found.snapshotRows > 0) {
        q.offer = Offer::Reload;
        q.noEnds = !existingLog;
        q.text += QStringLiteral("Завантажити копію журналу %1 (%2 QSO) у %3?\n")
                      .arg(snapshot)
                      .arg(found.snapshotRows)
                      .arg(existingLog ? QStringLiteral("журнал") : QStringLiteral("нову базу"));
        q.text += QStringLiteral("«Так» — відновити журнал з копії.\n");
        q.text += existingLog ? QStringLiteral("«Ні» — працювати з порожнім журналом: перше ж "
                                               "збереження перепише копію %1 і файли EDI.")
                                    .arg(snapshot)
                              : end;
        return q;
    }
    const QString none =
        QStringLiteral("Копії журналу %1 із QSO немає, тож відновити журнал нема з чого.\n")
            .arg(snapshot);
    // Reached only for an existing empty log whose snapshot has no rows but either EDI records
    // exist or the snapshot is unreadable. Example: sum.log with 5 QSO lines alone already
    // returned None above.
    if (existingLog) {
        q.offer = Offer::Notice;
        q.noEnds = false;
        q.text += none + QStringLiteral("Перше збереження перепише файли EDI і копію журналу: "
                                        "збережіть копії цих файлів, якщо вони потрібні.");
        return q;
    }
    // A missing or 0-byte database whose files hold QSOs but whose snapshot has no rows. noEnds
    // keeps its default true, so "Ні" ends the program.
    q.offer = Offer::EmptyLog;
    q.text += none +
              QStringLiteral("Почати з порожнім журналом? Наступні збереження "
                             "перепишуть файли EDI і копію журналу.\n") +
              QStringLiteral("«Так» — почати з порожнім журналом.\n") + end;
    return q;
}

} // namespace setup
