// The main window's keyboard commands (its key preview), its menu and small
// buttons, the band filter, the table-clearing hooks and the full recount.

#include "app/ui/tfmain.h"

#include "app/mainunit.h"
#include "app/shortcuts.h"
#include "app/ui/smallwindows.h"
#include "cluster/ui/tfclust.h"
#include "common/bands.h"
#include "common/qtext.h"
#include "keyer/keyer.h"
#include "keyer/station.h"
#include "keyer/ui/tflpt.h"
#include "keyer/ui/tfmacros.h"
#include "keyer/ui/tfports.h"
#include "logcore/newcontest.h"
#include "logcore/owed.h"
#include "logcore/writer.h"
#include "logging/snapshot.h"
#include "platform/convert.h"
#include "platform/database.h"
#include "platform/dataset.h"
#include "platform/ui/errors.h"
#include "platform/ui/formevents.h"
#include "platform/ui/formtimer.h"
#include "platform/ui/messages.h"
#include "setup/stationmodel.h"
#include "setup/ui/setupwindows.h"
#include "setup/ui/tfinfo.h"
#include "stats/ui/statwindows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cmath>

using app::KeyCommand;

namespace {

const QString kCwModeMacro = QStringLiteral("Макрос");
const QString kCwModeBuffer = QStringLiteral("Буфер");
const QString kCwModeManual = QStringLiteral("Вручну");
const QString kBandFilterCaption = QStringLiteral("Ді&апазон");
const QString kWholeLogCaption = QStringLiteral("Всі");
const QString kLogFileFilter =
    QStringLiteral("Файли логів (*.adi *.cbr *.edi *.log);;Текстові (*.doc *.txt);;Всі файли (*)");

// The physical key of each key stroke into the window. The form's key-down
// handler is given Qt's key only; this filter, installed after the form's
// router and so run just before it, notes the X11 key code of the same
// stroke where the platform reports one.
class KeyCodes : public QObject {
public:
    explicit KeyCodes(QWidget *form) : QObject(form), form_(form) {
        const QString p = QGuiApplication::platformName();
        useCodes_ = p == QLatin1String("xcb") || p.startsWith(QLatin1String("wayland"));
        qApp->installEventFilter(this);
    }
    quint32 codeOf(int key, Qt::KeyboardModifiers mods) const {
        return key == key_ && mods == mods_ ? code_ : 0;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == form_) {
            const auto *k = static_cast<QKeyEvent *>(event);
            key_ = k->key();
            mods_ = k->modifiers();
            code_ = useCodes_ ? k->nativeScanCode() : 0;
        }
        return false;
    }

private:
    QWidget *form_;
    bool useCodes_ = false;
    int key_ = 0;
    Qt::KeyboardModifiers mods_;
    quint32 code_ = 0;
};

// The station's keyer, when the station exists.
keyer::Keyer *keyerFacade() {
    auto *s = keyer::Station::instance();
    return s ? &s->keyer() : nullptr;
}

// A window nobody placed opens centred over the main window and whole on
// its screen: a window manager's own placement can put a tall window's lower
// edge, with its buttons, below the screen.
void placeOverMainWindow(QWidget *w) {
    if (w->testAttribute(Qt::WA_Moved) || !FMain || FMain == w)
        return;
    const QScreen *screen = FMain->screen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    const int titleBar = w->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // Its size as the first show will give it.
    if (!w->testAttribute(Qt::WA_Resized))
        w->adjustSize();
    const QSize size = w->size();
    const QPoint centre = FMain->frameGeometry().center();
    const int x = std::clamp(centre.x() - size.width() / 2, avail.left(),
                             std::max(avail.left(), avail.right() + 1 - size.width()));
    const int y = std::clamp(centre.y() - size.height() / 2, avail.top() + titleBar,
                             std::max(avail.top() + titleBar, avail.bottom() + 1 - size.height()));
    w->move(x, y - titleBar);
}

