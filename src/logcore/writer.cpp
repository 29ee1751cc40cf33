#include "logcore/writer.h"

#include "common/bands.h"
#include "common/qtext.h"
#include "entry/locator.h"
#include "logcore/session.h"
#include "logging/edi.h"
#include "logging/snapshot.h"
#include "logging/squares.h"
#include "logging/textlogs.h"
#include "platform/database.h"
#include "platform/dataset.h"
#include "platform/textfile.h"
#include "setup/logfileset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>

namespace logcore {

namespace {

bool validBand(int b) {
    return b >= 0 && b < int(quill::kBands.size());
}

QString bandValueOf(int b) {
    return quill::qs(quill::kBands[std::size_t(b)].value);
}

bool writeFile(const QString &path, const QStringList &lines, QStringList *failures) {
    QString error;
    if (platform::writeLines(path, lines, &error))
        return true;
    *failures << error;
    return false;
}

// Reads a file that may not exist yet (then `lines` stays empty).
bool readIfPresent(const QString &path, QStringList *lines, QStringList *failures) {
    if (!QFileInfo::exists(path))
        return true;
    QString error;
    if (platform::readLines(path, lines, &error))
        return true;
    *failures << error;
    return false;
}

QString callNameFailure(const QString &what, const setup::OwnStation &own) {
    return QStringLiteral("%1 не записано: власний позивний \"%2\" не може бути назвою файлу.")
        .arg(what, own.callText);
}

quill::QsoRecord recordOf(platform::Statement &st, int first) {
    quill::QsoRecord q;
    const std::array<QString *, 13> f{&q.date, &q.time, &q.band, &q.mode, &q.call,
                                      &q.rsts, &q.nrS,  &q.rstr, &q.nrR,  &q.qra,
                                      &q.qrb,  &q.pts,  &q.notes};
    for (int c = 0; c < 13; ++c)
        *f[std::size_t(c)] = st.text(first + c);
    return q;
}

void insertQso(platform::DataSet *t, const quill::QsoRecord &q) {
    const std::array<const QString *, 13> values{&q.date, &q.time, &q.band, &q.mode, &q.call,
                                                 &q.rsts, &q.nrS,  &q.rstr, &q.nrR,  &q.qra,
                                                 &q.qrb,  &q.pts,  &q.notes};
    t->insert();
    for (int i = 0; i < 13; ++i)
        t->setFieldText(i, *values[std::size_t(i)]);
    t->post();
}

// Remembers the call's locator in "WKDLOC". Of several records of one call
// (an import may leave them) the entry row's lookup reads the last in CALL
// order, so that one takes the new locator.
void storeWorkedLocator(platform::DataSet *t, const logging::EntryRow &row) {
    const QString callField = QStringLiteral("CALL");
    if (t->indexFieldNames().compare(callField, Qt::CaseInsensitive) != 0)
        t->setIndexFieldNames(callField);
    if (t->locate(callField, row.call)) {
        const int c = t->fieldIndex(callField);
        int last = t->recNo();
        while (last + 1 < t->viewRowCount() && t->viewText(last + 1, c) == row.call)
            ++last;
        t->gotoRowId(t->viewRowId(last));
        t->edit();
    } else {
        t->append();
        t->setFieldText(callField, row.call);
    }
    for (int i = 0; i < 6; ++i)
        t->setFieldText(QStringLiteral("L%1").arg(i + 1), row.locator[std::size_t(i)]);
    t->post();
}

// Rows sorted the way the worked-square files hold them (letter case
// ignored: blank before digits before letters), equal rows once.
bool rowLess(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
}
bool rowSame(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
QStringList sortedRows(QStringList rows) {
    std::stable_sort(rows.begin(), rows.end(), rowLess);
    rows.erase(std::unique(rows.begin(), rows.end(), rowSame), rows.end());
    return rows;
}
QStringList mergeSorted(const QStringList &a, const QStringList &b) {
    QStringList out;
    out.reserve(a.size() + b.size());
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), rowLess);
    out.erase(std::unique(out.begin(), out.end(), rowSame), out.end());
    return out;
}

// REG1TEST: the file's first line (after blank ones) is "[REG1TEST;1]"; and
// the file is Windows-1251 text: no control bytes but TAB, CR and LF, and no
// byte the code page leaves undefined.
bool isEdiText(const QByteArray &bytes) {
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F || b == 0x98)
            return false;
    }
    for (const QString &line : platform::decodeLines(bytes)) {
        if (line.trimmed().isEmpty())
            continue;
        return line.trimmed().compare(QStringLiteral("[REG1TEST;1]"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

} // namespace

QsoWriter::QsoWriter(platform::Database &db, platform::DataSet *contest,
                     platform::DataSet *wkdloc)
    : db_(db), contest_(contest), wkdloc_(wkdloc) {
    ensureOwedTable(db_);
}

QsoWriter::BandCache &QsoWriter::band(int bandIndex) {
    // The held log is the table's while the band has as many records and the
    // same last one; every other change goes through invalidate().
    platform::Statement st(db_, "SELECT COUNT(*), MAX(rowid) FROM CONTEST WHERE BAND = ?");
    st.bind(1, bandValueOf(bandIndex));
    st.step();
    const qint64 count = st.int64(0);
    const qint64 last = st.int64(1);
    auto it = cache_.find(bandIndex);
    if (it != cache_.end() && it->second.log.ids.size() == count &&
        (count == 0 || it->second.log.ids.last() == last))
        return it->second;
    BandCache &c = cache_[bandIndex];
    c.log = loadBand(db_, bandIndex);
    rebuild(c);
    return c;
}

void QsoWriter::rebuild(BandCache &c) {
    c.score = logging::scoreBand(c.log.qsos);
    c.ediLines.clear();
    c.squareRows.clear();
    c.perSquare.clear();
    for (qsizetype i = 0; i < c.log.qsos.size(); ++i) {
        const quill::QsoRecord &q = c.log.qsos[i];
        c.ediLines.append(logging::ediQsoRecord(q, c.score.verdicts[i]));
        const QString square = q.qra.left(4);
        c.squareRows.append(square.size() < 4 ? QString()
                                              : logging::locatorSquareRow(
                                                    square, ++c.perSquare[square], q.call, q.date,
                                                    q.time, q.qra, q.qrb));
    }
}

void QsoWriter::append(BandCache &c, qint64 id, const quill::QsoRecord &q) {
    // A new record changes no verdict of the records before it.
    c.log.ids.append(id);
    c.log.qsos.append(q);
    c.score = logging::scoreBand(c.log.qsos);
    c.ediLines.append(logging::ediQsoRecord(q, c.score.verdicts.last()));
    const QString square = q.qra.left(4);
    c.squareRows.append(square.size() < 4
                            ? QString()
                            : logging::locatorSquareRow(square, ++c.perSquare[square], q.call,
                                                        q.date, q.time, q.qra, q.qrb));
}

logging::BandScore QsoWriter::figures(int bandIndex) {
    if (!validBand(bandIndex))
        return {};
    return band(bandIndex).score;
}

SaveOutcome QsoWriter::save(const Session &s, const OutputSettings &o) {
    SaveOutcome out;
    const logging::EntryRow &row = s.entry();
    const logging::EntryVerdict verdict = logging::checkEntry(row);
    if (verdict.kind == logging::EntryVerdict::Kind::Refuse) {
        out.kind = SaveOutcome::Kind::Refused;
        out.refusal = verdict;
        return out;
    }
    const int b = s.band();
    std::optional<int> km;
    if (verdict.kind == logging::EntryVerdict::Kind::Store) {
        km = quill::locator::qrbKmRounded(s.own().locator, s.grid());
        if (!km) {
            out.kind = SaveOutcome::Kind::Refused;
            out.refusal = {logging::EntryVerdict::Kind::Refuse,
                           QStringLiteral("Невірний власний локатор!"), logging::EntryBox::Call};
            return out;
        }
    }
    step("checked");

    // What an earlier save or edit still owes is written first, so the
    // files take this QSO in its place.
    out.failures += payOwed(s, o, &out.notices);
    BandCache &c = band(b);
    if (verdict.kind != logging::EntryVerdict::Kind::Store) {
        out.kind = SaveOutcome::Kind::Cleared;
        out.figures = c.score;
        out.nextSerial = nextSerialText(c.score.maxSerial);
        return out;
    }

    // The verdicts come from the band's records, never from the screen.
    logging::QsoContext ctx;
    ctx.date = s.dateText();
    ctx.time = s.timeText();
    ctx.bandIndex = b;
    ctx.mode = s.modeName();
    ctx.report = s.report();
    ctx.dupe = c.score.isDupe(row.call);
    ctx.newSquare = !ctx.dupe && c.score.isNewSquare(s.grid());
    ctx.km = *km;
    const quill::QsoRecord q = logging::qsoFromEntry(row, ctx);

    try {
        db_.transaction([&] {
            insertQso(contest_, q);
            out.rowId = contest_->currentRowId();
            storeWorkedLocator(wkdloc_, row);
            owe(db_, Output::Journal, b, out.rowId);
            if (o.ediOutput)
                owe(db_, Output::Edi, b);
            owe(db_, Output::Squares, b);
            owe(db_, Output::Snapshot);
        });
    } catch (...) {
        // Nothing was stored: the views drop what the rolled-back
        // transaction left in them.
        for (platform::DataSet *t : {contest_, wkdloc_}) {
            if (t->state() != platform::DataSetState::Browse)
                t->cancel();
            t->refresh();
        }
        throw;
    }
    step("commit");
    out.kind = SaveOutcome::Kind::Stored;
    out.qso = q;
    append(c, out.rowId, q);
    out.failures += payOwed(s, o, &out.notices);
    out.figures = band(b).score;
    out.nextSerial = nextSerialText(std::max(out.figures.maxSerial,
                                             quill::wholeNumber(q.nrS).value_or(0)));
    return out;
}

QStringList QsoWriter::payOwed(const Session &s, const OutputSettings &o, QStringList *notices) {
    const QList<OwedOutput> owed = owedOutputs(db_);
    if (owed.isEmpty())
        return {};
    QStringList failures;
    QList<qint64> paid;

    QList<qint64> journal;
    QList<qint64> journalIds;
    for (const OwedOutput &w : owed)
        if (w.kind == Output::Journal) {
            journal << w.qso;
            journalIds << w.id;
        }
    if (!journal.isEmpty()) {
        QList<qint64> written;
        writeJournal(journal, s, o, &failures, &written);
        for (qsizetype i = 0; i < journal.size(); ++i)
            if (written.contains(journal[i]))
                paid << journalIds[i];
    }

    QStringList scratch;
    for (const Output kind : {Output::Edi, Output::Squares, Output::BandLog})
        for (const OwedOutput &w : owed) {
            if (w.kind != kind)
                continue;
            if (!validBand(w.band)) {
                paid << w.id;
                continue;
            }
            bool ok = true;
            switch (kind) {
            case Output::Edi:
                // With EDI output off the file is left as it is.
                ok = !o.ediOutput || writeEdi(w.band, s, o, &failures, notices ? notices : &scratch);
                break;
            case Output::Squares:
                ok = writeSquares(w.band, s, o, &failures);
                break;
            default:
                ok = writeBandSummary(w.band, o, &failures);
                break;
            }
            if (ok)
                paid << w.id;
        }
    for (const OwedOutput &w : owed)
        if (w.kind == Output::Snapshot) {
            QString error;
            if (logging::saveSnapshot(db_, logging::snapshotPath(o.startDir), &error))
                paid << w.id;
            else
                failures << error;
            step("snapshot");
        }
    clearOwed(db_, paid);
    step("cleared");
    return failures;
}

void QsoWriter::writeJournal(const QList<qint64> &qsos, const Session &, const OutputSettings &o,
                             QStringList *failures, QList<qint64> *paid) {
    struct Line {
        qint64 id;
        int band;
        QString text;
    };
    QList<Line> lines;
    platform::Statement st(db_, "SELECT DATE, TIME, BAND, MODE, CALL, RSTS, NR_S, RSTR, NR_R, "
                                "QRA, QRB, PTS, NOTES FROM CONTEST WHERE rowid = ?");
    for (const qint64 id : qsos) {
        st.bind(1, id);
        if (!st.step()) {
            paid->append(id); // deleted before its line was written: nothing owed
            st.reset();
            continue;
        }
        const quill::QsoRecord q = recordOf(st, 0);
        st.reset();
        lines.append({id, quill::bandIndexByValue(q.band.toStdString()), logging::logLine(q)});
    }
    if (lines.isEmpty())
        return;

    // A line already in a file (written before a kill) is not written again.
    bool sumOk = false;
    {
        QString error;
        QStringList sum;
        const QString path = setup::sumLogPath(o.startDir);
        if (platform::readLines(path, &sum, &error)) {
            const QStringList before = sum;
            for (const Line &l : lines)
                if (!sum.contains(l.text))
                    sum = logging::sumLogWithQso(sum, l.text);
            sumOk = sum == before || writeFile(path, sum, failures);
        } else {
            *failures << error;
        }
    }
    step("sum.log");

    QSet<int> bandsOk;
    QList<int> bands;
    for (const Line &l : lines)
        if (validBand(l.band) && !bands.contains(l.band))
            bands << l.band;
    for (const int b : bands) {
        QString error;
        QStringList log;
        const QString path = setup::bandPaths(o.startDir, b, QString()).bandLog;
        if (!platform::readLines(path, &log, &error)) {
            *failures << error;
            continue;
        }
        const QString summary = logging::bandSummaryLine(band(b).score);
        const QStringList before = log;
        for (const Line &l : lines)
            if (l.band == b && !log.contains(l.text))
                log = logging::bandLogWithQso(log, l.text, summary);
        log = logging::bandLogWithSummary(log, summary);
        if (log == before || writeFile(path, log, failures))
            bandsOk.insert(b);
    }
    step("band log");
    for (const Line &l : lines)
        if (sumOk && (bandsOk.contains(l.band) || !validBand(l.band)))
            paid->append(l.id);
}

bool QsoWriter::writeEdi(int b, const Session &s, const OutputSettings &o, QStringList *failures,
                         QStringList *notices) {
    const setup::OwnStation &own = s.own();
    if (!setup::isValidCallName(own.callName)) {
        *failures << callNameFailure(QStringLiteral("Файл EDI"), own);
        return false;
    }
    const BandCache &c = band(b);
    const QString path = setup::bandPaths(o.startDir, b, own.callName).edi;
    QStringList header;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            *failures << QStringLiteral("Не вдалося прочитати файл \"%1\": %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString());
            return false;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        if (isEdiText(bytes)) {
            header = platform::decodeLines(bytes);
        } else {
            // Not a REG1TEST file: kept under a dated name, never written over.
            const QString aside =
                path + s.now().toString(QStringLiteral(".yyyyMMdd-HHmmss")) + QStringLiteral(".bad");
            if (!QFile::rename(path, aside)) {
                *failures << QStringLiteral("Файл \"%1\" не є файлом EDI і не може бути "
                                            "відкладений.")
                                 .arg(QDir::toNativeSeparators(path));
                return false;
            }
            *notices << QStringLiteral("Файл \"%1\" не є файлом EDI (REG1TEST); його відкладено як "
                                       "\"%2\", а заголовок записано заново з даних станції.")
                            .arg(QDir::toNativeSeparators(path),
                                 QFileInfo(aside).fileName());
        }
    }
    if (header.isEmpty())
        header = setup::ediHeaderTemplate(b, own, QString::number(c.score.points), s.now().date());
    const bool ok =
        writeFile(path, logging::ediFileLines(header, c.score, c.ediLines, own.locator), failures);
    step("edi");
    return ok;
}

bool QsoWriter::writeSquares(int b, const Session &s, const OutputSettings &o,
                             QStringList *failures) {
    const BandCache &c = band(b);
    const QString historyPath = logging::squareHistoryPath(o.startDir, b);
    const QString listPath = logging::squareListPath(o.startDir, b);
    QStringList history, list;
    if (!readIfPresent(historyPath, &history, failures) ||
        !readIfPresent(listPath, &list, failures))
        return false;

    // The list keeps the squares of earlier contests: its rows that this
    // contest's history does not hold. Every other row is the table's now,
    // so a square no QSO holds any more goes, and every count is the table's.
    QSet<QString> ours;
    for (const QString &r : history)
        ours.insert(r.toCaseFolded());
    QStringList base;
    for (const QString &r : list)
        if (!ours.contains(r.toCaseFolded()))
            base << r;
    QStringList rows;
    for (const QString &r : c.squareRows)
        if (!r.isEmpty())
            rows << r;
    const QStringList newHistory = sortedRows(rows);
    const QStringList newList =
        logging::reduceSquareList(mergeSorted(sortedRows(base), newHistory));

    // The list before the history: a kill in between leaves the old history,
    // which still tells this contest's rows from the earlier ones.
    bool ok = writeFile(listPath, newList, failures);
    step("square list");
    if (!setup::isValidCallName(s.own().callName)) {
        *failures << callNameFailure(QStringLiteral("Підсумок квадратів"), s.own());
        ok = false;
    } else {
        ok = writeFile(setup::bandPaths(o.startDir, b, s.own().callName).summary,
                       logging::locatorSummaryLines(b, s.own().callText, s.own().locator, newList),
                       failures) &&
             ok;
    }
    step("summary");
    if (ok && history != newHistory)
        ok = writeFile(historyPath, newHistory, failures);
    step("square history");
    return ok;
}

bool QsoWriter::writeBandSummary(int b, const OutputSettings &o, QStringList *failures) {
    const QString path = setup::bandPaths(o.startDir, b, QString()).bandLog;
    QStringList log;
    QString error;
    if (!platform::readLines(path, &log, &error)) {
        *failures << error;
        return false;
    }
    const QStringList next = logging::bandLogWithSummary(log, logging::bandSummaryLine(band(b).score));
    return next == log || writeFile(path, next, failures);
}

QStringList QsoWriter::regenerateBands(const QList<int> &bands, const Session &s,
                                       const OutputSettings &o, QStringList *notices,
                                       bool snapshot) {
    for (const int b : bands)
        cache_.erase(b);
    db_.transaction([&] {
        for (const int b : bands) {
            if (!validBand(b))
                continue;
            if (o.ediOutput)
                owe(db_, Output::Edi, b);
            owe(db_, Output::Squares, b);
            owe(db_, Output::BandLog, b);
        }
        if (snapshot)
            owe(db_, Output::Snapshot);
    });
    return payOwed(s, o, notices);
}

} // namespace logcore
