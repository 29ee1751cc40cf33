// The save path and what follows every change of the log. The window hands
// the log core its entry row (kept in the session as typed) and shows what
// the core returns: a save goes down the layers once, entry row -> writer ->
// database -> files, and the figures, flags and files come from the log.
//
// The commit is the point of no return: once the QSO is in the database its
// outputs are owed there, whatever failed after the commit is reported once
// without a modal box, and it is written again before the next save.

#include "app/ui/tfmain.h"

#include "app/mainsettings.h"
#include "app/mainunit.h"
#include "app/unwritten.h"
#include "app/utcclock.h"
#include "common/bands.h"
#include "common/qsofields.h"
#include "common/qtext.h"
#include "logcore/bandlog.h"
#include "logcore/session.h"
#include "logcore/writer.h"
#include "platform/clock.h"
#include "platform/dataset.h"
#include "platform/logmodel.h"
#include "platform/settings.h"
#include "platform/ui/errors.h"
#include "platform/ui/formevents.h"
#include "platform/ui/formtimer.h"
#include "platform/ui/messages.h"
#include "platform/ui/storedswitch.h"
#include "setup/logfileset.h"
#include "setup/stationmodel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <array>

namespace {

using Key = platform::SettingsRegistry::Key;
using platform::MessageBoxes;

std::array<QLineEdit *, 6> locatorBoxes(const TFMain &w) {
    return {w.Edit6, w.Edit7, w.Edit8, w.Edit9, w.Edit10, w.Edit11};
}

// The entry row's boxes in the order of the row.
std::array<QLineEdit *, 9> entryBoxes(const TFMain &w) {
    return {w.Edit3, w.Edit5, w.Edit6, w.Edit7, w.Edit8, w.Edit9, w.Edit10, w.Edit11, w.Edit17};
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

// The own station as committed (call, its file-name form and locator):
// never the own-locator boxes' text, which may be in the middle of an edit.
setup::OwnStation ownStation(const TFMain &w) {
    auto &u = app::mainUnit();
    const setup::StationModel *m = w.stationModel();
    setup::OwnStation s{w.Edit1->text(), QString(), m ? m->ownLocator() : u.OwnLocator};
    if (u.SettingsRegistry) {
        auto &reg = *u.SettingsRegistry;
        reg.openKey(Key::Main);
        s.callText = reg.readString(Key::Main, QStringLiteral("Own_Call"), s.callText);
        s.callName = app::storedCallName(reg);
    }
    if (s.callName.isEmpty())
        setup::callNameFromCall(s.callText, &s.callName);
    u.OwnCallText = s.callText;
    u.OwnCallName = s.callName;
    u.OwnLocator = s.locator;
    return s;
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

} // namespace

void TFMain::wireSave() {
    session_ = std::make_unique<logcore::Session>();
    events()->onClick(BtnSave, [this] { BtnSaveClick(); });

    // The entry row goes into the session as it is typed. Each box's text is
    // read when it changes, not taken from the signal: a box that upper-cases
    // what is typed sets its new text inside the edit's signals, so the
    // typed text's own change is told last.
    connect(Edit3, &QLineEdit::textChanged, this, [this] { session_->setCall(Edit3->text()); });
    connect(Edit5, &QLineEdit::textChanged, this,
            [this] { session_->setSerialReceived(markingDupe_ ? QString() : Edit5->text()); });
    const auto boxes = locatorBoxes(*this);
    for (int i = 0; i < 6; ++i)
        connect(
            boxes[std::size_t(i)], &QLineEdit::textChanged, this,
            [this, i, box = boxes[std::size_t(i)]] { session_->setLocatorBox(i, box->text()); });
    connect(Edit17, &QLineEdit::textChanged, this,
            [this] { session_->setNextSerial(Edit17->text()); });
    for (int i = 0; i < int(modeSelectors.size()); ++i)
        connect(modeSelectors[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                session_->setMode(i);
        });
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int h) { session_->setHourOffset(h); });
    connect(MEdi, &QAction::toggled, this, [this](bool on) {
        if (writer_)
            writer_->setEdiOutput(on);
    });
    // Switched on, the EDI files are written whole from the log: a file left
    // while it was off shows neither the QSOs logged then nor a new own
    // locator. Owed first, then the switch kept in the settings, so a kill at
    // any point leaves the next start either with EDI output off or with
    // the files still owed. The item shows what the settings hold: a switch
    // the settings refuse goes back, and the writer's output with it.
    connect(MEdi, &QAction::triggered, this, [this](bool on) {
        platform::guarded(this, [this, on] {
            connectSaveHooks();
            const platform::SwitchSetting setting{app::mainUnit().SettingsRegistry.get(), Key::Main,
                                                  QStringLiteral("EDI"),
                                                  QString::number(on ? 1 : 0)};
            const auto oweFiles = [this, on] {
                if (on && writer_)
                    writer_->oweEdiFiles();
            };
            if (platform::storeSwitch(
                    this, QStringLiteral("Вивід EDI"), setting,
                    [this, on] { MEdi->setChecked(!on); }, oweFiles) &&
                on)
                payOwedNow();
        });
    });