void showWindow(QWidget *w) {
    if (!w)
        return;
    if (!w->isVisible())
        placeOverMainWindow(w);
    w->show();
    w->raise();
}

void showModal(QDialog *d) {
    if (d)
        d->exec();
}

// The log view of one band: the checked selector's band value, last record current.
void showBand(TFMain &w) {
    const auto &band = quill::kBands[w.currentBandIndex()];
    w.ADOTable1->setFilter(QStringLiteral("BAND"), quill::qs(band.value));
    w.ADOTable1->setFiltered(true);
    w.ADOTable1->last();
}

// The whole log, in the order the QSOs were logged (the record order), so
// QSOs across months and years stay in order, which the date text
// ("dd.mm.yy") would not keep.
void showWholeLog(TFMain &w) {
    w.ADOTable1->setIndexFieldNames(QString());
    w.ADOTable1->setFiltered(false);
    w.ADOTable1->last();
}

void focus(QWidget *w) {
    w->setFocus(Qt::OtherFocusReason);
}

} // namespace

void TFMain::wireCommands() {
    using platform::guarded;
    keyCodes_ = new KeyCodes(this);
    events_->setFormKeyDown([this](int key, Qt::KeyboardModifiers m) { FormKeyDown(key, m); });
    events_->setFormKeyPress([this](QChar ch) { FormKeyPress(ch); });

    events_->onClick(centralWidget(), [this] { FormClick(); });
    events_->onClick(Edit3, [this] { Edit3Click(); });
    events_->onClick(Panel10, [this] { Panel10Click(); });
    events_->onClick(SpFlt, [this] { SpFltClick(); });
    events_->onClick(SpWL, [this] { SpWLClick(); });
    events_->onClick(SpCQ, [this] { SpCQClick(); });
    events_->onClick(BtnDelRec, [this] { BtnDelRecClick(); });
    connect(DBGrid1, &QTableView::clicked, this,
            [this] { guarded(this, [this] { DBGrid1CellClick(); }); });
    // What the operator types with a QSO picked in the grid is the next
    // call: no letter is lost and none reaches the log.
    events_->forwardTyping(DBGrid1, Edit3);
    // After a grid edit, committed or cancelled, the next keys are the next
    // call's: the focus goes back to the call box unless the operator has
    // just put it elsewhere.
    connect(DBGrid1, &platform::LogGrid::editEnded, this, [this] {
        if (QApplication::focusWidget() == DBGrid1)
            focus(Edit3);
    });

    const std::pair<QAction *, void (TFMain::*)()> menu[] = {
        {MOpLog, &TFMain::MOpLogClick},     {MOpBase, &TFMain::MOpBaseClick},
        {MReBase, &TFMain::MReBaseClick},   {MDelRecs, &TFMain::MDelRecsClick},
        {MDelQra, &TFMain::MDelQraClick},   {MImp, &TFMain::MImpClick},
        {MNew, &TFMain::MNewClick},         {MPos, &TFMain::MPosClick},
        {MMacros, &TFMain::MMacrosClick},   {MPort, &TFMain::MPortClick},
        {MLpt, &TFMain::MLptClick},         {MInfo, &TFMain::MInfoClick},
        {MLoc, &TFMain::MLocClick},         {MClust, &TFMain::MClustClick},
        {MTitle, &TFMain::MTitleClick},     {MTutor, &TFMain::MTutorClick},
        {MHistory, &TFMain::MHistoryClick}, {MAbout, &TFMain::MAboutClick},
    };
    for (const auto &[action, handler] : menu)
        connect(action, &QAction::triggered, this,
                [this, h = handler] { guarded(this, [this, h] { (this->*h)(); }); });

    openDocument = [](const QString &path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    chooseLogFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), app::startPath(QStringLiteral("Log")),
                                            kLogFileFilter);
    };
}

void TFMain::wireTableHooks() {
    using platform::guarded;
    if (ADOTable2 && hookedWkdloc_ != ADOTable2) {
        hookedWkdloc_ = ADOTable2;
        connect(ADOTable2, &platform::DataSet::afterDelete, this,
                [this] { guarded(this, [this] { ADOTable2AfterDelete(); }); });
    }
}

