// The save path and the after-post update. A click of "Зберегти" (or Enter
// on a complete row) checks the entry row, scores the QSO and commits it to
// "CONTEST"; every post, a save or an edit in the log grid, then brings the
// band's figures, EDI file, worked-square files, the snapshot and the grid
// windows in line with the table; a save also adds its line to the text
// logs, remembers the call's locator and readies the row for the next QSO.
//
// The commit is the point of no return: once the record is in the database
// every closing step runs, and whatever failed after the commit is reported
// once, without a modal box, so the QSO never looks unsaved.

#include "app/ui/tfmain.h"

#include "app/mainsettings.h"
#include "app/mainunit.h"
#include "bands/totals.h"
#include "common/bands.h"
#include "common/qsofields.h"
#include "common/qtext.h"
#include "entry/locator.h"
#include "logging/edi.h"
#include "logging/saveqso.h"
#include "logging/scoring.h"
#include "logging/snapshot.h"
#include "logging/squares.h"
#include "logging/textlogs.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/dataset.h"
#include "platform/settings.h"
#include "platform/textfile.h"
#include "platform/ui/errors.h"
#include "platform/ui/formevents.h"
#include "platform/ui/formtimer.h"
#include "platform/ui/messages.h"
#include "setup/logfileset.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace {

using Key = platform::SettingsRegistry::Key;
using platform::MessageBoxes;

// Runs one step; an error is noted and the next step goes on.
void attempt(QStringList *failures, const std::function<void()> &step) {
    try {
        step();
    } catch (const std::exception &e) {
        *failures << QString::fromUtf8(e.what());
    }
}

QString bandValue(int bandIndex) {
    return quill::qs(quill::kBands[bandIndex].value);
}

quill::QsoRecord qsoOf(const std::function<QString(int field)> &field) {
    quill::QsoRecord q;
    const std::array<QString *, 13> f{&q.date, &q.time, &q.band, &q.mode, &q.call, &q.rsts, &q.nrS,
                                      &q.rstr, &q.nrR,  &q.qra,  &q.qrb,  &q.pts,  &q.notes};
    for (int i = 0; i < 13; ++i)
        *f[std::size_t(i)] = field(i);
    return q;
}

// One band's committed records in log order, with their row ids.
struct BandQsos {
    QList<qint64> ids;
    quill::QsoRecords qsos;
    qsizetype indexOf(qint64 id) const { return ids.indexOf(id); }
};

qint64 bandCount(platform::Database &db, const QString &value) {
    platform::Statement st(db, "SELECT COUNT(*) FROM CONTEST WHERE BAND = ?");
    st.bind(1, value);
    return st.step() ? st.int64(0) : 0;
}

// The log view holds the band's records already (in memory) when it shows
// that band or the whole log and nothing was written past it; else they are
// read from the database.
BandQsos loadBand(TFMain &w, int band) {
    const QString value = bandValue(band);
    const platform::DataSet *t = w.ADOTable1;
    BandQsos out;
    const bool viewHoldsBand =
        !t->filtered() || t->filterText() == QStringLiteral("BAND = '%1'").arg(value);
    if (viewHoldsBand) {
        QList<std::pair<qint64, int>> rows;
        const int n = t->viewRowCount();
        for (int r = 0; r < n; ++r)
            if (t->viewText(r, quill::BandF) == value)
                rows.append({t->viewRowId(r), r});
        if (rows.size() == bandCount(*w.database(), value)) {
            std::sort(rows.begin(), rows.end());
            out.ids.reserve(rows.size());
            out.qsos.reserve(rows.size());
            for (const auto &[id, r] : rows) {
                out.ids.append(id);
                out.qsos.append(qsoOf([t, r = r](int f) { return t->viewText(r, f); }));
            }
            return out;
        }
    }
    for (const QStringList &r : bands::loadBandRecords(*w.database(), value)) {
        out.ids.append(r.value(0).toLongLong());
        out.qsos.append(qsoOf([&r](int f) { return r.value(f + 1); }));
    }
    return out;
}

