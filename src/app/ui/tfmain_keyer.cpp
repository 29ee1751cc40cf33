// The main window's side of the keyer: the macro keys F1..F12, TU and B4,
// the CW line, the speed box's Enter, PTT, the speaker box, automatic CQ and
// the keyer's reports. The macros are expanded by keyer::expandMacro and
// handed to the keyer facade, which keys one transmitter at a time: a macro
// pressed while the CW line or keyboard CW sends waits behind it.

#include "app/ui/tfmain.h"

#include "app/mainsettings.h"
#include "app/mainunit.h"
#include "keyer/keyer.h"
#include "keyer/macros.h"
#include "keyer/station.h"
#include "keyer/ui/speaker.h"
#include "keyer/ui/tfmacros.h"
#include "logcore/session.h"
#include "platform/ui/errors.h"
#include "platform/ui/formevents.h"
#include "platform/ui/formtimer.h"
#include "platform/ui/messages.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>

#include <utility>

namespace {

const QString kAutoCqCaption = QStringLiteral("TxCQ");

keyer::Keyer *stationKeyer() {
    auto *s = app::mainUnit().Station.get();
    return s ? &s->keyer() : nullptr;
}

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Re-enables a control when it goes out of scope, also when a handler throws.
struct Disabled {
    explicit Disabled(QWidget *w) : w_(w) { w_->setEnabled(false); }
    ~Disabled() { w_->setEnabled(true); }
    Disabled(const Disabled &) = delete;
    Disabled &operator=(const Disabled &) = delete;
    QWidget *w_;
};

} // namespace

void TFMain::wireKeyer() {
    using platform::guarded;
    events_->onKeyDown(Edit18,
                       [this](int key, Qt::KeyboardModifiers mods) { Edit18KeyDown(key, mods); });
    events_->onExit(Edit18, [this] { applySpeedBox(true); });
    events_->onKeyDown(Edit19,
                       [this](int key, Qt::KeyboardModifiers mods) { Edit19KeyDown(key, mods); });
    events_->onKeyPress(Edit19, [this](QChar ch) { Edit19KeyPress(ch); });
    events_->onKeyDown(Edel,
                       [this](int key, Qt::KeyboardModifiers mods) { EdelKeyDown(key, mods); });
    events_->onChange(Edel, [this] { EdelChange(); });
    for (int i = 0; i < int(BtnF.size()); ++i)
        events_->onClick(BtnF[std::size_t(i)], [this, i] { BtnFClick(i + 1); });
    events_->onClick(BtnTU, [this] { BtnTUClick(); });
    events_->onClick(BtnB4, [this] { BtnB4Click(); });
    // SpAC toggles itself on a click; its state after the click decides.
    connect(SpAC, &QToolButton::clicked, this, [this] { guarded(this, [this] { SpACClick(); }); });
    connect(Timer4, &platform::FormTimer::timeout, this,
            [this] { guarded(this, [this] { Timer4Timer(); }); });

    keyerui::wireSpeakerBox(CheckBox5, app::mainUnit().Station.get());
    if (auto *k = stationKeyer()) {
        // The CW line box is the line keyer's live buffer.
        events_->onChange(Edit19, [this] {
            if (auto *kk = stationKeyer())
                kk->setLineText(Edit19->text());
        });
        k->setLineText(Edit19->text());
        connect(k, &keyer::Keyer::lineCharacterSent, this, [this] {
            // The character just sent leaves the front of the box.
            const QString t = Edit19->text();
            if (!t.isEmpty()) {
                Edit19->setText(t.mid(1));
                Edit19->setCursorPosition(int(Edit19->text().size()));
            }
        });
        // A keyer that fails (an unplugged adapter) has already tried to
        // release the key and PTT; where that failed too, the notice says
        // the transmitter may still be keyed. So does a release that fails
        // at a change of the ports. The operator is told without a modal
        // box, so the entry row keeps the focus. Automatic CQ stops: it
        // would only fail again.
        const auto failed = [this](const QString &message, bool mayBeKeyed) {
            if (SpAC->isChecked()) {
                Timer4->setEnabled(false);
                Timer4->setInterval(0);
                SpAC->setChecked(false);
            }
            keyerNotice(QStringLiteral("CW"), message, mayBeKeyed);
        };
        connect(k, &keyer::Keyer::keyerError, this, failed);
        connect(k, &keyer::Keyer::releaseFailed, this,
                [failed](const QString &message) { failed(message, true); });
        // The release owed has held: said on the status line, once.
        connect(k, &keyer::Keyer::releaseHeld, this, [this] {
            if (!std::exchange(releaseWarned_, false))
                return;
            showStatusLine(QString::fromUtf8(keyer::kReleaseHeld));
        });
    }
}