// ---- keyboard ------------------------------------------------------------

void TFMain::FormKeyDown(int key, Qt::KeyboardModifiers mods) {
    const quint32 code = keyCodes_ ? static_cast<KeyCodes *>(keyCodes_)->codeOf(key, mods) : 0;
    const int k = app::physicalLetterKey(key, code);
    if (k != key && (mods & Qt::ControlModifier)) {
        // A menu letter typed under another layout: the menu takes it, as
        // it takes the Latin one before the key ever gets here.
        const QKeyCombination typed(mods & ~Qt::KeypadModifier, Qt::Key(k));
        for (QAction *a : {MOpLog, MOpBase, MExit, MMacros, MPort})
            if (!a->shortcut().isEmpty() && a->shortcut()[0] == typed) {
                a->trigger();
                return;
            }
    }

    for (const app::KeyMatch &m : app::keyCommands(k, mods)) {
        switch (m.command) {
        case KeyCommand::StartAutoCq:
            if (!SpAC->isChecked())
                StartAutoCq(true);
            break;
        case KeyCommand::StopAutoCq:
            // The transmission under way goes on to its end.
            if (!SpAC->isChecked())
                break;
            Timer4->setEnabled(false);
            Timer4->setInterval(0);
            Edel->hide();
            SpAC->setChecked(false);
            break;
        case KeyCommand::SpeedUp:
            stepSpeed(app::kSpeedStep);
            break;
        case KeyCommand::SpeedDown:
            stepSpeed(-app::kSpeedStep);
            break;
        case KeyCommand::SendB4:
            BtnB4->click();
            break;
        case KeyCommand::FocusCall:
            focus(Edit3);
            break;
        case KeyCommand::ClearEntry:
            focus(BtnDel);
            BtnDel->click();
            break;
        case KeyCommand::FocusSerial:
            focus(Edit5);
            break;
        case KeyCommand::FocusLocatorFirst:
            focus(Edit6);
            break;
        case KeyCommand::FocusLocatorLast:
            focus(Edit11);
            break;
        case KeyCommand::CwLine:
            focus(Edit19);
            Panel12->setText(kCwModeBuffer);
            break;
        case KeyCommand::SendTu:
            BtnTU->click();
            break;
        case KeyCommand::ShowOwnPosition:
            showOwnPosition();
            break;
        case KeyCommand::ShowCorrespondent:
            // Leaving the own call moves the focus on by itself: Edit3 is
            // focused again once the groups have changed.
            focus(Edit3);
            GroupBox2->hide();
            GroupBox3->show();
            focus(Edit3);
            if (MPos->isChecked())
                MPos->setChecked(false);
            break;
        case KeyCommand::ShowTimeCorrector:
        case KeyCommand::HideTimeCorrector: {
            const bool on = m.command == KeyCommand::ShowTimeCorrector;
            Panel15->setVisible(on);
            Edit20->setVisible(on);
            UpDown1->setVisible(on);
            break;
        }
        case KeyCommand::RunModeOn:
        case KeyCommand::RunModeOff: {
            const bool on = m.command == KeyCommand::RunModeOn;
            SpCQ->setChecked(on);
            setFontColor(SpCQ, on ? clNavy : clBlack);
            focus(Edit3);
            break;
        }
        case KeyCommand::EstimateOn:
        case KeyCommand::EstimateOff: {
            const bool on = m.command == KeyCommand::EstimateOn;
            SpWL->setChecked(on);
            setFontColor(SpWL, on ? clNavy : clBlack);
            focus(Edit3);
            break;
        }
        case KeyCommand::QthEstimateOn:
        case KeyCommand::QthEstimateOff: {
            if (!SpWL->isChecked())
                break;
            const bool on = m.command == KeyCommand::QthEstimateOn;
            SpTH->setChecked(on);
            focus(Edit3);
            setFontColor(Label9, on ? clBlue : clBlack);
            break;
        }
        case KeyCommand::BandFilterOn:
            bandFilterOn();
            focus(Edit3);
            break;
        case KeyCommand::BandFilterOff:
            bandFilterOff();
            focus(Edit3);
            break;
        case KeyCommand::StopKeyers:
            Panel12->setText(kCwModeMacro);
            if (auto *k = keyerFacade())
                k->stopAll();
            break;
        case KeyCommand::MacroMode:
            Panel12->setText(kCwModeMacro);
            focus(Edit3);
            if (FPorts)
                FPorts->CheckBox3->setEnabled(true);
            if (auto *k = keyerFacade(); k && !k->keyboardIdle())
                k->stopKeyboard();
            break;
        case KeyCommand::FunctionKey:
            // Wherever the focus is, the log grid included: a logged QSO is
            // edited only on a double-click.
            BtnF[m.functionKey - 1]->click();
            break;
        case KeyCommand::KeyboardCw: {
            // One keyboard keyer at a time: a running one is left as it is.
            auto *k = keyerFacade();
            if (k && !k->keyboardIdle())
                break;
            if (FPorts) {
                // Keyboard CW runs at normal program priority (unticking runs
                // the box's own action).
                FPorts->CheckBox3->setChecked(false);
                FPorts->CheckBox3->setEnabled(false);
            }
            Edit19->clear();
            focus(Edit19);
            Panel12->setText(kCwModeManual);
            if (k)
                k->startKeyboard();
            break;
        }
        }
    }
}