std::array<QLineEdit *, 6> locatorBoxes(const TFMain &w) {
    return {w.Edit6, w.Edit7, w.Edit8, w.Edit9, w.Edit10, w.Edit11};
}

logging::EntryRow entryRowOf(const TFMain &w) {
    logging::EntryRow row;
    row.call = w.Edit3->text();
    row.serialReceived = w.Edit5->text();
    const auto boxes = locatorBoxes(w);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        row.locator[i] = boxes[i]->text();
    row.serialSent = w.Edit17->text();
    return row;
}

QLineEdit *boxOf(const TFMain &w, logging::EntryBox box) {
    using B = logging::EntryBox;
    switch (box) {
    case B::Call:
        return w.Edit3;
    case B::SerialReceived:
        return w.Edit5;
    case B::SerialSent:
        return w.Edit17;
    default:
        return locatorBoxes(w)[std::size_t(int(box) - int(B::Loc1))];
    }
}

// The band's figures as the main window shows them after a post: the valid
// QSOs, the dupes, the points, the squares and the best distance with its
// QSO, all from the committed records (a dupe counts only as a dupe).
void showBandFigures(TFMain &w, const logging::BandScore &s) {
    w.StatusBar1->setPanel(5, QString::number(s.valid));
    w.PanelDUP->setText(QString::number(s.dupes));
    w.Panel9->setText(QString::number(s.points));
    w.Panel10->setText(QString::number(s.squares));
    const qint64 best = s.best.found ? s.best.km : 0;
    w.StatusBar1->setPanel(4, QString::number(best) + QStringLiteral(" км"));
    w.Panel17->setText(s.best.found ? s.best.call : QStringLiteral("CALL"));
    w.Panel18->setText(s.best.found ? s.best.locator : QStringLiteral("WWL"));
    w.Panel19->setText(QString::number(best));
}

// The own station as the settings hold it; the main unit's copies follow.
setup::OwnStation ownStationFromSettings(const TFMain &w) {
    auto &u = app::mainUnit();
    setup::OwnStation s{w.Edit1->text(), QString(), w.ownLocatorText()};
    if (u.SettingsRegistry) {
        auto &reg = *u.SettingsRegistry;
        reg.openKey(Key::Main);
        s.callText = reg.readString(Key::Main, QStringLiteral("Own_Call"), s.callText);
        const std::array<QLineEdit *, 6> own{w.Edit2,  w.Edit12, w.Edit13,
                                             w.Edit14, w.Edit15, w.Edit16};
        QString locator;
        for (int i = 0; i < 6; ++i)
            locator += reg.readString(Key::Main, QStringLiteral("OwnLoc%1").arg(i + 1),
                                      own[std::size_t(i)]->text());
        s.locator = locator;
        s.callName = app::storedCallName(reg);
    }
    if (s.callName.isEmpty())
        setup::callNameFromCall(s.callText, &s.callName);
    u.OwnCallText = s.callText;
    u.OwnCallName = s.callName;
    u.OwnLocator = s.locator;
    return s;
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
    return QStringLiteral("%1 is not written: the own call \"%2\" cannot name a file.")
        .arg(what, own.callText);
}

// The band's EDI file, whole, from its own header and the band's records.
void writeEdi(const QString &startDir, int band, const setup::OwnStation &own,
              const logging::BandScore &score, const QStringList &recordLines, QDate today,
              QStringList *failures) {
    if (!setup::isValidCallName(own.callName)) {
        *failures << callNameFailure(QStringLiteral("The EDI file"), own);
        return;
    }
    const QString path = setup::bandPaths(startDir, band, own.callName).edi;
    QStringList lines;
    if (!QFileInfo::exists(path)) {
        // A file deleted, or a new own call: the header starts from the
        // template, the records come from the log as always.
        lines = setup::ediHeaderTemplate(band, own, QStringLiteral("0"), today);
    } else {
        QString error;
        if (!platform::readLines(path, &lines, &error)) {
            *failures << error;
            return;
        }
    }
    writeFile(path, logging::ediFileLines(lines, score, recordLines, own.locator), failures);
}

