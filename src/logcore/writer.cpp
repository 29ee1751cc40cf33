#include "logcore/writer.h"

#include "common/bands.h"
#include "common/qsofields.h"
#include "common/qtext.h"
#include "entry/dupes.h"
#include "entry/locator.h"
#include "logcore/logchanges.h"
#include "logcore/session.h"
#include "logging/edi.h"
#include "logging/fieldcheck.h"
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
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <array>
#include <thread>

namespace logcore {

namespace {

bool validBand(int b) {
    return b >= 0 && b < int(quill::kBands.size());
}

QString bandValueOf(int b) {
    return quill::qs(quill::kBands[std::size_t(b)].value);
}

QString callNameFailure(const QString &what, const setup::OwnStation &own) {
    return QStringLiteral("%1 не записано: власний позивний \"%2\" не може бути назвою файлу.")
        .arg(what, own.callText);
}

// A write of the list of owed files that failed after the change of the log
// was committed: the change stands, the files are written (again) later.
QString unclearedOwed(const platform::DataError &e) {
    return QStringLiteral("Список файлів, які ще треба записати, у базі журналу не оновлено: %1. "
                          "Зміну журналу збережено; ці файли буде записано ще раз.")
        .arg(QString::fromUtf8(e.what()));
}

quill::QsoRecord recordOf(platform::Statement &st, int first) {
    quill::QsoRecord q;
    const auto f = q.fields();
    for (int c = 0; c < 13; ++c)
        *f[std::size_t(c)] = st.text(first + c);
    return q;
}

qint64 lastRowId(platform::Database &db) {
    platform::Statement st(db, "SELECT last_insert_rowid()");
    st.step();
    return st.int64(0);
}

// The QSO through the writer's own statement: the views hear of it after
// the commit (DataSet::rowWritten), so no window code runs inside the save.
qint64 insertQso(platform::Database &db, const quill::QsoRecord &q) {
    platform::Statement st(db, "INSERT INTO CONTEST (DATE, TIME, BAND, MODE, CALL, RSTS, NR_S, "
                               "RSTR, NR_R, QRA, QRB, PTS, NOTES) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const auto values = q.fields();
    for (int i = 0; i < 13; ++i)
        st.bind(i + 1, *values[std::size_t(i)]);
    st.step();
    return lastRowId(db);
}

// Remembers the call's locator in "WKDLOC". Of several records of one call
// (an import may leave them) the entry row's lookup reads the last in CALL
// order, the one logged last, so that one takes the new locator. Returns
// the record's row id.
qint64 storeWorkedLocator(platform::Database &db, const logging::EntryRow &row) {
    platform::Statement find(db,
                             "SELECT rowid FROM WKDLOC WHERE CALL = ? ORDER BY rowid DESC LIMIT 1");
    find.bind(1, row.call);
    const qint64 id = find.step() ? find.int64(0) : -1;
    if (id >= 0) {
        platform::Statement st(
            db, "UPDATE WKDLOC SET L1 = ?, L2 = ?, L3 = ?, L4 = ?, L5 = ?, L6 = ? WHERE rowid = ?");
        for (int i = 0; i < 6; ++i)
            st.bind(i + 1, row.locator[std::size_t(i)]);
        st.bind(7, id);
        st.step();
        return id;
    }
    platform::Statement st(
        db, "INSERT INTO WKDLOC (CALL, L1, L2, L3, L4, L5, L6) VALUES (?, ?, ?, ?, ?, ?, ?)");
    st.bind(1, row.call);
    for (int i = 0; i < 6; ++i)
        st.bind(i + 2, row.locator[std::size_t(i)]);
    st.step();
    return lastRowId(db);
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

// The bands a record was on before and after an edit, each once.
QList<int> bandsOf(const QStringList &before, const QStringList &after) {
    QList<int> bands;
    for (const QStringList *v : {&before, &after}) {
        const int b = quill::bandIndexByValue(v->value(quill::BandF).toStdString());
        if (validBand(b) && !bands.contains(b))
            bands << b;
    }
    return bands;
}

// A grid edit changes a logged QSO only to what a save could have stored:
// every field it changed is checked as the entry row checks what it saves,
// and the first that is refused throws, so the edit rolls back whole. A
// value taken in another form than typed (upper case, a padded serial) is
// stored in that form; `after` then holds it, and the result says so.
bool checkEdit(platform::Database &db, qint64 id, const QStringList &before, QStringList *after) {
    bool reformed = false;
    for (int f = 0; f < int(quill::kQsoFieldNames.size()) && f < after->size(); ++f) {
        if (after->at(f) == before.value(f))
            continue;
        const logging::FieldCheck c = logging::checkField(f, after->at(f));
        if (!c.accepted)
            throw platform::DataError(c.refusal.toStdString());
        if (c.value != after->at(f)) {
            (*after)[f] = c.value;
            reformed = true;
        }
    }
    if (reformed) {
        platform::Statement st(db, "UPDATE CONTEST SET DATE = ?, TIME = ?, BAND = ?, MODE = ?, "
                                   "CALL = ?, RSTS = ?, NR_S = ?, RSTR = ?, NR_R = ?, QRA = ? "
                                   "WHERE rowid = ?");
        for (int f = quill::Date; f <= quill::Qra; ++f)
            st.bind(f + 1, after->at(f));
        st.bind(quill::Qra + 2, id);
        st.step();
    }
    return reformed;
}

// A grid edit of what the verdicts rest on (call, locator, band, mode)
// scores the record as a save does: QRB from the own locator and the new
// one, and every record of the bands it left and joined, from this one on,
// takes the points and NOTES flag the log now gives it (a later QSO of the
// call that was a dupe may now be the first, a later QSO of the square the
// new one). Runs inside the edit's transaction: all of it or none.
void rescoreEdit(platform::Database &db, qint64 id, const QStringList &before,
                 const QStringList &after, const QString &ownLocator, QList<qint64> *changedIds) {
    using namespace quill;
    const auto changed = [&](int f) { return before.value(f) != after.value(f); };
    if (!changed(Call) && !changed(Qra) && !changed(BandF) && !changed(ModeF))
        return;
    if (changed(Qra)) {
        if (!locator::parse(ownLocator))
            throw platform::DataError("Невірний власний локатор!");
        const std::optional<int> km = locator::qrbKmRounded(ownLocator, after.value(Qra));
        if (!km)
            throw platform::DataError("Невірний локатор!");
        platform::Statement st(db, "UPDATE CONTEST SET QRB = ? WHERE rowid = ?");
        st.bind(1, QString::number(*km));
        st.bind(2, id);
        st.step();
        if (!changedIds->contains(id))
            changedIds->append(id);
    }
    rescoreBands(db, bandsOf(before, after), id, changedIds);
}

} // namespace

bool QsoWriter::readLines(const QString &path, QStringList *lines, QStringList *failures) {
    const QFileInfo info(path);
    const auto it = files_.constFind(path);
    if (it != files_.constEnd() && info.exists() && info.size() == it->size &&
        info.lastModified() == it->modified) {
        *lines = it->lines;
        return true;
    }
    QString error;
    if (!platform::readLines(path, lines, &error)) {
        files_.remove(path);
        *failures << error;
        return false;
    }
    files_.insert(path, {info.size(), info.lastModified(), *lines});
    return true;
}

bool QsoWriter::writeLines(const QString &path, const QStringList &lines, QStringList *failures) {
    QString error;
    if (!platform::writeLines(path, lines, &error)) {
        const QMutexLocker lock(&filesLock_);
        files_.remove(path);
        *failures << error;
        return false;
    }
    const QFileInfo info(path);
    const QMutexLocker lock(&filesLock_);
    files_.insert(path, {info.size(), info.lastModified(), lines});
    for (MissingFile &m : missing_)
        if (m.path == path)
            m.written = true;
    return true;
}

// Reads a file that may not exist yet (then `lines` stays empty).
bool QsoWriter::readIfPresent(const QString &path, QStringList *lines, QStringList *failures) {
    if (!QFileInfo::exists(path))
        return true;
    return readLines(path, lines, failures);
}

QsoWriter::QsoWriter(platform::Database &db, platform::DataSet *contest, platform::DataSet *wkdloc)
    : db_(db), contest_(contest), wkdloc_(wkdloc) {
    ensureOwedTable(db_);
}

QsoWriter::~QsoWriter() {
    if (hooked_)
        hooked_->setEditHook({});
}

void QsoWriter::oweTableChanges(const Session &session) {
    if (!contest_)
        return;
    hooked_ = contest_;
    contest_->setEditHook(
        [this, &session](qint64 rowId, const QStringList &before, const QStringList &after) {
            rescored_.clear();
            QStringList checked = after;
            if (checkEdit(db_, rowId, before, &checked))
                rescored_ << rowId; // the view shows what was stored, not what was typed
            rescoreEdit(db_, rowId, before, checked, session.own().locator, &rescored_);
            const QList<int> bands = bandsOf(before, checked);
            for (const int b : bands)
                cache_.erase(b);
            oweBands(db_, bands, ediOutput_, true);
        });
}

QsoWriter::BandCache &QsoWriter::band(int bandIndex) {
    // Nothing written since the band was last checked: the held log stands
    // (the call box judges every key against it).
    const auto stamp = db_.changeStamp();
    if (const auto held = cache_.find(bandIndex);
        held != cache_.end() && held->second.stamp == stamp && stamp.second >= 0)
        return held->second;
    BandCache &checked = checkedBand(bandIndex);
    checked.stamp = stamp;
    return checked;
}

QsoWriter::BandCache &QsoWriter::checkedBand(int bandIndex) {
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
    c.log = BandLog{bandIndex, {}, {}};
    // The window's view of the band holds the records in memory already
    // (start-up, a band switch): they are taken from there, in log order.
    const QString value = bandValueOf(bandIndex);
    if (contest_ && contest_->filtered() &&
        contest_->filterText() == QStringLiteral("BAND = '%1'").arg(value) &&
        contest_->viewRowCount() == count) {
        QList<std::pair<qint64, int>> rows;
        rows.reserve(count);
        for (int r = 0; r < count; ++r)
            rows.append({contest_->viewRowId(r), r});
        std::sort(rows.begin(), rows.end());
        c.log.ids.reserve(count);
        c.log.qsos.reserve(count);
        for (const auto &[id, r] : rows) {
            quill::QsoRecord q;
            const auto f = q.fields();
            for (int k = 0; k < 13; ++k)
                *f[std::size_t(k)] = contest_->viewText(r, k);
            c.log.ids.append(id);
            c.log.qsos.append(std::move(q));
        }
        if (c.log.ids.isEmpty() || c.log.ids.last() == last) {
            rebuild(c);
            return c;
        }
    }
    c.log = loadBand(db_, bandIndex);
    rebuild(c);
    return c;
}

QString QsoWriter::nextSquareRow(BandCache &c, const quill::QsoRecord &q) {
    const QString square = q.qra.left(4);
    if (square.size() < 4)
        return {};
    return logging::locatorSquareRow(square, ++c.perSquare[square], q.call, q.date, q.time, q.qra,
                                     q.qrb);
}

void QsoWriter::rebuild(BandCache &c) {
    c.score = logging::scoreBand(c.log.qsos);
    c.derived = false;
    c.lined = false;
}

QsoWriter::BandCache &QsoWriter::lined(int bandIndex) {
    BandCache &c = band(bandIndex);
    if (c.lined)
        return c;
    c.lined = true;
    c.logLines.clear();
    c.logLines.reserve(c.log.qsos.size());
    for (qsizetype i = 0; i < c.log.qsos.size(); ++i)
        c.logLines.append(logging::logLine(c.log.qsos[i], c.score.verdicts[i]));
    return c;
}

QsoWriter::BandCache &QsoWriter::derived(int bandIndex) {
    BandCache &c = band(bandIndex);
    if (c.derived)
        return c;
    c.derived = true;
    c.ediLines.clear();
    c.squareRows.clear();
    c.perSquare.clear();
    c.history.clear();
    for (qsizetype i = 0; i < c.log.qsos.size(); ++i) {
        const quill::QsoRecord &q = c.log.qsos[i];
        c.ediLines.append(logging::ediQsoRecord(q, c.score.verdicts[i]));
        c.squareRows.append(nextSquareRow(c, q));
    }
    QStringList rows;
    for (const QString &r : c.squareRows)
        if (!r.isEmpty())
            rows << r;
    c.history = sortedRows(rows);
    return c;
}

void QsoWriter::append(BandCache &c, qint64 id, const quill::QsoRecord &q) {
    // A new record changes no verdict of the records before it.
    c.log.ids.append(id);
    c.log.qsos.append(q);
    c.score = logging::scoreBand(c.log.qsos);
    if (c.lined)
        c.logLines.append(logging::logLine(q, c.score.verdicts.last()));
    if (!c.derived)
        return;
    c.ediLines.append(logging::ediQsoRecord(q, c.score.verdicts.last()));
    c.squareRows.append(nextSquareRow(c, q));
    if (const QString &row = c.squareRows.last(); !row.isEmpty()) {
        const auto at = std::lower_bound(c.history.begin(), c.history.end(), row, rowLess);
        if (at == c.history.end() || !rowSame(*at, row))
            c.history.insert(at, row);
    }
}

logging::BandScore QsoWriter::figures(int bandIndex) {
    if (!validBand(bandIndex))
        return {};
    return band(bandIndex).score;
}

EntryJudgement QsoWriter::judge(int bandIndex, const QString &call, const QString &square) {
    EntryJudgement j;
    if (!validBand(bandIndex))
        return j;
    const BandCache &c = band(bandIndex);
    j.dupe = !call.isEmpty() && c.score.isDupe(call);
    if (j.dupe)
        for (qsizetype i = c.log.qsos.size() - 1; i >= 0; --i) {
            const quill::QsoRecord &q = c.log.qsos[i];
            if (q.call != call)
                continue;
            std::array<QString, 13> f;
            for (std::size_t k = 0; k < f.size(); ++k)
                f[k] = *q.fields()[k];
            j.previousQso = quill::dupes::previousQsoLine(f);
            break;
        }
    // The same verdict the save stores in NOTES: a dupe is never new.
    j.newSquare = square.size() == 4 && !j.dupe && c.score.isNewSquare(square);
    return j;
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

    qint64 locatorId = -1;
    db_.transaction([&] {
        out.rowId = insertQso(db_, q);
        locatorId = storeWorkedLocator(db_, row);
        owe(db_, Output::Journal, b, out.rowId);
        if (o.ediOutput)
            owe(db_, Output::Edi, b);
        owe(db_, Output::Squares, b);
        // The snapshot takes this QSO: the undo of a deletion ends here.
        owe(db_, Output::Snapshot);
    });
    // Committed: the views follow now, outside the transaction.
    if (contest_)
        contest_->rowWritten(out.rowId);
    if (wkdloc_)
        wkdloc_->rowWritten(locatorId);
    step("commit");
    out.kind = SaveOutcome::Kind::Stored;
    out.qso = q;
    append(c, out.rowId, q);
    out.failures += payOwed(s, o, &out.notices);
    out.figures = band(b).score;
    out.nextSerial =
        nextSerialText(std::max(out.figures.maxSerial, quill::wholeNumber(q.nrS).value_or(0)));
    return out;
}

QStringList QsoWriter::payOwed(const Session &s, const OutputSettings &o, QStringList *notices) {
    QStringList scratch;
    oweMissingFiles(o, s.own());
    QList<OwedOutput> owed = owedOutputs(db_);
    if (owed.isEmpty())
        return {};
    // A rescoring a kill left owed comes first: it owes every output anew.
    if (std::any_of(owed.begin(), owed.end(),
                    [](const OwedOutput &w) { return w.kind == Output::Rescore; })) {
        commitRescore(s, o);
        owed = owedOutputs(db_);
    }
    QStringList failures;
    batch_.clear();
    // Each owed entry and the flag that tells, once the files are written,
    // whether it is paid.
    QList<std::pair<qint64, Done>> entries;

    // The text logs written whole first: they take the lines owed to them.
    Done sumRewrite;
    QHash<int, Done> bandRewrites;
    for (const OwedOutput &w : owed) {
        if (w.kind == Output::SumLog) {
            if (!sumRewrite)
                sumRewrite = writeSumLog(s, o, &failures);
            entries.append({w.id, sumRewrite});
        } else if (w.kind == Output::BandLog) {
            if (validBand(w.band) && !bandRewrites.contains(w.band))
                bandRewrites.insert(w.band, writeBandLog(w.band, s, o, &failures));
            entries.append({w.id, validBand(w.band) ? bandRewrites.value(w.band) : ready(true)});
        }
    }

    QList<qint64> journal;
    for (const OwedOutput &w : owed)
        if (w.kind == Output::Journal)
            journal << w.qso;
    if (!journal.isEmpty()) {
        const QHash<qint64, Done> done =
            writeJournal(journal, o, &failures, sumRewrite, bandRewrites);
        for (const OwedOutput &w : owed)
            if (w.kind == Output::Journal)
                entries.append({w.id, done.value(w.qso, ready(false))});
    }
    for (const Output kind : {Output::Edi, Output::Squares})
        for (const OwedOutput &w : owed) {
            if (w.kind != kind)
                continue;
            Done ok = ready(true);
            if (validBand(w.band)) {
                if (kind == Output::Edi) {
                    // With EDI output off the file is left as it is.
                    if (o.ediOutput)
                        ok = writeEdi(w.band, s, o, &failures, notices ? notices : &scratch);
                } else {
                    ok = writeSquares(w.band, s, o, &failures);
                }
            }
            entries.append({w.id, ok});
        }
    // A deletion owes no snapshot (the one it found owed was written before
    // it): the snapshot keeps the QSOs it took, for the reload to bring back.
    Done snapshot;
    for (const OwedOutput &w : owed)
        if (w.kind == Output::Snapshot) {
            if (!snapshot) {
                const QString path = logging::snapshotPath(o.startDir);
                platform::Database *db = &db_;
                snapshot = queue({{[db, path](QStringList *f) {
                                       QString error;
                                       if (logging::saveSnapshot(*db, path, &error))
                                           return true;
                                       *f << error;
                                       return false;
                                   },
                                   "snapshot"}});
            }
            entries.append({w.id, snapshot});
        }

    runBatch(&failures);
    for (const auto &f : finish_)
        f();
    finish_.clear();
    (notices ? *notices : scratch) << takeRestoredNotices();
    QList<qint64> paid;
    for (const auto &[id, ok] : entries)
        if (*ok)
            paid << id;
    try {
        clearOwed(db_, paid);
    } catch (const platform::DataError &e) {
        // The files are written and the log's change stands; only its list
        // of owed files still names them, so they are written once more.
        failures << unclearedOwed(e);
    }
    step("cleared");
    if (!std::exchange(followDue_, true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                followDue_ = false;
                emit logFollowed();
            },
            Qt::QueuedConnection);
    return failures;
}

QsoWriter::Done QsoWriter::queue(std::vector<Job> jobs) {
    batch_.push_back({std::move(jobs), ready(true)});
    return batch_.back().ok;
}

QsoWriter::Job QsoWriter::fileJob(const QString &path, const QStringList &lines,
                                  const char *stepName) {
    return {[this, path, lines](QStringList *f) { return writeLines(path, lines, f); }, stepName};
}

void QsoWriter::runBatch(QStringList *failures) {
    // The files are independent of one another: they are written side by
    // side, so the operator waits for the slowest sync, not for their sum.
    // Within a group the files go in order and stop at the first failure.
    std::vector<QStringList> groupFailures(batch_.size());
    auto runGroup = [this, &groupFailures](std::size_t g) {
        for (const Job &j : batch_[g].jobs) {
            if (!j.run(&groupFailures[g])) {
                *batch_[g].ok = false;
                return;
            }
            step(j.step);
        }
    };
    if (batch_.size() == 1) {
        runGroup(0);
    } else {
        std::vector<std::thread> threads;
        threads.reserve(batch_.size());
        for (std::size_t g = 0; g < batch_.size(); ++g)
            threads.emplace_back(runGroup, g);
        for (std::thread &t : threads)
            t.join();
    }
    for (const QStringList &f : groupFailures)
        *failures += f;
    batch_.clear();
}

QHash<qint64, QsoWriter::Done>
QsoWriter::writeJournal(const QList<qint64> &qsos, const OutputSettings &o, QStringList *failures,
                        const Done &sumRewrite, const QHash<int, Done> &bandRewrites) {
    struct Line {
        qint64 id;
        int band;
        QString text;
    };
    QHash<qint64, Done> done;
    QList<Line> lines;
    platform::Statement st(db_, "SELECT DATE, TIME, BAND, MODE, CALL, RSTS, NR_S, RSTR, NR_R, "
                                "QRA, QRB, PTS, NOTES FROM CONTEST WHERE rowid = ?");
    for (const qint64 id : qsos) {
        st.bind(1, id);
        if (!st.step()) {
            done.insert(id, ready(true)); // deleted before its line was written: nothing owed
            st.reset();
            continue;
        }
        const quill::QsoRecord q = recordOf(st, 0);
        st.reset();
        lines.append({id, quill::bandIndexByValue(q.band.toStdString()), logging::logLine(q)});
    }
    if (lines.isEmpty())
        return done;

    // A line already in a file (written before a kill) is not written again.
    Done sumOk = sumRewrite ? sumRewrite : ready(false);
    if (!sumRewrite) {
        QStringList sum;
        const QString path = setup::sumLogPath(o.startDir);
        if (readLines(path, &sum, failures)) {
            const qsizetype before = sum.size();
            for (const Line &l : lines)
                if (!sum.contains(l.text))
                    sum = logging::sumLogWithQso(sum, l.text);
            sumOk = sum.size() == before ? ready(true) : queue({fileJob(path, sum, "sum.log")});
        }
    }

    QHash<int, Done> bandOk;
    for (const Line &l : lines) {
        if (!validBand(l.band) || bandOk.contains(l.band))
            continue;
        const int b = l.band;
        if (bandRewrites.contains(b)) {
            bandOk.insert(b, bandRewrites.value(b));
            continue;
        }
        bandOk.insert(b, ready(false));
        QStringList log;
        const QString path = setup::bandPaths(o.startDir, b, QString()).bandLog;
        if (!readLines(path, &log, failures))
            continue;
        const QString summary = logging::bandSummaryLine(band(b).score);
        const QStringList before = log;
        for (const Line &x : lines)
            if (x.band == b && !log.contains(x.text))
                log = logging::bandLogWithQso(log, x.text, summary);
        log = logging::bandLogWithSummary(log, summary);
        bandOk[b] = log == before ? ready(true) : queue({fileJob(path, log, "band log")});
    }
    for (const Line &l : lines) {
        // Paid once both files hold the line.
        const Done a = sumOk;
        const Done b = validBand(l.band) ? bandOk.value(l.band) : ready(true);
        auto both = std::make_shared<bool>(false);
        finish_.push_back([a, b, both] { *both = *a && *b; });
        done.insert(l.id, both);
    }
    return done;
}

QsoWriter::Done QsoWriter::writeEdi(int b, const Session &s, const OutputSettings &o,
                                    QStringList *failures, QStringList *notices) {
    const setup::OwnStation &own = s.own();
    if (!setup::isValidCallName(own.callName)) {
        *failures << callNameFailure(QStringLiteral("Файл EDI"), own);
        return ready(false);
    }
    const BandCache &c = derived(b);
    const QString path = setup::bandPaths(o.startDir, b, own.callName).edi;
    QStringList header;
    QFile file(path);
    const QFileInfo info(path);
    const auto known = files_.constFind(path);
    if (known != files_.constEnd() && info.exists() && info.size() == known->size &&
        info.lastModified() == known->modified) {
        header = known->lines; // as the writer wrote it: REG1TEST text
    } else if (info.exists()) {
        // Through a link: a dangling one holds no header, and its target is
        // written anew like any file of the set that is missing.
        if (!file.open(QIODevice::ReadOnly)) {
            *failures << QStringLiteral("Не вдалося прочитати файл \"%1\": %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString());
            return ready(false);
        }
        const QByteArray bytes = file.readAll();
        file.close();
        if (isEdiText(bytes)) {
            header = platform::decodeLines(bytes);
        } else {
            // Not a REG1TEST file: kept under a dated name, never written over.
            const QString aside = path + s.now().toString(QStringLiteral(".yyyyMMdd-HHmmss")) +
                                  QStringLiteral(".bad");
            if (!QFile::rename(path, aside)) {
                *failures << QStringLiteral("Файл \"%1\" не є файлом EDI і не може бути "
                                            "відкладений.")
                                 .arg(QDir::toNativeSeparators(path));
                return ready(false);
            }
            *notices << QStringLiteral("Файл \"%1\" не є файлом EDI (REG1TEST); його відкладено як "
                                       "\"%2\", а заголовок записано заново з даних станції.")
                            .arg(QDir::toNativeSeparators(path), QFileInfo(aside).fileName());
        }
    }
    if (header.isEmpty())
        header = setup::ediHeaderTemplate(b, own, QString::number(c.score.points), s.now().date());
    QStringList lines = logging::ediFileLines(header, c.score, c.ediLines, own.locator);
    // A band without QSOs has the file set's file: written from the log it
    // is the same file whether or not QSOs came and went.
    if (c.log.qsos.isEmpty())
        lines = setup::ediWithoutQsos(b, lines);
    return queue({fileJob(path, lines, "edi")});
}

QsoWriter::Done QsoWriter::writeSquares(int b, const Session &s, const OutputSettings &o,
                                        QStringList *failures) {
    const BandCache &c = derived(b);
    const QString historyPath = logging::squareHistoryPath(o.startDir, b);
    const QString listPath = logging::squareListPath(o.startDir, b);
    QStringList history, list;
    if (!readIfPresent(historyPath, &history, failures) ||
        !readIfPresent(listPath, &list, failures))
        return ready(false);

    // The list keeps the squares of earlier contests: its rows that this
    // contest's history does not hold. Every other row is the table's now,
    // so a square no QSO holds any more goes, and every count is the table's.
    const QStringList ours =
        std::is_sorted(history.begin(), history.end(), rowLess) ? history : sortedRows(history);
    QStringList base;
    for (const QString &r : list) {
        const auto at = std::lower_bound(ours.begin(), ours.end(), r, rowLess);
        if (at == ours.end() || !rowSame(*at, r))
            base << r;
    }
    const QStringList &newHistory = c.history;
    const QStringList newList =
        logging::reduceSquareList(mergeSorted(sortedRows(base), newHistory));

    // The list before the history: a kill in between leaves the old history,
    // which still tells this contest's rows from the earlier ones. A band
    // without QSOs has the file set's files: a square file that is not
    // there is not made empty, and the summary is the file set's.
    std::vector<Job> jobs;
    if (!newList.isEmpty() || QFileInfo::exists(listPath))
        jobs.push_back(fileJob(listPath, newList, "square list"));
    if (!setup::isValidCallName(s.own().callName)) {
        *failures << callNameFailure(QStringLiteral("Підсумок квадратів"), s.own());
        queue(std::move(jobs));
        return ready(false);
    }
    jobs.push_back(
        fileJob(setup::bandPaths(o.startDir, b, s.own().callName).summary,
                c.log.qsos.isEmpty()
                    ? setup::locatorSummaryTemplate(b, s.own())
                    : logging::locatorSummaryLines(b, s.own().callText, s.own().locator, newList),
                "summary"));
    if (history != newHistory)
        jobs.push_back(fileJob(historyPath, newHistory, "square history"));
    return queue(std::move(jobs));
}

QsoWriter::Done QsoWriter::writeSumLog(const Session &s, const OutputSettings &o,
                                       QStringList *failures) {
    const QString path = setup::sumLogPath(o.startDir);
    QStringList existing;
    if (!readIfPresent(path, &existing, failures))
        return ready(false);
    QStringList header = logging::textLogHeader(existing);
    if (header.isEmpty())
        header = logging::textLogHeader(setup::sumLogTemplate(s.own()));
    header =
        logging::withOwnStation(header, QStringLiteral(" "), s.own().callText, s.own().locator);

    // Every QSO in log order, each band's with the verdict its band gives it.
    QList<std::pair<qint64, QString>> lines;
    for (int b = 0; b < int(quill::kBands.size()); ++b) {
        const BandCache &c = lined(b);
        for (qsizetype i = 0; i < c.log.qsos.size(); ++i)
            lines.append({c.log.ids[i], c.logLines[i]});
    }
    // A record on no band of the contest is in no band's figures; its line
    // stays as it is stored.
    static_assert(quill::kBands.size() == 7, "one parameter per band below");
    platform::Statement st(db_, "SELECT rowid, DATE, TIME, BAND, MODE, CALL, RSTS, NR_S, RSTR, "
                                "NR_R, QRA, QRB, PTS, NOTES FROM CONTEST WHERE BAND NOT IN "
                                "(?, ?, ?, ?, ?, ?, ?)");
    for (int b = 0; b < int(quill::kBands.size()); ++b)
        st.bind(b + 1, bandValueOf(b));
    while (st.step())
        lines.append({st.int64(0), logging::logLine(recordOf(st, 1))});
    std::sort(lines.begin(), lines.end());

    QStringList qsoLines;
    qsoLines.reserve(lines.size());
    for (auto &l : lines)
        qsoLines.append(std::move(l.second));
    const QStringList next = logging::sumLogLines(header, qsoLines);
    return next == existing ? ready(true) : queue({fileJob(path, next, "sum.log")});
}

QsoWriter::Done QsoWriter::writeBandLog(int b, const Session &s, const OutputSettings &o,
                                        QStringList *failures) {
    const QString path = setup::bandPaths(o.startDir, b, QString()).bandLog;
    QStringList existing;
    if (!readIfPresent(path, &existing, failures))
        return ready(false);
    QStringList header = logging::textLogHeader(existing);
    if (header.isEmpty())
        header = logging::textLogHeader(setup::bandLogTemplate(b, s.own()));
    header = logging::withOwnStation(header, quill::qs(quill::kBands[std::size_t(b)].logLabel),
                                     s.own().callText, s.own().locator);
    const BandCache &c = lined(b);
    const QStringList next =
        logging::bandLogLines(header, c.logLines, logging::bandSummaryLine(c.score));
    return next == existing ? ready(true) : queue({fileJob(path, next, "band log")});
}

bool QsoWriter::oweRescore() {
    qint64 added = -1;
    db_.transaction([&] { added = owe(db_, Output::Rescore); });
    owedRescore_ = added;
    return added >= 0;
}

void QsoWriter::unoweRescore() {
    // Only this commit's own entry: one owed before it is a committed
    // locator's rescoring that has not been paid yet.
    const qint64 id = std::exchange(owedRescore_, -1);
    if (id < 0)
        return;
    try {
        db_.transaction([&] { dropOwedEntry(db_, Output::Rescore, id); });
    } catch (const platform::DataError &) {
        // Still owed: paid as a rescoring that changes nothing.
    }
}

void QsoWriter::oweEdiFiles() {
    ediOutput_ = true;
    db_.transaction([&] {
        for (const int b : allBands())
            owe(db_, Output::Edi, b);
    });
}

void QsoWriter::oweOwnStation(const QString &callName) {
    db_.transaction([&] { oweBands(db_, allBands(), ediOutput_, false); });
    newCall_ = callName;
}

void QsoWriter::oweMissingFiles(const OutputSettings &o, const setup::OwnStation &own) {
    forgetMissingNoLongerOwed();
    // Every file of the set that the log, or a band of QSOs, would have.
    // The worked-square history and list are the program's own working
    // files, which a band's first QSO makes: they are rewritten without a
    // word, and only for a band with a QSO whose locator names a square
    // (without one they are not written, and so never owed).
    // A new call's own files (its summaries and EDI files) are not
    // missing either: they are made for the first time.
    enum class Told { Yes, DataFile, NewCallFile };
    struct Absent {
        MissingFile file;
        Told told = Told::Yes;
    };
    QList<Absent> absent;
    const auto check = [&absent](const QString &path, Output kind, int band, Told told) {
        if (!QFileInfo::exists(path))
            absent.append({{path, kind, band}, told});
    };
    check(setup::sumLogPath(o.startDir), Output::SumLog, -1, Told::Yes);
    const bool named = setup::isValidCallName(own.callName);
    const Told callFile = own.callName == newCall_ ? Told::NewCallFile : Told::Yes;
    for (const int b : allBands()) {
        const setup::BandPaths paths = setup::bandPaths(o.startDir, b, own.callName);
        check(paths.bandLog, Output::BandLog, b, Told::Yes);
        if (named) {
            check(paths.summary, Output::Squares, b, callFile);
            if (o.ediOutput) // off, an owed EDI file is left as it is
                check(paths.edi, Output::Edi, b, callFile);
        }
        check(logging::squareHistoryPath(o.startDir, b), Output::Squares, b, Told::DataFile);
        check(logging::squareListPath(o.startDir, b), Output::Squares, b, Told::DataFile);
    }
    // A file of no QSO is the file set's template: the file set makes it.
    const QList<int> logged = absent.isEmpty() ? QList<int>() : loggedBands(db_);
    const QList<int> withSquares = absent.isEmpty() ? QList<int>() : loggedBands(db_, true);
    const auto owed = [&](const Absent &a) {
        const int b = a.file.band;
        return b < 0 ? !logged.isEmpty()
                     : (a.told == Told::DataFile ? withSquares : logged).contains(b);
    };
    // Once the new call has every file the log owes it, a file of its that
    // goes missing is told as any other.
    if (callFile == Told::NewCallFile &&
        std::none_of(absent.begin(), absent.end(),
                     [&](const Absent &a) { return a.told == Told::NewCallFile && owed(a); }))
        newCall_.clear();
    if (absent.isEmpty())
        return;
    QList<MissingFile> told;
    db_.transaction([&] {
        for (const Absent &a : absent) {
            if (!owed(a))
                continue;
            owe(db_, a.file.kind, a.file.band);
            QDir().mkpath(QFileInfo(a.file.path).absolutePath());
            if (a.told == Told::Yes)
                told.append(a.file);
        }
    });
    const QMutexLocker lock(&filesLock_);
    for (const MissingFile &m : told)
        if (std::none_of(missing_.begin(), missing_.end(),
                         [&m](const MissingFile &k) { return k.path == m.path; }))
            missing_.append(m);
}

void QsoWriter::forgetMissingNoLongerOwed() {
    const QMutexLocker lock(&filesLock_);
    if (missing_.isEmpty())
        return;
    const QList<OwedOutput> owed = owedOutputs(db_);
    const auto stillOwed = [&owed](const MissingFile &m) {
        return std::any_of(owed.begin(), owed.end(), [&m](const OwedOutput &w) {
            return w.kind == m.kind && (m.band < 0 || w.band == m.band);
        });
    };
    missing_.removeIf([&](const MissingFile &m) { return !m.written && !stillOwed(m); });
}

QStringList QsoWriter::takeRestoredNotices() {
    const QMutexLocker lock(&filesLock_);
    QStringList told;
    QList<MissingFile> untold;
    for (const MissingFile &m : std::as_const(missing_)) {
        if (m.written)
            told << QStringLiteral("Файл \"%1\" не знайдено: його записано заново з журналу.")
                        .arg(QDir::toNativeSeparators(m.path));
        else
            untold << m;
    }
    missing_ = untold;
    return told;
}

LogRescore QsoWriter::commitRescore(const Session &s, const OutputSettings &o) {
    LogRescore r;
    db_.transaction([&] {
        r = logcore::rescoreLog(db_, s.own().locator);
        // A rescoring that changed no QSO (a new contest's empty log) leaves
        // the snapshot to the reload: it may hold QSOs the log does not.
        oweBands(db_, allBands(), o.ediOutput, !r.changed.isEmpty());
        dropOwed(db_, Output::Rescore);
    });
    owedRescore_ = -1;
    // Committed: the views follow now, outside the transaction.
    cache_.clear();
    if (contest_ && contest_->active())
        contest_->refresh();
    return r;
}

RescoreOutcome QsoWriter::rescoreLog(const Session &s, const OutputSettings &o,
                                     const std::function<void(int, int)> &progress) {
    const auto told = [&progress](int done) {
        if (progress)
            progress(done, 2);
    };
    told(0);
    // QSOs scored anew owe the snapshot the log as it now stands.
    const LogRescore r = commitRescore(s, o);
    told(1);
    RescoreOutcome out;
    out.rescored = r.rescored;
    out.unscored = r.unscored;
    out.failures = payOwed(s, o, &out.notices);
    told(2);
    return out;
}

bool QsoWriter::snapshotBeforeDeletion(const OutputSettings &o, QString *error) {
    const QString path = logging::snapshotPath(o.startDir);
    if (!isOwed(db_, Output::Snapshot) && QFileInfo::exists(path))
        return true;
    QString why;
    if (!logging::saveSnapshot(db_, path, &why)) {
        if (error)
            *error = why;
        return false;
    }
    try {
        db_.transaction([&] { dropOwed(db_, Output::Snapshot); });
    } catch (const platform::DataError &e) {
        // Still owed: the deletion holds no snapshot, and the payment after
        // it writes the log as it then stands.
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

QList<int> QsoWriter::deleteQsos(const QList<qint64> &ids, bool ediOutput) {
    return logcore::deleteQsos(db_, ids, ediOutput);
}

QStringList QsoWriter::regenerateBands(const QList<int> &bands, const Session &s,
                                       const OutputSettings &o, QStringList *notices,
                                       bool snapshot) {
    // A change that owes the snapshot itself (a grid edit, a reload) has it
    // written from the log as it stands: what a deletion took is no longer
    // kept there for the reload.
    for (const int b : bands)
        cache_.erase(b);
    QStringList failures;
    try {
        db_.transaction([&] { oweBands(db_, bands, o.ediOutput, snapshot); });
    } catch (const platform::DataError &e) {
        // The change was committed with what it owes; only this second
        // record of it failed: what is owed is paid all the same.
        failures << unclearedOwed(e);
    }
    return failures + payOwed(s, o, notices);
}

} // namespace logcore