void TFMain::FormKeyPress(QChar ch) {
    // While keyboard CW runs, every typed character is sent as well.
    if (auto *k = keyerFacade(); k && !k->keyboardIdle())
        k->typeAhead(ch);
}

void TFMain::stepSpeed(int step) {
    // A speed that is not a whole number stops here with the conversion
    // error; the box keeps its text.
    const int speed = platform::strToInt(Edit18->text());
    Edit18->setText(QString::number(app::steppedSpeed(speed, step)));
}

// ---- band filter -----------------------------------------------------------

void TFMain::bandFilterOn() {
    SpFlt->setChecked(true);
    setFontColor(SpFlt, clNavy);
    if (ADOTable1)
        showBand(*this);
}

void TFMain::bandFilterOff() {
    SpFlt->setChecked(false);
    setFontColor(SpFlt, clBlack);
    if (ADOTable1)
        showWholeLog(*this);
}

void TFMain::SpFltClick() {
    // The click has toggled the button already.
    if (SpFlt->isChecked()) {
        setMnemonicCaption(SpFlt, kBandFilterCaption);
        setFontColor(Edit17, clNavy);
        if (ADOTable1)
            showBand(*this);
    } else {
        setMnemonicCaption(SpFlt, kWholeLogCaption);
        setFontColor(Edit17, clRed);
        if (ADOTable1)
            showWholeLog(*this);
    }
}

void TFMain::SpWLClick() {
    focus(Edit3);
}
void TFMain::SpCQClick() {
    focus(Edit3);
}

// ---- clicks ------------------------------------------------------------------

void TFMain::FormClick() {
    releaseGrid();
}

void TFMain::releaseGrid() {
    // The typed call's hold is undone. (The deletion dialog, the one
    // disabler of the grid, enables it again itself.)
    if (!ADOTable1)
        return;
    ADOTable1->endHold();
}

void TFMain::DBGrid1CellClick() {
    FormClick();
}

void TFMain::Edit3Click() {
    // A click on the call clears the red dupe mark; the texts stay.
    if (callMarkedRed()) {
        markCall(clNavy);
        setFontColor(Edit5, clNavy);
    }
}

void TFMain::Panel10Click() {
    if (!ADOTable1)
        return;
    // The band's figures as every other path shows them.
    showBandFigures(false);
}

// ---- deletion ----------------------------------------------------------------