    // A failed save puts the operator back into the box the save left. Only
    // the box's place in the row is kept: focus also moves while the window
    // is being destroyed, when no box may be touched.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *) {
        const auto boxes = entryBoxes(*this);
        const auto at = std::find(boxes.begin(), boxes.end(), old);
        if (old && at != boxes.end())
            entryFocus_ = int(at - boxes.begin());
    });
}

void TFMain::connectSaveHooks() {
    if (!ADOTable1 || saveHooked_ == ADOTable1)
        return;
    saveHooked_ = ADOTable1;
    writer_ = std::make_unique<logcore::QsoWriter>(*db_, ADOTable1, ADOTable2);
    // A grid edit or a deleted record owes its outputs in its own commit;
    // followLog() then pays them. The "EDI" item's check goes down as a
    // value, now and whenever it toggles.
    writer_->setEdiOutput(MEdi->isChecked());
    writer_->oweTableChanges(*session_);
    // Once the handler that changed the log has finished (a save has
    // cleared its row by then), the typed row is judged against the log anew.
    connect(writer_.get(), &logcore::QsoWriter::logFollowed, this, [this] {
        if (!destroyed_)
            platform::guarded(this, [this] { refreshJudgements(); });
    });
    connect(ADOTable1, &platform::DataSet::afterPost, this,
            [this] { platform::guarded(this, [this] { ADOTable1AfterPost(); }); });
}

logcore::OutputSettings TFMain::outputSettings() const {
    return {app::mainUnit().StartDir, MEdi->isChecked()};
}

void TFMain::syncSession() {
    session_->setClock(&clock());
    session_->setHourOffset(UpDown1->value());
    session_->setOwnStation(ownStation(*this));
}

void TFMain::showFigures(const logging::BandScore &f, bool withSerial) {
    const logcore::FigureTexts t = logcore::figureTexts(f);
    StatusBar1->setPanel(5, t.qsos);
    PanelDUP->setText(t.dupes);
    Panel9->setText(t.points);
    Panel10->setText(t.squares);
    StatusBar1->setPanel(4, t.best);
    showBestDx({t.bestCall, t.bestLocator, t.bestKm});
    if (withSerial)
        Edit17->setText(t.nextSerial);
    reportOnce(f.warnings);
}

void TFMain::showBestDx(const std::array<QString, 3> &best) {
    bestDx_ = best;
    Panel17->setText(best[0]);
    Panel18->setText(best[1]);
    Panel19->setText(best[2]);
}

void TFMain::showBandFigures(bool withSerial) {
    connectSaveHooks();
    if (!writer_)
        return;
    showFigures(writer_->figures(session_->band()), withSerial);
}

void TFMain::reportOnce(const QStringList &lines, const QString &heading) {
    QStringList fresh;
    for (const QString &l : lines)
        if (!reported_.contains(l)) {
            reported_.insert(l);
            fresh << l;
        }
    if (fresh.isEmpty())
        return;
    MessageBoxes::notify(this, platform::applicationCaption(),
                         (heading.isEmpty() ? QString() : heading + QLatin1Char('\n')) +
                             fresh.join(QLatin1Char('\n')));
}

void TFMain::reportFailures(const QString &heading, const QStringList &failures) {
    showUnwritten(failures);
    if (failures.isEmpty())
        return;
    // A failure is told every time it happens: the output stays owed.
    QStringList unique = failures;
    unique.removeDuplicates();
    MessageBoxes::notify(this, platform::applicationCaption(),
                         heading + QLatin1Char('\n') + unique.join(QLatin1Char('\n')));
}