void TFMain::keyerNotice(const QString &caption, const QString &message, bool mayBeKeyed) {
    // One warning for one failure: while its release is still owed, a
    // further failure of the same lines (another F1 on a dead port) adds no
    // box; the status line says when the release held.
    if (mayBeKeyed && releaseWarned_)
        return;
    releaseWarned_ = releaseWarned_ || mayBeKeyed;
    platform::MessageBoxes::notify(this, caption,
                                   mayBeKeyed ? message + QLatin1Char('\n') +
                                                    QString::fromUtf8(keyer::kReleaseWarning)
                                              : message);
}

// ---- macro keys ------------------------------------------------------------

keyer::MacroValues TFMain::macroValues() {
    // The placeholders stand for the session's values: the committed own
    // station and the entry row as typed.
    syncSession();
    const logcore::Session &s = session();
    keyer::MacroValues v;
    v.myCall = s.myCall();
    v.call = s.call();
    v.myGrid = s.myGrid();
    v.grid = s.grid();
    v.serial = s.serialSent();
    return v;
}

void TFMain::BtnFClick(int n) {
    // No hold-up after a press: a key pressed twice appends its text twice,
    // and the window never stalls between the key and PTT.
    if (n >= 1 && n <= keyer::kFunctionKeys)
        SendMacro(n - 1);
}

void TFMain::BtnTUClick() {
    SendMacro(keyer::kMacroTU);
}

void TFMain::BtnB4Click() {
    SendMacro(keyer::kMacroB4);
}

void TFMain::SendMacro(int key) {
    const bool functionKey = key < keyer::kFunctionKeys;
    // F2 and F5 answer a station: the serial box is entered first, so its
    // dupe check has run before the text is taken.
    if (key == 1 || key == 4)
        Edit5->setFocus(Qt::OtherFocusReason);
    if (!FMacros)
        return;
    const QString configured = FMacros->textBox(key)->text();
    const QString text =
        keyer::expandMacro(configured, macroValues(), FMacros->cutDigits(), functionKey);
    if (auto *k = stationKeyer(); k && pttForStart(*k))
        k->sendMacro(text);
    // After the hand-off, so the text carries the QSO being saved.
    if (functionKey && keyer::macroSaves(configured)) {
        const Disabled saving(BtnSave);
        BtnSaveClick();
    }
}

bool TFMain::pttForStart(keyer::Keyer &k) {
    // As the transmission is started, PTT goes on here and now: the
    // transmitter is keyed at the press, not when the keyer thread first
    // runs, and the keyer waits only what is left of the lead time. With a
    // keyer running, PTT is on already.
    if (!k.allIdle())
        return true;
    QString error;
    if (k.ptt(true, &error))
        return true;
    QString ignored;
    const bool released = k.ptt(false, &ignored);
    keyerNotice(QStringLiteral("PTT"), error, !released);
    return false;
}

// ---- CW line -----------------------------------------------------------

void TFMain::Edit19KeyPress(QChar ch) {
    if (ch != QChar(u'\r') && ch != QChar(u'\n'))
        return;
    // A running line keyer already follows the box.
    if (auto *k = stationKeyer(); k && k->lineIdle() && pttForStart(*k)) {
        k->setLineText(Edit19->text());
        k->startLineKeyer();
    }
}