namespace {

void showDeleteDialog(TFMain &w, const QString &mode) {
    if (!FDelRec)
        return;
    TFMain *self = &w;
    // The snapshot takes the log as it stands before QSOs go, so that the
    // deletion can hold it for the reload (Ctrl+F5); where it cannot be
    // written, the question says that the reload will not bring them back.
    QString caution;
    if (mode != TFDelRec::kClearQra && w.writer() &&
        !w.writer()->snapshotBeforeDeletion(w.outputSettings()))
        caution = QStringLiteral("Знімок журналу не вдалося записати: Ctrl+F5 не поверне %1.")
                      .arg(mode == TFDelRec::kDeleteRecord ? QStringLiteral("цей QSO")
                                                           : QStringLiteral("ці QSO"));
    // After a deletion the operator goes on with the next call.
    FDelRec->setTargets({w.ADOTable1, w.ADOTable2, w.Edit3, w.Edit3,
                         [self](const QList<qint64> &ids) {
                             // The deletion owes no snapshot: the one written
                             // above keeps the deleted QSOs, so that the reload
                             // (Ctrl+F5) brings back a deletion by mistake.
                             logcore::QsoWriter *writer = self->writer();
                             if (!writer)
                                 throw std::runtime_error("Базу журналу не відкрито.");
                             return writer->deleteQsos(ids, self->outputSettings().ediOutput);
                         },
                         [self](const QList<int> &bands, bool withSerial) {
                             // Every file of the bands follows the table at once,
                             // but for the snapshot.
                             self->followLog(bands, false);
                             if (withSerial)
                                 self->showBandFigures(true);
                         },
                         caution});
    FDelRec->setWindowTitle(mode);
    FDelRec->exec();
}

} // namespace

void TFMain::BtnDelRecClick() {
    showDeleteDialog(*this, TFDelRec::kDeleteRecord);
}

void TFMain::MDelRecsClick() {
    showDeleteDialog(*this, TFDelRec::kClearQso);
}

void TFMain::MDelQraClick() {
    showDeleteDialog(*this, TFDelRec::kClearQra);
}

void TFMain::ADOTable2AfterDelete() {
    // The worked-locator table is cleared in one statement: nothing follows.
}

// ---- menu ----------------------------------------------------------------------

void TFMain::openFileReported(const QString &path) {
    const QString caption = platform::applicationCaption();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        platform::MessageBoxes::error(this, caption, QStringLiteral("Файл не знайдено:\n") + path);
        return;
    }
    if (!openDocument || !openDocument(path))
        platform::MessageBoxes::error(this, caption,
                                      QStringLiteral("Не вдалося відкрити файл:\n") + path);
}

void TFMain::MOpLogClick() {
    const QString path = chooseLogFile ? chooseLogFile() : QString();
    if (!path.isEmpty())
        openFileReported(path);
}

void TFMain::MOpBaseClick() {
    if (database())
        openFileReported(database()->filePath());
}

void TFMain::MReBaseClick() {
    reloadFromSnapshot();
}

void TFMain::reloadFromSnapshot() {
    if (!ADOTable1 || !database())
        return;
    const QString path = logging::snapshotPath(app::mainUnit().StartDir);
    QString error;
    QList<qint64> kept;
    if (!logging::snapshotRowIds(path, &kept, &error))
        throw std::runtime_error(error.toStdString());

    // Never a committed QSO gone without the operator's answer: the question
    // names both counts and the QSOs the copy lacks.
    QList<qint64> logged;
    {
        platform::Statement st(*database(), "SELECT rowid FROM CONTEST");
        while (st.step())
            logged << st.int64(0);
    }
    const QSet<qint64> inCopy(kept.begin(), kept.end());
    qsizetype lacking = 0;
    for (const qint64 id : logged)
        lacking += inCopy.contains(id) ? 0 : 1;
    QString text =
        QStringLiteral("Замінити журнал копією \"%1\"?\nУ копії QSO: %2. У базі QSO: %3.")
            .arg(QDir::toNativeSeparators(path))
            .arg(kept.size())
            .arg(logged.size());
    if (lacking > 0)
        text += QStringLiteral("\nУ копії немає %1 QSO, які є в базі: їх буде видалено з бази.")
                    .arg(lacking);
    // Enter answers "Ні": one keystroke never deletes committed QSOs.
    if (platform::MessageBoxes::question(this, platform::applicationCaption(), text,
                                         platform::MessageBoxes::Buttons::YesNoDefaultNo) !=
        platform::MessageBoxes::IdYes)
        return;

    // A record being entered in the grid is dropped: the snapshot replaces all.
    if (ADOTable1->state() != platform::DataSetState::Browse)
        ADOTable1->cancel();
    if (!loadSnapshot(*database(), outputSettings().ediOutput, &error))
        throw std::runtime_error(error.toStdString());
    ADOTable1->refresh();
    ADOTable1->last();
    followLog(logcore::allBands());
    showBandFigures(true);
}