bool sameRecord(const quill::QsoRecord &a, const quill::QsoRecord &b) {
    return a.date == b.date && a.time == b.time && a.band == b.band && a.mode == b.mode &&
           a.call == b.call && a.rsts == b.rsts && a.nrS == b.nrS && a.rstr == b.rstr &&
           a.nrR == b.nrR && a.qra == b.qra && a.qrb == b.qrb && a.pts == b.pts &&
           a.notes == b.notes;
}

// The EDI record lines of a band as the last post wrote them, by row id: a
// line is made again only for a record that is new or changed.
struct EdiLines {
    QList<qint64> ids;
    quill::QsoRecords qsos;
    QStringList lines;

    QStringList update(const BandQsos &band) {
        EdiLines next;
        next.ids = band.ids;
        next.qsos = band.qsos;
        next.lines.reserve(band.qsos.size());
        qsizetype j = 0;
        for (qsizetype i = 0; i < band.qsos.size(); ++i) {
            while (j < ids.size() && ids[j] < band.ids[i])
                ++j;
            const bool kept =
                j < ids.size() && ids[j] == band.ids[i] && sameRecord(qsos[j], band.qsos[i]);
            next.lines.append(kept ? lines[j] : logging::ediQsoRecord(band.qsos[i]));
        }
        *this = std::move(next);
        return lines;
    }
};

// The band's worked-square history, list and summary, given the rows the
// post adds (the posted QSO's row).
void writeSquareFiles(const QString &startDir, int band, const setup::OwnStation &own,
                      const QStringList &rows, QStringList *failures) {
    const QString historyPath = logging::squareHistoryPath(startDir, band);
    QStringList history;
    if (readIfPresent(historyPath, &history, failures))
        writeFile(historyPath, logging::mergeSquareRows(history, rows), failures);

    const QString listPath = logging::squareListPath(startDir, band);
    QStringList list;
    if (!readIfPresent(listPath, &list, failures))
        return;
    const QStringList reduced = logging::reduceSquareList(logging::mergeSquareRows(list, rows));
    writeFile(listPath, reduced, failures);
    if (!setup::isValidCallName(own.callName)) {
        *failures << callNameFailure(QStringLiteral("The worked-square summary"), own);
        return;
    }
    writeFile(setup::bandPaths(startDir, band, own.callName).summary,
              logging::locatorSummaryLines(band, own.callText, own.locator, reduced), failures);
}

// The QSO's line in "Log/sum.log" and in the band log with its summary line.
void appendTextLogs(const QString &startDir, int band, const quill::QsoRecord &qso,
                    const logging::BandScore &score, QStringList *failures) {
    const QString line = logging::logLine(qso);
    QString error;
    QStringList lines;
    const QString sum = setup::sumLogPath(startDir);
    if (platform::readLines(sum, &lines, &error))
        writeFile(sum, logging::sumLogWithQso(lines, line), failures);
    else
        *failures << error;

    lines.clear();
    const QString bandLog = setup::bandPaths(startDir, band, QString()).bandLog;
    if (platform::readLines(bandLog, &lines, &error))
        writeFile(bandLog, logging::bandLogWithQso(lines, line, logging::bandSummaryLine(score)),
                  failures);
    else
        *failures << error;
}

void insertQso(platform::DataSet *t, const quill::QsoRecord &q) {
    const std::array<const QString *, 13> values{&q.date, &q.time, &q.band, &q.mode, &q.call,
                                                 &q.rsts, &q.nrS,  &q.rstr, &q.nrR,  &q.qra,
                                                 &q.qrb,  &q.pts,  &q.notes};
    try {
        t->insert();
        for (int i = 0; i < 13; ++i)
            t->setFieldText(i, *values[std::size_t(i)]);
        t->post();
    } catch (...) {
        if (t->state() == platform::DataSetState::Insert)
            t->cancel();
        throw;
    }
}

// Remembers the call's locator in "WKDLOC", committed at once. Of several
// records of one call (an import may leave them) the lookup of the entry row
// reads the last in CALL order, so that one takes the new locator.
void storeWorkedLocator(platform::DataSet *t, const logging::EntryRow &row) {
    const QString callField = QStringLiteral("CALL");
    try {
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
    } catch (...) {
        if (t->state() != platform::DataSetState::Browse)
            t->cancel();
        throw;
    }
}