void TFMain::showUnwritten(const QStringList &failures) {
    QStringList unique = failures;
    unique.removeDuplicates();
    showStatusLine(Notice::Standing, app::unwrittenNoticeForms(unique, app::mainUnit().StartDir),
                   unique.join(QLatin1Char('\n')));
}

void TFMain::showStatusLine(Notice kind, const QStringList &forms, const QString &tip) {
    StatusNotice &notice = kind == Notice::Standing ? standingNotice_ : passingNotice_;
    if (!forms.isEmpty()) {
        const QString time =
            app::clockTimeText(app::correctedTime(clock().utcNow(), UpDown1->value()));
        notice.forms.clear();
        for (const QString &f : forms)
            notice.forms << time + QLatin1Char(' ') + f;
        notice.tip = tip.isNull() ? notice.forms.first() : tip;
        if (kind == Notice::Passing)
            passingNoticeTimer_->start(passingNoticeMs);
    } else if (!notice.forms.isEmpty()) {
        notice = {};
    } else {
        return; // nothing told, nothing withdrawn: every save comes here
    }
    fitStatusLine();
}

void TFMain::fitStatusLine() {
    // What the line can show, from the most to the least it tells.
    QStringList shown;
    const QString passing = passingNotice_.forms.value(0);
    for (const QString &f : standingNotice_.forms)
        shown << (passing.isEmpty() ? f : passing + QStringLiteral("   ") + f);
    if (!passing.isEmpty())
        shown << passing;
    if (shown.isEmpty())
        shown << QString();
    QLabel *line = StatusBar1->panelLabel(6);
    const QRect room = line->contentsRect().adjusted(std::max(line->indent(), 0), 0, 0, 0);
    const auto whole = [&](const QString &text) {
        const QRect need = line->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                            Qt::TextWordWrap, text);
        return need.width() <= room.width() && need.height() <= room.height();
    };
    const auto fitting = std::find_if(shown.cbegin(), shown.cend(), whole);
    line->setText(fitting == shown.cend() ? shown.last() : *fitting);
    QStringList tips;
    for (const StatusNotice *n : {&passingNotice_, &standingNotice_})
        if (!n->tip.isEmpty())
            tips << n->tip;
    line->setToolTip(tips.join(QLatin1Char('\n')));
}

QStringList TFMain::payOwedOutputs(QStringList *notices) {
    connectSaveHooks();
    if (!writer_)
        return {};
    syncSession();
    try {
        return writer_->payOwed(*session_, outputSettings(), notices);
    } catch (const std::exception &e) {
        // Nothing was paid, and nothing is lost: the outputs stay owed.
        return {QStringLiteral("Файли журналу не записано: %1").arg(QString::fromUtf8(e.what()))};
    }
}

void TFMain::payOwedNow() {
    QStringList notices;
    const QStringList failures = payOwedOutputs(&notices);
    reportOnce(notices);
    // Run by keys too (the readers of sum.log): a failure that persists
    // takes no box per key, but the status line tells it each time.
    reportOnce(failures, QStringLiteral("Не вдалося оновити файли журналу:"));
    showUnwritten(failures);
}

void TFMain::payOwedAtClose() {
    connectSaveHooks();
    if (!writer_ || !station_)
        return;
    const setup::OwnStation own{station_->ownCall(), station_->callName(), station_->ownLocator()};
    QStringList failures;
    const QList<int> logged = makeMissingFiles(own, &failures);
    QStringList notices; // the window is closing: only failures are told
    failures << payOwedOutputs(&notices);
    completeEdiFiles(own, logged, &failures);
    if (failures.isEmpty())
        return;
    failures.removeDuplicates();
    MessageBoxes::error(this, platform::applicationCaption(),
                        QStringLiteral("Не всі файли журналу вдалося оновити; їх буде записано під "
                                       "час наступного запуску:\n") +
                            failures.join(QLatin1Char('\n')));
}

