// The main window's life: creation (opening the log, figures, settings, the
// log file set), first show, the clock and points timers, the own-station
// commits, and destruction (settings written back).

#include "app/ui/tfmain.h"

#include "app/mainsettings.h"
#include "app/mainunit.h"
#include "app/utcclock.h"
#include "bands/totals.h"
#include "common/bands.h"
#include "common/qsofields.h"
#include "common/qtext.h"
#include "keyer/cwtiming.h"
#include "logcore/bandlog.h"
#include "logcore/logchanges.h"
#include "logcore/owed.h"
#include "logcore/session.h"
#include "logcore/writer.h"
#include "logging/fieldcheck.h"
#include "logging/snapshot.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/dataset.h"
#include "platform/logmodel.h"
#include "platform/settings.h"
#include "platform/ui/errors.h"
#include "platform/ui/formevents.h"
#include "platform/ui/formtimer.h"
#include "platform/ui/messages.h"
#include "setup/filesteps.h"
#include "setup/logfileset.h"
#include "setup/ownstation.h"
#include "setup/startcheck.h"
#include "setup/stationmodel.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <sqlite3.h>

using Key = platform::SettingsRegistry::Key;

bool TFMain::openTables() {
    const QString udl = app::startPath(QStringLiteral("contest.udl"));
    bool made = false;
    bool reload = false;
    if (!askBeforeNewLog(udl, &made, &reload))
        return false;
    const auto notRestored = [](const QString &error) {
        // No log to go on with: the program ends, and the next start asks again.
        return std::runtime_error(
            (QStringLiteral("Журнал не відновлено з копії, програму завершено.\n") + error)
                .toStdString());
    };
    const auto ediOutput = [] {
        return app::readMainSettings(*app::mainUnit().SettingsRegistry).edi;
    };
    QString error;
    if (made && reload) {
        // The lost log comes back whole or not at all: it is built beside
        // and renamed into place, so a kill leaves no empty log behind that
        // the next start would take for an existing one.
        if (!logcore::restoreDatabase(platform::Database::dataLinkTarget(udl),
                                      logging::snapshotPath(app::mainUnit().StartDir), ediOutput(),
                                      &error))
            throw notRestored(error);
        reload = false;
    }
    db_ = platform::Database::openDataLink(udl);
    if (!made)
        askOverEmptyLog(&reload);
    if (reload && !loadSnapshot(*db_, ediOutput(), &error)) {
        db_.reset();
        throw notRestored(error);
    }
    ADOTable1 = new platform::DataSet(*db_, quill::qs(quill::kQsoTable), this);
    ADOTable2 = new platform::DataSet(*db_, quill::qs(quill::kWkdlocTable), this);
    ADOTable1->open();
    ADOTable2->open();
    // The tables' hooks: the after-post update and the clearing hooks.
    connectSaveHooks();
    wireTableHooks();
    return true;
}

namespace {

// The question of setup::startQuestion put to the operator: false when the
// answer ends the program; `reload` set when the snapshot is to be loaded.
bool askAtStart(setup::DatabaseState state, const QString &dbPath, bool *reload) {
    using Offer = setup::StartQuestion::Offer;
    using platform::MessageBoxes;
    const setup::StartQuestion q =
        setup::startQuestion(state, dbPath, setup::findFolderQsos(app::mainUnit().StartDir));
    const QString caption = platform::applicationCaption();
    switch (q.offer) {
    case Offer::None:
        return true;
    case Offer::Notice:
        MessageBoxes::warning(nullptr, caption, q.text);
        return true;
    case Offer::Reload:
    case Offer::EmptyLog:
        break;
    }
    const bool yes =
        MessageBoxes::question(nullptr, caption, q.text, MessageBoxes::Buttons::YesNoDefaultNo) ==
        MessageBoxes::IdYes;
    *reload = yes && q.offer == Offer::Reload;
    return yes || !q.noEnds;
}

} // namespace