// Distinct squares over the log view: the hidden whole-log figure.
int viewSquares(const platform::DataSet &t) {
    QSet<QString> squares;
    const int n = t.viewRowCount();
    for (int r = 0; r < n; ++r) {
        const QString qra = t.viewText(r, quill::Qra);
        if (!qra.isEmpty())
            squares.insert(qra.left(4));
    }
    return int(squares.size());
}

void resetEntryRow(TFMain &w) {
    // Each write runs the box's change handler, the call box's first.
    w.Edit3->setText(QString());
    w.Edit5->setText(QString());
    for (QLineEdit *box : locatorBoxes(w))
        box->setText(QString());
    // The marks of the QSO just saved must not carry over to the next one.
    w.Panel11->setText(QString());
    w.Panel14->setText(QString());
    w.Edit3->setFocus(Qt::OtherFocusReason);
    for (QLabel *p : {w.Panel5, w.Panel6, w.Panel7, w.Panel8})
        p->setText(QString());
}

void reportFailures(TFMain *w, const QString &what, const QStringList &failures) {
    if (failures.isEmpty())
        return;
    MessageBoxes::notify(w, platform::applicationCaption(),
                         what + QLatin1Char('\n') + failures.join(QLatin1Char('\n')));
}

} // namespace

struct TFMain::SaveState {
    int band = -1;          // the band the figures below are of
    quill::QsoRecords qsos; // its committed records in log order
    logging::BandScore score;
    std::array<EdiLines, quill::kBands.size()> edi;
};

void TFMain::wireSave() {
    save_ = std::make_shared<SaveState>();
    events()->onClick(BtnSave, [this] { BtnSaveClick(); });
}

void TFMain::connectSaveHooks() {
    if (!ADOTable1 || saveHooked_ == ADOTable1)
        return;
    saveHooked_ = ADOTable1;
    connect(ADOTable1, &platform::DataSet::afterPost, this,
            [this] { platform::guarded(this, [this] { ADOTable1AfterPost(); }); });
}

void TFMain::ADOTable1AfterPost() {
    if (destroyed_)
        return;
    // A save posts the newest QSO of the current band; a grid edit leaves
    // the record it posted current.
    const QStringList failures = afterPostUpdate(
        saving_ ? -1 : ADOTable1->currentRowId(),
        saving_ ? currentBandIndex()
                : quill::bandIndexByValue(ADOTable1->fieldText(quill::BandF).toStdString()));
    if (saving_)
        saveFailures_ += failures;
    else
        reportFailures(this, QStringLiteral("Запис змінено в базі, але не все вдалося оновити:"),
                       failures);
}

QStringList TFMain::afterPostUpdate(qint64 postedRowId, int postedBand) {
    QStringList failures;
    const QString startDir = app::mainUnit().StartDir;
    const int current = currentBandIndex();
    const setup::OwnStation own = ownStationFromSettings(*this);
    const QDate today = clock().localNow().date();

    // A grid edit may post a QSO of another band while the whole log is
    // shown: that band's files follow too.
    QList<int> bandsToWrite{current};
    if (postedBand >= 0 && postedBand != current)
        bandsToWrite << postedBand;
    for (const int band : bandsToWrite)
        attempt(&failures, [&] {
            const BandQsos b = loadBand(*this, band);
            const logging::BandScore score = logging::scoreBand(b.qsos);
            if (band == current) {
                save_->band = band;
                save_->qsos = b.qsos;
                save_->score = score;
                showBandFigures(*this, score);
            }
            if (MEdi->isChecked())
                writeEdi(startDir, band, own, score, save_->edi[std::size_t(band)].update(b), today,
                         &failures);
            // History and list gain the row of the QSO just posted.
            if (band == postedBand) {
                const qsizetype at = postedRowId < 0 ? b.qsos.size() - 1 : b.indexOf(postedRowId);
                const QString row = logging::squareRowOf(b.qsos, at);
                writeSquareFiles(startDir, band, own,
                                 row.isEmpty() ? QStringList() : QStringList{row}, &failures);
            }
        });

    QString error;
    if (!logging::saveSnapshot(*db_, logging::snapshotPath(startDir), &error))
        failures << error;
    attempt(&failures, [this] { refreshGridWindows(); });
    return failures;
}