void TFMain::rescoreFromOwnLocator() {
    connectSaveHooks();
    if (!writer_)
        return;
    syncSession();
    // The progress window takes the focus while it shows; the operator goes
    // on where the commit left the focus.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    QProgressDialog progress(QStringLiteral("Перерахунок QSO від нового власного локатора..."),
                             QString(), 0, 2, this);
    progress.setWindowTitle(platform::applicationCaption());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const logcore::RescoreOutcome out =
        writer_->rescoreLog(*session_, outputSettings(), [&progress](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
        });
    progress.reset();
    if (focused && QApplication::focusWidget() != focused)
        focused->setFocus(Qt::OtherFocusReason);
    // Every QRB and point may have changed: the table was read anew, which
    // ends a typed call's hold, so the grid shows them at once.
    showBandFigures(false);
    refreshGridWindows();
    reportOnce(out.notices);
    if (out.rescored + out.unscored > 0) {
        QString text = QStringLiteral("Власний локатор змінено на %1: QRB, очки та позначки "
                                      "перераховано для %2 QSO.")
                           .arg(session_->own().locator)
                           .arg(out.rescored);
        if (out.unscored > 0)
            text += QStringLiteral("\n%1 QSO з невірним локатором залишено без змін.")
                        .arg(out.unscored);
        MessageBoxes::notify(this, platform::applicationCaption(), text);
    }
    reportFailures(QStringLiteral("QSO перераховано в базі, але не все вдалося оновити:"),
                   out.failures);
}

void TFMain::followLog(const QList<int> &bands, bool snapshot) {
    connectSaveHooks();
    if (!writer_)
        return;
    syncSession();
    writer_->invalidate();
    QStringList notices;
    const QStringList failures =
        writer_->regenerateBands(bands, *session_, outputSettings(), &notices, snapshot);
    showBandFigures(false);
    reportOnce(notices);
    reportFailures(QStringLiteral("Журнал змінено в базі, але не все вдалося оновити:"), failures);
    refreshGridWindows();
}

void TFMain::ADOTable1AfterPost() {
    // A grid edit (a save writes through the log core's own statements and
    // posts nothing here): its commit is done. The records it rescored are
    // shown as the table holds them, and the band on screen and what its
    // commit owes follow: the bands the record had and has were owed in that
    // commit (the cursor need not stand on the record: a QSO moved to
    // another band has left the band's view).
    if (destroyed_ || !writer_)
        return;
    for (const qint64 id : writer_->takeRescored())
        ADOTable1->rowWritten(id);
    followLog({session_->band()});
}

void TFMain::BtnSaveClick() {
    connectSaveHooks();
    if (saving_)
        return;
    if (!writer_)
        throw std::runtime_error("Базу журналу не відкрито.");

    // A change left pending in the log grid is its own post, not this save's.
    if (ADOTable1->state() != platform::DataSetState::Browse) {
        if (ADOTable1->modified())
            ADOTable1->post();
        else
            ADOTable1->cancel();
    }

    syncSession();
    const int from = entryFocus_;
    logcore::SaveOutcome out;
    saving_ = true;
    try {
        out = writer_->save(*session_, outputSettings());
    } catch (const std::exception &e) {
        // Nothing was stored ("database or disk is full"): the row stays as
        // typed and the operator goes on where the save was asked for.
        saving_ = false;
        MessageBoxes::error(this, platform::applicationCaption(),
                            QStringLiteral("QSO не збережено.\n") + QString::fromUtf8(e.what()));
        if (from >= 0)
            entryBoxes(*this)[std::size_t(from)]->setFocus(Qt::OtherFocusReason);
        return;
    }
    saving_ = false;

    using Kind = logcore::SaveOutcome::Kind;
    if (out.kind == Kind::Refused) {
        MessageBoxes::error(this, logging::entryRefusalCaption(), out.refusal.text);
        boxOf(*this, out.refusal.box)->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (out.kind == Kind::Stored)
        StatusBar1->setPanel(1, out.qso.time);
    showFigures(out.figures, false);
    Edit17->setText(out.nextSerial);
    resetEntryRow(*this);
    if (SpCQ->isChecked())
        BtnTU->click();
    Timer3->setInterval(100);
    if (out.kind == Kind::Stored)
        refreshGridWindows();
    reportOnce(out.notices);
    reportFailures(out.kind == Kind::Stored
                       ? QStringLiteral("QSO збережено в базі, але не все вдалося оновити:")
                       : QStringLiteral("Не вдалося оновити файли журналу:"),
                   out.failures);
}