bool TFMain::askBeforeNewLog(const QString &udlPath, bool *made, bool *reload) {
    QString dbPath;
    try {
        dbPath = platform::Database::dataLinkTarget(udlPath);
    } catch (const platform::DataError &) {
        return true; // opening the log says what is wrong with the data link
    }
    // A restore a kill interrupted left its copy beside the database: the
    // next restore builds its own, and "Ні" ends the program without one.
    logcore::removeRestoreLeftovers(dbPath);
    const QFileInfo db(dbPath);
    if (db.exists() && (!db.isFile() || db.size() > 0))
        return true;
    *made = true;
    return askAtStart(db.exists() ? setup::DatabaseState::ZeroBytes : setup::DatabaseState::Missing,
                      dbPath, reload);
}

void TFMain::askOverEmptyLog(bool *reload) {
    platform::Statement any(*db_, "SELECT EXISTS (SELECT 1 FROM CONTEST)");
    if (any.step() && any.int64(0) != 0)
        return;
    // An existing log: every answer goes on with it.
    askAtStart(setup::DatabaseState::NoQsos, db_->filePath(), reload);
}

bool TFMain::loadSnapshot(platform::Database &db, bool ediOutput, QString *error) {
    return logcore::reloadSnapshot(db, logging::snapshotPath(app::mainUnit().StartDir), ediOutput,
                                   error);
}

namespace {

// The first record's fields, in table order, straight from the database (an
// empty list for an empty table), so start-up does not read a whole table
// to look at one record.
QStringList firstRecord(platform::Database &db, const char *sql) {
    platform::Statement st(db, sql);
    QStringList r;
    if (st.step())
        for (int c = 0; c < sqlite3_column_count(st.handle()); ++c)
            r << st.text(c);
    return r;
}

bool allEmpty(const QStringList &fields) {
    return std::all_of(fields.begin(), fields.end(), [](const QString &f) { return f.isEmpty(); });
}

// An own-station value whose settings write failed: what was not changed,
// then why.
std::runtime_error notChanged(const QString &what, const std::exception &e) {
    return std::runtime_error(
        (what + QStringLiteral(" не змінено.\n") + QString::fromUtf8(e.what())).toStdString());
}

} // namespace

void TFMain::FormCreate() {
    releaseGrid();

    if (!openTables())
        return; // ended at the question: nothing is written

    // An empty log (or one whose first record is blank) starts at serial 001.
    if (allEmpty(firstRecord(*db_, "SELECT * FROM CONTEST ORDER BY rowid LIMIT 1")))
        Edit17->setText(QStringLiteral("001"));

    // The worked-locator table is seeded once, so its lookups always have a record.
    const QStringList firstWkd = firstRecord(*db_, "SELECT * FROM WKDLOC ORDER BY rowid LIMIT 1");
    if (allEmpty(firstWkd)) {
        if (firstWkd.isEmpty())
            ADOTable2->append();
        else {
            ADOTable2->first();
            ADOTable2->edit();
        }
        ADOTable2->setFieldText(QStringLiteral("CALL"), QStringLiteral("N9CALL"));
        const QString seed = QStringLiteral("AA00AA");
        for (int i = 0; i < 6; ++i)
            ADOTable2->setFieldText(QStringLiteral("L%1").arg(i + 1), seed.mid(i, 1));
        ADOTable2->post();
    }

    // Main settings, or the first-run defaults written to a new key.
    auto &reg = *app::mainUnit().SettingsRegistry;
    if (app::isFirstRun(reg)) {
        const app::MainSettings defaults;
        applySettings(defaults);
        app::writeFirstRunSettings(reg, settingsFromControls());
    } else {
        applySettings(app::readMainSettings(reg));
    }
    reg.openKey(Key::Main);
    makeStationModel();

    QDir(app::mainUnit().StartDir).mkpath(QStringLiteral("Data"));
    QDir(app::mainUnit().StartDir).mkpath(QStringLiteral("Log"));

    QStringList errors;
    // A new contest a kill interrupted after its commit is completed; then
    // the temporary files a kill left in Log/ and Data/ go (those a step
    // still owes stay for the next start).
    setup::completeFileSteps(*db_, app::mainUnit().StartDir, &errors);
    if (!setup::fileStepsOwed(*db_))
        setup::removeStaleTemporaries(app::mainUnit().StartDir);
    const setup::OwnStation own{Edit1->text(), callNameForFiles(), ownLocatorText()};
    const QList<int> logged = makeMissingFiles(own, &errors);

    startupView();
    // The grid's model is made once the view is filtered to the start band,
    // so a large log is read once, not first whole.
    DBGrid1->setModel(ADOTable1->model());
    // QRB, PTS and NOTES are the log's verdict on a QSO: shown, never edited.
    QList<int> computed;
    for (int f = 0; f < ADOTable1->fieldCount(); ++f)
        if (!logging::fieldEditable(f))
            computed << f;
    ADOTable1->logModel()->setReadOnlyColumns(computed);
    // A grid edit the log refuses (a locator that is none) leaves the
    // record as it was; the operator is told why.
    connect(ADOTable1->logModel(), &platform::LogModel::editFailed, this,
            [this](const QString &why) {
                platform::MessageBoxes::notify(this, platform::applicationCaption(), why);
            });
    linkLogGrid();

    // What a kill or a full disk left owed is written before the files are
    // looked at again. The window works with the log whatever fails here:
    // it is told once the window shows, and stays owed for the next save.
    QStringList notices;
    const QStringList unpaid = payOwedOutputs(&notices);
    startupWarnings_ << notices;
    if (!unpaid.isEmpty())
        startupWarnings_ << QStringLiteral("Не всі файли журналу вдалося оновити; їх буде "
                                           "записано перед наступним збереженням:")
                         << unpaid;
    showUnwritten(unpaid);
    // A rescoring the payment finished changed the figures.
    showBandFigures(true);

    completeEdiFiles(own, logged, &errors);

    if (!errors.isEmpty())
        throw std::runtime_error(errors.join(QLatin1Char('\n')).toStdString());
}