void TFMain::Edit19KeyDown(int key, Qt::KeyboardModifiers mods) {
    // Alt+W empties the line; a running line keyer ends after its character.
    if (key == Qt::Key_W && (mods & Qt::AltModifier))
        Edit19->clear();
}

// ---- speed box -----------------------------------------------------------

void TFMain::Edit18KeyDown(int key, Qt::KeyboardModifiers) {
    // Enter applies the speed and leaves automatic CQ running.
    if (isEnter(key))
        applySpeedBox(false);
}

void TFMain::applySpeedBox(bool leaving) {
    // "." and "," both mark the decimals, whatever the desktop's language.
    const auto applied = app::mainUnit().CwTiming.recomputeFromSpeedText(
        app::speedBoxNumber(Edit18->text()), QLocale::c());
    if (!applied.replacementText.isEmpty())
        Edit18->setText(applied.replacementText);
    else if (leaving && applied.clamped)
        Edit18->setText(applied.boundText); // the speed the keyer uses
}

void TFMain::speedChanged() {
    // Every change of the speed stops automatic CQ and the CQ being keyed.
    if (SpAC->isChecked())
        stopAutoCq();
}

// ---- PTT -----------------------------------------------------------------

bool TFMain::PTT(bool on) {
    auto *k = stationKeyer();
    if (!k)
        return false;
    QString error;
    const bool switched = k->ptt(on, &error);
    if (!error.isEmpty())
        keyerNotice(QStringLiteral("PTT"), error, !on && !switched);
    return switched;
}

// ---- automatic CQ --------------------------------------------------------

void TFMain::StopKeyers() {
    // What Esc does, called directly.
    Panel12->setText(QStringLiteral("Макрос"));
    if (auto *k = stationKeyer())
        k->stopAll();
}

bool TFMain::StartAutoCq(bool focusPause) {
    const auto interval = keyer::autoCqIntervalMs(Edel->text());
    Edel->show();
    if (!interval) {
        // Never a repeat at a guessed interval: automatic CQ stays off.
        Timer4->setEnabled(false);
        Timer4->setInterval(0);
        SpAC->setChecked(false);
        Edel->setFocus(Qt::OtherFocusReason);
        platform::MessageBoxes::notify(
            this, kAutoCqCaption,
            // The typed text on a line of its own, where it is never taken for markup.
            QStringLiteral("Пауза між викликами не є числом секунд від 0 (наприклад 10.0 або "
                           "2,5):\n%1")
                .arg(Edel->text()));
        return false;
    }
    SpAC->setChecked(true);
    if (focusPause)
        Edel->setFocus(Qt::OtherFocusReason);
    BtnF[0]->click();
    Timer4->setInterval(autoCqRepeatMs > 0 ? autoCqRepeatMs : *interval);
    Timer4->setEnabled(true);
    return true;
}

void TFMain::stopAutoCq() {
    // A typed call, a new speed, a new pause: the station has answered or
    // the settings changed, so the CQ under way stops too.
    StopKeyers();
    Timer4->setEnabled(false);
    Timer4->setInterval(0);
    if (SpAC->isChecked())
        SpAC->setChecked(false);
}

void TFMain::SpACClick() {
    if (SpAC->isChecked()) {
        StartAutoCq(false);
        return;
    }
    // Released by the operator: off, and the CQ under way stops.
    StopKeyers();
    Timer4->setEnabled(false);
    Timer4->setInterval(0);
    Edel->hide();
}

void TFMain::Timer4Timer() {
    BtnF[0]->click();
}

void TFMain::EdelChange() {
    stopAutoCq();
}

void TFMain::EdelKeyDown(int key, Qt::KeyboardModifiers) {
    // Enter starts again with the pause just typed and returns to the call.
    if (!isEnter(key) || SpAC->isChecked())
        return;
    if (StartAutoCq(false))
        Edit3->setFocus(Qt::OtherFocusReason);
}