void TFMain::BtnSaveClick() {
    connectSaveHooks();
    if (saving_)
        return;
    if (!ADOTable1 || !db_)
        throw std::runtime_error("The log database is not open.");

    const logging::EntryRow row = entryRowOf(*this);
    const logging::EntryVerdict verdict = logging::checkEntry(row);
    if (verdict.kind == logging::EntryVerdict::Kind::Refuse) {
        MessageBoxes::error(this, logging::entryRefusalCaption(), verdict.text);
        boxOf(*this, verdict.box)->setFocus(Qt::OtherFocusReason);
        return;
    }

    const int band = currentBandIndex();
    std::optional<quill::QsoRecord> qso;
    if (verdict.kind == logging::EntryVerdict::Kind::Store) {
        // QRB from the two locators themselves: the distance panel may be
        // stale or a placeholder after a band switch.
        QString station;
        for (const QString &c : row.locator)
            station += c;
        const auto km = quill::locator::qrbKmRounded(ownLocatorText(), station);
        if (!km) {
            MessageBoxes::error(this, logging::entryRefusalCaption(),
                                QStringLiteral("Невірний власний локатор!"));
            return;
        }
        Timer2Timer(); // the clock texts as of this moment
        logging::QsoContext c;
        c.date = StatusBar1->panel(0);
        c.time = Panel13->text().left(5);
        c.bandIndex = band;
        c.mode = StatusBar1->panel(3);
        c.report = Edit4->text();
        c.dupe = !Panel11->text().isEmpty();
        c.newSquare = !Panel14->text().isEmpty();
        c.km = *km;
        qso = logging::qsoFromEntry(row, c);
    }

    // A change left pending in the log grid is its own post, not this save's.
    if (ADOTable1->state() != platform::DataSetState::Browse) {
        if (ADOTable1->modified())
            ADOTable1->post();
        else
            ADOTable1->cancel();
    }

    saving_ = true;
    saveFailures_.clear();
    const auto done = qScopeGuard([this] { saving_ = false; });
    const QString startDir = app::mainUnit().StartDir;

    if (qso) {
        // A database error here stores nothing: it is shown and the row
        // stays as typed. Past this line the QSO is in the log.
        insertQso(ADOTable1, *qso);
        StatusBar1->setPanel(1, qso->time);
        attempt(&saveFailures_, [&] {
            if (save_->band != band) { // the after-post update could not read the band
                save_->band = band;
                save_->qsos = loadBand(*this, band).qsos;
                save_->score = logging::scoreBand(save_->qsos);
            }
            appendTextLogs(startDir, band, *qso, save_->score, &saveFailures_);
        });
        attempt(&saveFailures_, [&] { Panel2->setText(QString::number(viewSquares(*ADOTable1))); });
        attempt(&saveFailures_, [&] { storeWorkedLocator(ADOTable2, row); });
    } else {
        attempt(&saveFailures_, [&] {
            save_->band = band;
            save_->qsos = loadBand(*this, band).qsos;
            save_->score = logging::scoreBand(save_->qsos);
            showBandFigures(*this, save_->score);
        });
    }

    attempt(&saveFailures_, [&] {
        qint64 last = save_->band == band ? logging::maxSerial(save_->qsos) : 0;
        if (qso)
            last = std::max(last, logging::wholeNumber(qso->nrS).value_or(0));
        Edit17->setText(bands::nextSerialText(last));
    });
    attempt(&saveFailures_, [this] { resetEntryRow(*this); });
    if (SpCQ->isChecked())
        attempt(&saveFailures_, [this] { BtnTU->click(); });
    Timer3->setInterval(100);

    saving_ = false;
    reportFailures(this,
                   qso ? QStringLiteral("QSO збережено в базі, але не все вдалося оновити:")
                       : QStringLiteral("Не вдалося оновити показники діапазону:"),
                   std::exchange(saveFailures_, {}));
}