// The log grid is data-aware, as the operator takes it to be: the row picked
// in the grid is the record the table stands on (so "-" deletes that QSO),
// and the grid shows the record the table moves to (the QSO just saved).
// While the grid is held (a call typed) or its updates are held back it does
// not follow the table's cursor; the end of either brings it to the table's
// record.
void TFMain::linkLogGrid() {
    platform::DataSet *t = ADOTable1;
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [t](const QModelIndex &now) {
                if (now.isValid() && now.row() < t->viewRowCount() && now.row() != t->recNo() &&
                    t->state() == platform::DataSetState::Browse)
                    t->gotoRowId(t->viewRowId(now.row()));
            });
    const auto follow = [this, t] {
        if (t->controlsDisabled() || t->controlsHeld() || t->recNo() < 0 ||
            DBGrid1->model() != t->model())
            return;
        const QModelIndex at =
            t->model()->index(t->recNo(), std::max(DBGrid1->currentIndex().column(), 0));
        if (!at.isValid())
            return;
        // A row gone from under the current cell (a deletion, a QSO moved to
        // another band) leaves the view's current cell on the table's record
        // but unmarked.
        if (DBGrid1->currentIndex() != at || !DBGrid1->selectionModel()->isSelected(at))
            DBGrid1->setCurrentIndex(at);
        DBGrid1->scrollTo(at);
    };
    connect(t, &platform::DataSet::afterScroll, DBGrid1, follow);
    connect(t, &platform::DataSet::afterPost, DBGrid1, follow);
    connect(t->model(), &QAbstractItemModel::modelReset, DBGrid1, follow);
    // The window opens with the table's record marked: "-" before any click
    // acts on the row shown marked.
    follow();
}

void TFMain::finishStartup() {
    bands::FigureWarnings warnings;
    const auto records = bands::loadAllRecords(*db_);
    const auto totals = bands::logTotals(bands::rowsOf(records), &warnings);
    Panel1->setText(QString::number(totals.points));
    Panel2->setText(QString::number(totals.squares));
    ADOTable2->recordCount();
    startupWarnings_ << warnings.messages;
    startupWarnings_.removeDuplicates();
    // Each cause once, also when the band figures named it already.
    reportOnce(startupWarnings_);
}