void TFMain::MTutorClick() {
    openFileReported(app::startPath(QStringLiteral("help.txt")));
}
void TFMain::MHistoryClick() {
    openFileReported(app::startPath(QStringLiteral("history.txt")));
}

void TFMain::MImpClick() {
    if (FImp)
        FImp->setTargets({database(), ADOTable2, app::mainUnit().StartDir});
    showModal(FImp);
}

void TFMain::MNewClick() {
    if (FNew)
        FNew->setContext(
            {[this](const QString &startDir, const setup::OwnStation &station, QDate localToday) {
                 return logcore::startNewContest(*database(), startDir, station, localToday);
             },
             ADOTable1, Edit3,
             [this] {
                 if (SpFlt->isChecked())
                     SpFlt->click(); // released as by the operator
             },
             [this] {
                 // The fresh file set stays as written: the
                 // figures are read anew, no file regenerated.
                 if (writer())
                     writer()->invalidate();
                 // The emptying owes nothing (the snapshot keeps
                 // the old contest for the reload); the payment
                 // tells what is judged from the log that it
                 // changed.
                 payOwedOutputs(nullptr);
                 recountBand(currentBandIndex());
                 refreshGridWindows();
             }});
    showWindow(FNew);
    // The question takes the keyboard at once, so that the keys that answer
    // "Ні" (Esc among them) reach it and not the log behind it.
    if (FNew)
        FNew->activateWindow();
}

void TFMain::MPosClick() {
    // The item has toggled its check mark already.
    if (MPos->isChecked()) {
        showOwnPosition();
    } else {
        focus(Edit3);
        GroupBox2->hide();
        GroupBox3->show();
        focus(Edit3);
    }
}

void TFMain::showOwnPosition() {
    GroupBox2->show();
    GroupBox3->hide();
    focus(Edit1);
    // The call shown is selected: the operator's call typed replaces it (the
    // first run's "URCALL" would otherwise prefix it and name every file).
    Edit1->selectAll();
}

void TFMain::MMacrosClick() {
    // The keys show what the editor's boxes hold once it closes.
    showModal(FMacros);
    MacroButtonLabels();
}
void TFMain::MPortClick() {
    showModal(FPorts);
}
void TFMain::MLptClick() {
    showWindow(FLpt);
}
void TFMain::MInfoClick() {
    showWindow(FInfo);
}
void TFMain::MLocClick() {
    showWindow(FStat);
}
void TFMain::MClustClick() {
    if (FClust) {
        QPointer<TFMain> self(this);
        // The node logs in the committed own call, not a half-typed box.
        const auto ownCall = [self]() -> QString {
            if (!self)
                return {};
            const setup::StationModel *m = self->stationModel();
            return m ? m->ownCall() : self->Edit1->text();
        };
        FClust->setContext({[] { return app::mainUnit().StartDir; }, ownCall});
    }
    showWindow(FClust);
}
void TFMain::MTitleClick() {
    showWindow(FTitle);
}
void TFMain::MAboutClick() {
    showWindow(FApp);
}