QList<int> TFMain::oweMissingFiles(const setup::OwnStation &own, QStringList *errors) {
    // A file that went missing is owed whole from the log before the file
    // set could make it anew: made first, it would be taken for one in step
    // and hold only the QSOs logged after (a text log), or none while its
    // header claims them all (an EDI file).
    if (!db_)
        return {};
    try {
        if (writer_)
            writer_->oweMissingFiles(outputSettings(), own);
        return logcore::loggedBands(*db_);
    } catch (const std::exception &e) {
        // Where the log cannot say which bands hold QSOs, the file set makes
        // no file: a missing one is owed at the next payment.
        *errors << QStringLiteral("Файли журналу не записано: %1").arg(QString::fromUtf8(e.what()));
        return logcore::allBands();
    }
}

QList<int> TFMain::makeMissingFiles(const setup::OwnStation &own, QStringList *errors) {
    const QList<int> logged = oweMissingFiles(own, errors);
    QString error;
    if (!setup::makeSumLog(app::mainUnit().StartDir, own, setup::FileSetMode::CreateIfMissing,
                           &error, logged))
        *errors << error;
    if (!setup::makeBandFiles(app::mainUnit().StartDir, own, setup::FileSetMode::CreateIfMissing,
                              &error, logged))
        *errors << error;
    return logged;
}

void TFMain::completeEdiFiles(const setup::OwnStation &own, const QList<int> &logged,
                              QStringList *errors) {
    QString error;
    // Only the files of bands without QSOs: those of the others are the
    // log's, written whole (or, with EDI output off, left missing).
    if (ediFileMissing(own.callName) &&
        !setup::makeEdiFiles(app::mainUnit().StartDir, own, bandPointsTexts(), QDate::currentDate(),
                             setup::FileSetMode::CreateIfMissing, &error, logged))
        *errors << error;
    // The station data's header rewrite a kill left owed.
    if (setup::StationModel *m = stationModel();
        m && !m->payOwedEdiHeaders(QDate::currentDate(), &error))
        *errors << error;
}

bool TFMain::ediFileMissing(const QString &callName) const {
    for (int i = 0; i < int(quill::kBands.size()); ++i)
        if (!QFileInfo::exists(setup::bandPaths(app::mainUnit().StartDir, i, callName).edi))
            return true;
    return false;
}

void TFMain::applySettings(const app::MainSettings &s) {
    move(s.left, s.top);
    Edit19->setText(s.terminal);
    Edit18->setText(s.cwSpeed);
    UpDown1->setValue(app::clampGmtOffset(s.gmtOffset));
    UpDown1Changed();
    Edit1->setText(s.ownCall);
    std::array<QLineEdit *, 6> own{Edit2, Edit12, Edit13, Edit14, Edit15, Edit16};
    for (int i = 0; i < 6; ++i)
        own[i]->setText(s.ownLoc[i]);
    CheckBox5->setChecked(s.pcSpeaker);
    MEdi->setChecked(s.edi);
    MGrid->setChecked(s.lochk);
    showBestDx({s.clQrb, s.wlQrb, s.dsQrb});
}

app::MainSettings TFMain::settingsFromControls() const {
    app::MainSettings s;
    s.left = x();
    s.top = y();
    s.terminal = Edit19->text();
    s.cwSpeed = app::speedBoxNumber(Edit18->text());
    s.gmtOffset = UpDown1->value();
    // The own station as last committed: a box the operator is still typing
    // in, or one a refused commit restored, never reaches the settings.
    s.ownCall = station_ ? station_->ownCall() : Edit1->text();
    std::array<QLineEdit *, 6> own{Edit2, Edit12, Edit13, Edit14, Edit15, Edit16};
    for (int i = 0; i < 6; ++i)
        s.ownLoc[i] = station_ ? station_->ownLocator().mid(i, 1) : own[i]->text();
    s.pcSpeaker = CheckBox5->isChecked();
    s.edi = MEdi->isChecked();
    s.lochk = MGrid->isChecked();
    s.clQrb = bestDx_[0];
    s.wlQrb = bestDx_[1];
    s.dsQrb = bestDx_[2];
    return s;
}

QString TFMain::callNameForFiles() const {
    // The stored file-name form names the files; where it is missing or
    // unusable, the one made from the own call box does.
    QString name = app::storedCallName(*app::mainUnit().SettingsRegistry);
    if (name.isEmpty())
        setup::callNameFromCall(Edit1->text(), &name);
    return name;
}

QStringList TFMain::bandPointsTexts() {
    // Each band's EDI file starts with that band's own points, whatever the
    // log view shows.
    QStringList points;
    for (const auto &b : quill::kBands) {
        points << QString::number(
            logcore::bandFigures(*db_, int(&b - quill::kBands.data())).points);
    }
    return points;
}

void TFMain::startupView() {
    const auto &band = quill::kBands[quill::kStartBandIndex];
    const QString value = quill::qs(band.value);
    ADOTable1->setFilter(QStringLiteral("BAND"), value);
    ADOTable1->setFiltered(true);
    StatusBar1->setPanel(2, value);
    resetStationMarks();
}

bool TFMain::event(QEvent *e) {
    // The whole-log totals live in hidden panels that nothing reads while
    // the window opens: they are computed, with the worked-locator table's
    // first read, once the window has painted, so a large log does not
    // delay it.
    if (e->type() == QEvent::Paint && !finishQueued_) {
        finishQueued_ = true;
        QTimer::singleShot(0, this,
                           [this] { platform::guarded(this, [this] { finishStartup(); }); });
    }
    return QMainWindow::event(e);
}

void TFMain::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    // The show work (splash and the rest) runs once the window is on screen.
    QTimer::singleShot(0, this, [this] { platform::guarded(this, [this] { FormShow(); }); });
}

void TFMain::FormDestroy() {
    destroyed_ = true;
    if (ADOTable1)
        ADOTable1->close();
    if (ADOTable2)
        ADOTable2->close();
    auto &u = app::mainUnit();
    u.Station.reset(); // stops and joins every keyer thread, PTT released
    if (u.SettingsRegistry) {
        // A start that could not open the log read no settings: there is
        // nothing of the operator's to write back.
        if (logOpen())
            app::writeCloseSettings(*u.SettingsRegistry, settingsFromControls());
        // The main window goes last: one write stores what every window
        // left at its end, and one box names what it could not keep.
        const QString lost = app::storeAtClose(*u.SettingsRegistry);
        if (!lost.isEmpty())
            platform::MessageBoxes::error(nullptr, platform::applicationCaption(), lost);
    }
    delete station_; // it writes through the settings object freed next
    station_ = nullptr;
    u.SettingsRegistry.reset();
}

// ---- own station --------------------------------------------------------

void TFMain::makeStationModel() {
    auto &u = app::mainUnit();
    delete station_;
    station_ = new setup::StationModel(*u.SettingsRegistry, u.StartDir, Edit1->text(),
                                       callNameForFiles(), ownLocatorText(), this);
    // The station data window found no log files: the own position is asked for.
    connect(station_, &setup::StationModel::ownStationWanted, this, [this] {
        GroupBox2->show();
        GroupBox3->hide();
        Edit1->setFocus(Qt::OtherFocusReason);
    });
}

void TFMain::Edit1Exit() {
    auto &u = app::mainUnit();
    if (!station_) // a start-up that stopped before its settings were read
        makeStationModel();
    const QString call = Edit1->text().toUpper();
    const QString problem = setup::ownCallProblem(call, station_->ownCall());
    if (!problem.isEmpty()) {
        // Refused before anything is stored: the committed call comes back.
        platform::MessageBoxes::warning(this, QStringLiteral("Позивний"), problem);
        Edit1->setText(station_->ownCall());
        Edit1->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (Edit1->text() != call)
        Edit1->setText(call);
    // The call in use left as it is: nothing to store, nothing to tell (on
    // a full disk neither a failure nor "not changed").
    if (call == station_->ownCall()) {
        u.OwnCallText = call;
        u.OwnCallName = station_->callName();
        Edit2->setFocus(Qt::OtherFocusReason);
        return;
    }
    QString name;
    setup::callNameFromCall(call, &name);
    // Every file that shows the call or is named by it owes the new one,
    // before it is committed (a kill in between leaves them owed); they are
    // written once the own-locator commit has made the new call's file set,
    // or at the next save.
    if (writer())
        writer()->oweOwnStation(name);
    try {
        station_->commitOwnCall(call, name);
    } catch (const std::exception &e) {
        // Not stored: the box shows the call in use again, and the operator
        // goes on as after any exit (the call typed once more is committed
        // by the next one).
        Edit1->setText(station_->ownCall());
        Edit2->setFocus(Qt::OtherFocusReason);
        throw notChanged(QStringLiteral("Власний позивний"), e);
    }
    u.OwnCallText = call;
    u.OwnCallName = name;
    Edit2->setFocus(Qt::OtherFocusReason);
}

void TFMain::OwnLocatorBoxEnter(QLineEdit *box) {
    box->clear();
}

void TFMain::Edit16Exit() {
    auto &u = app::mainUnit();
    if (!station_)
        makeStationModel();
    const QString locator = ownLocatorText().toUpper();
    std::array<QLineEdit *, 6> own{Edit2, Edit12, Edit13, Edit14, Edit15, Edit16};
    const QString problem = setup::ownLocatorProblem(locator, station_->ownLocator());
    // The boxes show the committed locator again, ready to be typed once
    // more from the first box.
    const auto showCommitted = [&] {
        for (int i = 0; i < 6; ++i)
            own[i]->setText(station_->ownLocator().mid(i, 1));
        Edit2->setFocus(Qt::OtherFocusReason);
    };
    if (!problem.isEmpty()) {
        // Refused before anything is stored.
        platform::MessageBoxes::warning(this, QStringLiteral("Локатор"), problem);
        showCommitted();
        return;
    }
    // The locator of the whole log: a new one owes the log's rescoring before
    // it is committed, so a kill in between leaves it to the next start.
    const bool moved = locator != station_->ownLocator();
    bool owed = false;
    try {
        if (moved && writer()) {
            writer()->oweRescore();
            owed = true;
        }
        station_->commitOwnLocator(locator);
    } catch (const std::exception &e) {
        // Not stored: the log stays scored from the locator in use.
        if (owed)
            writer()->unoweRescore();
        showCommitted();
        throw notChanged(QStringLiteral("Власний локатор"), e);
    }
    u.OwnLocator = locator;
    session().setOwnLocator(locator);

    QStringList notices;
    QString error;
    const setup::OwnStation station{station_->ownCall(), station_->callName(), locator};
    // The file set makes the missing files of the bands without QSOs; those
    // of the others are owed whole from the log, paid below.
    QStringList failures;
    const QList<int> logged = oweMissingFiles(station, &failures);
    bool made = setup::commitStationFiles(u.StartDir, station, bandPointsTexts(),
                                          QDate::currentDate(), logged, &notices, &error);
    if (!failures.isEmpty()) {
        if (!made)
            failures << error;
        error = failures.join(QLatin1Char('\n'));
        made = false;
    }

    if (GroupBox2->isVisible() || !GroupBox2->isHidden()) {
        GroupBox2->hide();
        GroupBox3->show();
        Edit3->setFocus(Qt::OtherFocusReason);
        if (MPos->isChecked())
            MPos->setChecked(false);
    }
    if (!notices.isEmpty())
        platform::MessageBoxes::warning(this, QStringLiteral("Файли логів"),
                                        notices.join(QLatin1Char('\n')));
    if (moved) {
        rescoreFromOwnLocator();
        recomputeStationGeometry();
    } else {
        payOwedNow(); // a new own call's files
    }
    if (!made)
        throw std::runtime_error(error.toStdString());
}

// ---- CW speed -----------------------------------------------------------

void TFMain::Edit18Change() {
    // A text that is not a number becomes "150", which runs this handler again.
    applySpeedBox(false);
    speedChanged();
}

// ---- clock, points timer, time corrector --------------------------------

void TFMain::Timer2Timer() {
    const QDateTime t = app::correctedTime(clock().utcNow(), UpDown1->value());
    StatusBar1->setPanel(0, app::clockDateText(t));
    Panel13->setText(app::clockTimeText(t));
}

void TFMain::Timer3Timer() {
    Timer3->setInterval(0);
    releaseGrid();
}

void TFMain::MTosClick() {
    const bool on = MTos->isChecked();
    Panel15->setVisible(on);
    Edit20->setVisible(on);
    UpDown1->setVisible(on);
}
