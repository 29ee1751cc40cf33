// The entry row of the main window: mode selection, the keyboard flow
// through the call, serial and locator boxes, the call change with the dupe
// check and the worked-locator memory, the locator prediction and country
// check, the geometry panels and their estimates, the new-square notice and
// the band summary window's cells. The rules themselves live in src/entry.

#include "app/ui/tfmain.h"

#include "app/mainunit.h"
#include "common/bands.h"
#include "common/qsofields.h"
#include "common/qtext.h"
#include "entry/callbox.h"
#include "entry/countries.h"
#include "entry/dupes.h"
#include "entry/estimate.h"
#include "entry/locator.h"
#include "entry/navigation.h"
#include "entry/prefixes.h"
#include "entry/workedbefore.h"
#include "logcore/session.h"
#include "logcore/writer.h"
#include "platform/dataset.h"
#include "platform/ui/autoselect.h"
#include "platform/ui/errors.h"
#include "platform/ui/formevents.h"
#include "platform/ui/formtimer.h"
#include "platform/ui/messages.h"
#include "setup/ui/tfinfo.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QValidator>

#include <algorithm>

namespace loc = quill::locator;
using platform::MessageBoxes;

struct TFMain::EntryState {
    bool ownPrompted = false;   // the own-position notice was shown this session
    bool ownTextsShown = false; // the own position's texts (Panel3, Panel4) are written

    quill::workedbefore::SumLog sumLog; // "Log/sum.log" in columns
};

namespace {

const QString kNewSquare = QStringLiteral("Новий локатор!");
const QString kOwnPositionCaption = QStringLiteral(" Позиція ");
const QString kOwnPositionText =
    QStringLiteral("Власний локатор не задано.\nВкажіть його: меню «Конфіг», пункт "
                   "«Позиція  (Alt+H)».\nДо того QRB і QTF не обчислюються.");

QString qsv(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Alt with a letter; Shift and Ctrl may be held too.
bool altKey(int key, Qt::KeyboardModifiers mods, Qt::Key letter) {
    return key == letter && (mods & Qt::AltModifier);
}

// The separator the QRB text is written with; the save path reads it back
// with the same one.
QChar decimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.at(0);
}

std::array<QLineEdit *, 6> stationBoxes(const TFMain &w) {
    return {w.Edit6, w.Edit7, w.Edit8, w.Edit9, w.Edit10, w.Edit11};
}

std::array<QLineEdit *, 6> ownBoxes(const TFMain &w) {
    return {w.Edit2, w.Edit12, w.Edit13, w.Edit14, w.Edit15, w.Edit16};
}

loc::Boxes texts(const std::array<QLineEdit *, 6> &boxes) {
    loc::Boxes b;
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = boxes[i]->text();
    return b;
}

// The call box keeps what quill::callbox keeps of every text that reaches
// it: typed, pasted, dropped or written by the program. An operator's edit
// that adds nothing the box keeps (a stray "-", a thirteenth character) is
// refused whole, so the box reports no change that is none.
class CallBoxFilter : public QValidator {
public:
    explicit CallBoxFilter(QLineEdit *box) : QValidator(box), box_(box) {}
    State validate(QString &input, int &pos) const override {
        const auto kept = quill::callbox::keep(input, pos);
        // An edit of the operator's can be undone; the program's writes
        // cannot and are always taken (filtered).
        if (kept.text != input && kept.text == shown_ && box_->isUndoAvailable())
            return Invalid;
        input = kept.text;
        pos = kept.cursor;
        shown_ = kept.text;
        return Acceptable;
    }

private:
    QLineEdit *box_;
    mutable QString shown_; // the box's text as last taken
};

// A locator box holds one character: the one typed last replaces what it
// held, wherever the cursor stood and whether or not it was selected.
class OneCharacter : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override {
        if (input.size() > 1) {
            const qsizetype at = std::clamp<qsizetype>(pos - 1, 0, input.size() - 1);
            input = input.mid(at, 1);
            pos = 1;
        }
        return Acceptable;
    }
};

bool anyEmpty(const std::array<QLineEdit *, 6> &boxes, std::size_t count = 6) {
    for (std::size_t i = 0; i < count; ++i)
        if (boxes[i]->text().isEmpty())
            return true;
    return false;
}

QString square(const TFMain &w) {
    return w.Edit6->text() + w.Edit7->text() + w.Edit8->text() + w.Edit9->text();
}

void focus(QWidget *w) {
    w->setFocus(Qt::OtherFocusReason);
}

void focusBox(const TFMain &w, loc::LocatorBox box) {
    focus(stationBoxes(w)[std::size_t(box)]);
}

// The own locator as committed: the own-locator boxes may be in the middle
// of an edit.
loc::Boxes committedOwn(TFMain &w) {
    const QString own = w.session().own().locator;
    loc::Boxes b;
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = own.mid(qsizetype(i), 1);
    return b;
}

loc::Geometry computeGeometry(TFMain &w) {
    return loc::compute(committedOwn(w), texts(stationBoxes(w)), decimalSeparator());
}

// The correspondent panels, in the order the operator's eye follows them.
void writeStationPanels(TFMain &w, const loc::Geometry &g) {
    w.Panel7->setText(g.stationLatText);
    w.Panel8->setText(g.stationLonText);
    w.Panel6->setText(g.qrbText);
    w.Panel5->setText(g.qtfText);
}

quill::estimate::Input estimateInput(TFMain &w, bool ownTextsShown) {
    quill::estimate::Input in;
    in.own = committedOwn(w);
    in.station = texts(stationBoxes(w));
    in.wwlDown = w.SpWL->isChecked();
    in.qthDown = w.SpTH->isChecked();
    in.ownTextsEmpty = !ownTextsShown;
    in.decimalSeparator = decimalSeparator();
    return in;
}

void applyEstimate(TFMain &w, const quill::estimate::Result &r, bool *ownTextsShown) {
    if (r.paintBlue)
        TFMain::setFontColor(w.Panel5, clBlue);
    if (!r.estimated)
        return;
    if (r.writeOwnTexts) {
        w.Panel3->setText(r.geometry.ownLatText);
        w.Panel4->setText(r.geometry.ownLonText);
        *ownTextsShown = true;
    }
    writeStationPanels(w, r.geometry);
}

// The locator last stored for the call in "WKDLOC", if any. Locating posts a
// worked-locator record the save path or the import left pending. With the
// table in CALL order, the records of one call stand together; the last of
// them is the one that counts.
std::optional<std::array<QString, 6>> storedLocator(TFMain &w, const QString &call) {
    platform::DataSet *t = w.ADOTable2;
    if (!t)
        return std::nullopt;
    const QString callField = QStringLiteral("CALL");
    if (t->indexFieldNames().compare(callField, Qt::CaseInsensitive) != 0)
        t->setIndexFieldNames(callField);
    if (!t->locate(callField, call))
        return std::nullopt;
    const int c = t->fieldIndex(callField);
    const int n = t->viewRowCount();
    int row = t->recNo();
    while (row + 1 < n && t->viewText(row + 1, c) == call)
        ++row;
    std::array<QString, 6> l;
    for (std::size_t i = 0; i < l.size(); ++i)
        l[i] = t->viewText(row, t->fieldIndex(QStringLiteral("L%1").arg(i + 1)));
    return l;
}

// Writes characters into the station boxes that are still empty, from the
// first box on, so that nothing the operator typed is overwritten; the box
// being typed into is left to the key. Each write runs that box's change
// handler.
void fillEmptyBoxes(TFMain &w, const QStringList &chars, const QLineEdit *typedInto = nullptr) {
    const auto boxes = stationBoxes(w);
    for (qsizetype i = 0; i < chars.size() && i < qsizetype(boxes.size()); ++i) {
        QLineEdit *box = boxes[std::size_t(i)];
        if (box != typedInto && box->text().isEmpty())
            box->setText(chars.at(i));
    }
}

void fillFromWorkedLocators(TFMain &w, const QLineEdit *typedInto) {
    if (const auto stored = storedLocator(w, w.Edit3->text()))
        fillEmptyBoxes(w, QStringList(stored->begin(), stored->end()), typedInto);
}

} // namespace

// ---- wiring -----------------------------------------------------------------

void TFMain::wireEntry() {
    using platform::guarded;
    entry_ = std::make_shared<EntryState>();
    auto *ev = events();

    using Click = void (TFMain::*)();
    static constexpr std::array<Click, 5> modeClicks{
        &TFMain::RadioButton7Click, &TFMain::RadioButton8Click, &TFMain::RadioButton9Click,
        &TFMain::RadioButton10Click, &TFMain::RadioButton11Click};
    for (std::size_t i = 0; i < modeSelectors.size(); ++i) {
        const Click click = modeClicks[i];
        connect(modeSelectors[i], &QRadioButton::toggled, this, [this, click](bool on) {
            if (on)
                guarded(this, [this, click] { (this->*click)(); });
        });
    }
    ev->onClick(BtnDel, [this] { BtnDelClick(); });
    ev->onClick(Panel5, [this] { Panel5Click(); });
    ev->onClick(Panel7, [this] { Panel7Click(); });

    Edit3->setValidator(new CallBoxFilter(Edit3));
    for (const auto &row : {stationBoxes(*this), ownBoxes(*this)})
        for (QLineEdit *box : row)
            box->setValidator(new OneCharacter(box));
    // The serial to send is a number of as many digits as NR_S holds. A
    // validator, not a maximum length: a serial the program writes is shown
    // whole (never cut into another number), and the save refuses it when it
    // does not fit.
    Edit17->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(quill::kQsoFieldSizes[quill::NrS])),
        Edit17));
    ev->onChange(Edit3, [this] { Edit3Change(); });
    ev->onChange(Edit5, [this] { Edit5Change(); });
    ev->onChange(Edit6, [this] { NewSquareNotice(); });
    ev->onChange(Edit7, [this] { Edit7Change(); });
    ev->onChange(Edit8, [this] { NewSquareNotice(); });
    ev->onChange(Edit9, [this] { Edit9Change(); });
    ev->onEnter(Edit3, [this] { Edit3Enter(); });
    ev->onExit(Edit3, [this] { Edit3Exit(); });
    ev->onEnter(Edit5, [this] { Edit5Enter(); });

    using KeyDown = void (TFMain::*)(int, Qt::KeyboardModifiers);
    const std::array<std::pair<QLineEdit *, KeyDown>, 9> keyDowns{{
        {Edit3, &TFMain::Edit3KeyDown},
        {Edit5, &TFMain::Edit5KeyDown},
        {Edit6, &TFMain::Edit6KeyDown},
        {Edit7, &TFMain::Edit7KeyDown},
        {Edit8, &TFMain::Edit8KeyDown},
        {Edit9, &TFMain::Edit9KeyDown},
        {Edit10, &TFMain::Edit10KeyDown},
        {Edit11, &TFMain::Edit11KeyDown},
        {Edit1, &TFMain::Edit1KeyDown},
    }};
    for (const auto &[box, handler] : keyDowns)
        ev->onKeyDown(box, [this, handler = handler](int key, Qt::KeyboardModifiers mods) {
            (this->*handler)(key, mods);
        });
    using KeyPress = void (TFMain::*)(QChar);
    const std::array<std::pair<QLineEdit *, KeyPress>, 7> keyPresses{{
        {Edit3, &TFMain::Edit3KeyPress},
        {Edit6, &TFMain::Edit6KeyPress},
        {Edit7, &TFMain::Edit7KeyPress},
        {Edit8, &TFMain::Edit8KeyPress},
        {Edit9, &TFMain::Edit9KeyPress},
        {Edit10, &TFMain::Edit10KeyPress},
        {Edit11, &TFMain::Edit11KeyPress},
    }};
    for (const auto &[box, handler] : keyPresses)
        ev->onKeyPress(box, [this, handler = handler](QChar ch) { (this->*handler)(ch); });
    for (QLineEdit *box : ownBoxes(*this)) {
        ev->onKeyDown(box, [this, box](int key, Qt::KeyboardModifiers mods) {
            OwnLocatorBoxKeyDown(box, key, mods);
        });
        ev->onKeyPress(box, [this, box](QChar) { OwnLocatorBoxKeyPress(box); });
    }

    // Tab walks the row in the order the exchange is typed.
    setTabOrder(BtnDel, Edit3);
    setTabOrder(Edit3, Edit5);
    setTabOrder(Edit5, Edit6);
    const auto row = stationBoxes(*this);
    for (std::size_t i = 0; i + 1 < row.size(); ++i)
        setTabOrder(row[i], row[i + 1]);
    setTabOrder(Edit11, Edit4);

    // A one-character box reached by key or program selects its character,
    // so typing over an old locator replaces it; the own boxes do not.
    for (QLineEdit *box : stationBoxes(*this))
        platform::setAutoSelectOnFocus(box, true);

    Timer1->setHandler([this] { Timer1Timer(); });
}

// ---- modes ------------------------------------------------------------------

namespace {

void selectMode(TFMain &w, std::size_t index) {
    const quill::Mode &m = quill::kModes[index];
    w.StatusBar1->setPanel(3, quill::qs(m.name));
    if (m.runModeAllowed) {
        w.SpCQ->setEnabled(true);
    } else {
        // Run mode calls CQ in CW only; its click handler is not run.
        if (w.SpCQ->isChecked())
            w.SpCQ->setChecked(false);
        w.SpCQ->setEnabled(false);
    }
    w.Edit4->setText(quill::qs(m.report));
    focus(w.Edit3);
}

} // namespace

void TFMain::RadioButton7Click() {
    selectMode(*this, 0);
}
void TFMain::RadioButton8Click() {
    selectMode(*this, 1);
}
void TFMain::RadioButton9Click() {
    selectMode(*this, 2);
}
void TFMain::RadioButton10Click() {
    selectMode(*this, 3);
}
void TFMain::RadioButton11Click() {
    selectMode(*this, 4);
}

// ---- clear button, panels ---------------------------------------------------

void TFMain::BtnDelClick() {
    Edit3->setText(QString());
    markCall(clNavy);
    Edit5->setText(QString());
    setFontColor(Edit5, clNavy);
    for (QLineEdit *box : stationBoxes(*this))
        box->setText(QString());
    Panel4->setText(QString());
    Panel5->setText(QStringLiteral("0°"));
    Panel6->setText(QStringLiteral("1"));
    Panel7->setText(QString());
    Panel8->setText(QString());
    focus(Edit3);
}

void TFMain::Panel7Click() {
    const std::array<QWidget *, 4> row{Label5, Panel7, Label6, Panel8};
    if (std::any_of(row.begin(), row.end(), [](QWidget *x) { return x->isHidden(); }))
        return;
    for (QWidget *x : row)
        x->hide();
    GroupBox3->resize(GroupBox3->width(), 45);
}

void TFMain::Panel5Click() {
    const std::array<QWidget *, 4> row{Label5, Label6, Panel7, Panel8};
    if (std::any_of(row.begin(), row.end(), [](QWidget *x) { return !x->isHidden(); }))
        return;
    for (QWidget *x : row)
        x->show();
    GroupBox3->resize(GroupBox3->width(), 72);
}

// ---- call change, dupe check ------------------------------------------------

bool TFMain::ownLocatorUsable() {
    if (loc::parse(committedOwn(*this)))
        return true;
    // Never an error box: the operator can log without an own position; one
    // notice per session tells why QRB and QTF stay empty.
    if (!entry_->ownPrompted) {
        entry_->ownPrompted = true;
        MessageBoxes::notify(this, kOwnPositionCaption, kOwnPositionText);
    }
    return false;
}

void TFMain::Edit3Change() {
    if (SpAC->isChecked())
        stopAutoCq();

    const auto boxes = stationBoxes(*this);
    if (std::all_of(boxes.begin(), boxes.end(), [](QLineEdit *b) { return b->text().isEmpty(); }))
        for (QLabel *p : {Panel5, Panel6, Panel7, Panel8})
            p->setText(QString());

    const QString call = Edit3->text();
    if (!call.isEmpty())
        ownLocatorUsable();

    // While a call is typed the grid holds its place; the hold ends with the
    // call (X, the save's clearing), with a click, and by itself with every
    // change of the log or of the band's view.
    if (platform::DataSet *t = ADOTable1) {
        if (call.isEmpty())
            t->endHold();
        else
            t->holdControls();
    }
    Panel11->setText(QString());
    Edit5->setText(QString());
    for (QLineEdit *b : boxes)
        b->setText(QString());
    showCallMark(judgeEntry().dupe);

    // The worked-locator memory fills the emptied row; a call it does not
    // know gets the field its prefix predicts.
    const auto stored = storedLocator(*this, call);
    if (stored) {
        fillEmptyBoxes(*this, QStringList(stored->begin(), stored->end()));
    } else if (call.size() >= 2 && SpWL->isChecked()) {
        if (const auto predicted = quill::prefixes::predict(call)) {
            QStringList chars;
            for (char c : *predicted)
                chars << QString(QLatin1Char(c));
            fillEmptyBoxes(*this, chars);
        }
    }

    if (!call.isEmpty() && !anyEmpty(boxes)) {
        const loc::Geometry g = computeGeometry(*this);
        if (g.valid())
            writeStationPanels(*this, g);
    } else if (const auto to = quill::prefixes::incompleteRowFocus(SpWL->isChecked(), Edit5->text(),
                                                                   Edit6->text())) {
        focusBox(*this, *to);
    }
}

logcore::EntryJudgement TFMain::judgeEntry() {
    connectSaveHooks();
    if (!writer_)
        return {};
    const logcore::Session &s = *session_;
    QString square;
    for (int i = 0; i < 4; ++i)
        square += s.entry().locator[std::size_t(i)];
    return writer_->judge(s.band(), s.call(), square);
}

void TFMain::Edit5Enter() {
    const logcore::EntryJudgement j = judgeEntry();
    if (!j.dupe)
        return;
    markCall(clRed);
    showDupeMarker(true);
    Panel11->setText(j.previousQso);
    setFontColor(Panel11, clRed);
}

void TFMain::showCallMark(bool dupe) {
    markCall(dupe ? clRed : clNavy);
    if (dupe)
        return;
    if (Edit5->text() == qsv(quill::dupes::kDupeMarker))
        showDupeMarker(false);
    else
        setFontColor(Edit5, clNavy);
}

void TFMain::showDupeMarker(bool on) {
    // The mark is shown, never typed: the session's serial stays empty.
    markingDupe_ = true;
    Edit5->setText(on ? qsv(quill::dupes::kDupeMarker) : QString());
    markingDupe_ = false;
    setFontColor(Edit5, on ? clRed : clNavy);
}

void TFMain::refreshJudgements() {
    const logcore::EntryJudgement j = judgeEntry();
    showCallMark(j.dupe);
    Panel11->setText(j.previousQso);
    if (j.dupe)
        setFontColor(Panel11, clRed);
    NewSquareNotice();
}

void TFMain::Edit5Change() {
    if (markingDupe_)
        return;
    if (const auto to = quill::prefixes::serialFocus(SpWL->isChecked(), Edit5->text(),
                                                     Edit3->text(), texts(stationBoxes(*this))))
        focusBox(*this, *to);
}

// ---- geometry -----------------------------------------------------------------

void TFMain::Edit7Change() {
    NewSquareNotice();
    const auto boxes = stationBoxes(*this);
    if (Edit3->text().isEmpty() || anyEmpty(boxes)) {
        if (const auto to = quill::prefixes::incompleteRowFocus(SpWL->isChecked(), Edit5->text(),
                                                                Edit6->text()))
            focusBox(*this, *to);
        return;
    }
    const loc::Geometry g = computeGeometry(*this);
    if (g.valid())
        writeStationPanels(*this, g);
    else if (g.fault == loc::Fault::OwnLocator)
        ownLocatorUsable();
}

void TFMain::recomputeStationGeometry() {
    // Nothing shown may come from the locator the log no longer scores from.
    const auto boxes = stationBoxes(*this);
    if (entry_->ownTextsShown)
        if (const auto own = loc::parse(session().own().locator)) {
            const loc::Position p = loc::centre(*own);
            Panel3->setText(loc::latitudeText(p.lat));
            Panel4->setText(loc::longitudeText(p.lon));
        }
    if (!Edit3->text().isEmpty() && !anyEmpty(boxes)) {
        const loc::Geometry g = computeGeometry(*this);
        if (g.valid())
            writeStationPanels(*this, g);
        return;
    }
    // A partial locator shows the estimate its boxes stand at, as the key
    // that made it would compute it now.
    if (!SpWL->isChecked() || !SpTH->isChecked())
        return;
    const quill::estimate::Input in = estimateInput(*this, entry_->ownTextsShown);
    const quill::estimate::Result r = Edit8->text().isEmpty() ? quill::estimate::callKey(in)
                                      : Edit9->text().isEmpty()
                                          ? quill::estimate::latitudeDigitKey(in)
                                          : quill::estimate::subsquareKey(in);
    if (r.estimated)
        applyEstimate(*this, r, &entry_->ownTextsShown);
}

void TFMain::Timer1Timer() {
    const loc::Geometry g = computeGeometry(*this);
    switch (g.fault) {
    case loc::Fault::StationLetter:
        // Stays armed: the panels fill as soon as the letter is corrected.
        return;
    case loc::Fault::StationDigit:
        Timer1->setInterval(0);
        return;
    case loc::Fault::OwnLocator:
        Timer1->setInterval(0);
        ownLocatorUsable();
        return;
    case loc::Fault::None:
        break;
    }
    Timer1->setInterval(0);
    Panel3->setText(g.ownLatText);
    Panel4->setText(g.ownLonText);
    entry_->ownTextsShown = true;
    writeStationPanels(*this, g);
}

// ---- new square, band summary ---------------------------------------------------

void TFMain::NewSquareNotice() {
    // The verdict the save would store in NOTES for the row as typed.
    const bool show = !anyEmpty(stationBoxes(*this), 4) && judgeEntry().newSquare;
    Panel14->setText(show ? kNewSquare : QString());
}

void TFMain::Edit9Change() {
    NewSquareNotice();
    markWorkedSquares(false);
}

void TFMain::markWorkedSquares(bool withCall) {
    if (!FInfo)
        return;
    // Read on every call and every fourth locator character: a file that
    // cannot be read is told once, never by a box that takes the next key.
    // A missing one is written whole from the log first.
    const QString path = app::startPath(QStringLiteral("Log/sum.log"));
    QString error;
    if (!QFileInfo::exists(path))
        payOwedNow();
    if (!entry_->sumLog.load(path, &error)) {
        reportOnce({error});
        return;
    }
    const auto &log = entry_->sumLog.entries();
    const QString sq = square(*this);
    const auto cells = withCall
                           ? quill::workedbefore::callAndSquare(log, Edit3->text(), sq)
                           : quill::workedbefore::squareBands(log, sq);
    for (int i = 0; i < quill::workedbefore::kBandRows; ++i) {
        if (const auto &time = cells.time[std::size_t(i)])
            FInfo->setCell(1, i + 1, *time);
        if (const auto &s = cells.square[std::size_t(i)])
            FInfo->setCell(2, i + 1, *s);
    }
}

void TFMain::Edit3Enter() {
    if (!FInfo)
        return;
    FInfo->setCell(0, 0, QString());
    for (int column = 1; column <= 2; ++column)
        for (int row = 1; row <= quill::workedbefore::kBandRows; ++row)
            FInfo->setCell(column, row, QString());
}

void TFMain::Edit3Exit() {
    if (!FInfo)
        return;
    FInfo->setCell(0, 0, Edit3->text());
    markWorkedSquares(true);
}

// ---- keys: call and serial --------------------------------------------------------

void TFMain::Edit3KeyDown(int key, Qt::KeyboardModifiers mods) {
    if (isEnter(key)) {
        // The exchange: in CW run mode Enter sends CQ for an empty call, the
        // answer for a new one and "worked before" for a dupe.
        if (!SpCQ->isChecked())
            focus(Edit5);
        const int mode = session_->mode();
        const bool cw = mode == 0;
        const QString call = session_->call();
        if (cw && SpCQ->isChecked() && call.isEmpty())
            BtnF[0]->click();
        if (cw && SpCQ->isChecked() && !call.isEmpty()) {
            focus(Edit5);
            if (judgeEntry().dupe) {
                BtnB4->click();
                focus(Edit3);
            } else {
                BtnF[1]->click();
            }
        }
        if ((mode == 1 || mode == 2) && !call.isEmpty())
            focus(Edit5);
    } else if (altKey(key, mods, Qt::Key_W)) {
        Edit3->setText(QString());
        markCall(clNavy);
        Edit5->setText(QString());
        setFontColor(Edit5, clNavy);
        for (QLineEdit *box : stationBoxes(*this))
            box->setText(QString());
        focus(Edit3);
        Panel14->setText(QString());
        Panel11->setText(QString());
    } else if (altKey(key, mods, Qt::Key_N)) {
        focus(Edit5);
    } else if (altKey(key, mods, Qt::Key_I)) {
        focus(Edit11);
    } else if (altKey(key, mods, Qt::Key_G)) {
        focus(Edit6);
    }
}

void TFMain::Edit3KeyPress(QChar) {
    const auto r = quill::estimate::callKey(estimateInput(*this, entry_->ownTextsShown));
    if (!r.proceed)
        return;
    applyEstimate(*this, r, &entry_->ownTextsShown);
    fillFromWorkedLocators(*this, nullptr);
}

void TFMain::Edit5KeyDown(int key, Qt::KeyboardModifiers mods) {
    if (isEnter(key)) {
        const logging::EntryRow &row = session_->entry();
        const auto next = quill::navigation::serialEnter(row.call, row.serialReceived,
                                                         texts(stationBoxes(*this)));
        if (next.save) {
            focus(BtnSave);
            platform::guarded(this, [this] { BtnSaveClick(); });
        } else if (next.focus) {
            focusBox(*this, *next.focus);
        }
    } else if (altKey(key, mods, Qt::Key_W)) {
        markCall(clNavy);
        Edit5->setText(QString());
        setFontColor(Edit5, clNavy);
        focus(Edit5);
    } else if (altKey(key, mods, Qt::Key_C)) {
        focus(Edit3);
        markCall(clNavy);
    } else if (altKey(key, mods, Qt::Key_G)) {
        focus(Edit6);
    } else if (altKey(key, mods, Qt::Key_I)) {
        focus(Edit11);
    }
}

// ---- keys: station locator ----------------------------------------------------------

namespace {

// The keys every station locator box shares; `index` 0..5 is Edit6..Edit11.
void locatorKeyDown(TFMain &w, std::size_t index, int key, Qt::KeyboardModifiers mods) {
    const auto boxes = stationBoxes(w);
    if (altKey(key, mods, Qt::Key_W)) {
        for (QLineEdit *box : boxes)
            box->setText(QString());
        w.Panel14->setText(QString());
        focus(w.Edit6);
    } else if (altKey(key, mods, Qt::Key_C)) {
        focus(w.Edit3);
    } else if (altKey(key, mods, Qt::Key_N)) {
        focus(w.Edit5);
    } else if (index == 0 && altKey(key, mods, Qt::Key_I)) {
        focus(w.Edit11);
    } else if (key == Qt::Key_Left) {
        focus(index == 0 ? static_cast<QWidget *>(w.Edit5) : boxes[index - 1]);
    } else if (key == Qt::Key_Right && index + 1 < boxes.size()) {
        focus(boxes[index + 1]);
    }
}

} // namespace

void TFMain::Edit6KeyDown(int key, Qt::KeyboardModifiers mods) {
    locatorKeyDown(*this, 0, key, mods);
}
void TFMain::Edit7KeyDown(int key, Qt::KeyboardModifiers mods) {
    locatorKeyDown(*this, 1, key, mods);
}
void TFMain::Edit8KeyDown(int key, Qt::KeyboardModifiers mods) {
    locatorKeyDown(*this, 2, key, mods);
}
void TFMain::Edit9KeyDown(int key, Qt::KeyboardModifiers mods) {
    locatorKeyDown(*this, 3, key, mods);
}
void TFMain::Edit10KeyDown(int key, Qt::KeyboardModifiers mods) {
    locatorKeyDown(*this, 4, key, mods);
}
void TFMain::Edit11KeyDown(int key, Qt::KeyboardModifiers mods) {
    locatorKeyDown(*this, 5, key, mods);
}

// One character per box: every key typed moves the focus on, and the
// character lands in the box where it was typed.
void TFMain::Edit6KeyPress(QChar) {
    focus(Edit7);
}
void TFMain::Edit7KeyPress(QChar) {
    focus(Edit8);
}
void TFMain::Edit8KeyPress(QChar) {
    focus(Edit9);
}

void TFMain::Edit9KeyPress(QChar) {
    const auto r = quill::estimate::latitudeDigitKey(estimateInput(*this, entry_->ownTextsShown));
    if (!r.proceed)
        return;
    applyEstimate(*this, r, &entry_->ownTextsShown);
    fillFromWorkedLocators(*this, Edit9);
    focus(Edit10);
}

void TFMain::Edit10KeyPress(QChar) {
    const QString badCaption = qsv(quill::countries::kBadLocatorCaption);
    const QString badText = qsv(quill::countries::kBadLocatorText);
    // The square digits: a box that does not hold one digit is emptied and
    // reported, and the focus ends on the first such box.
    bool digitsOk = true;
    for (QLineEdit *digit : {Edit8, Edit9}) {
        if (loc::squareDigit(digit->text()) >= 0) {
            focus(Edit11);
        } else {
            digitsOk = false;
            focus(digit);
            digit->setText(QString());
            MessageBoxes::error(this, badCaption, badText);
        }
    }
    if (Edit8->text().isEmpty())
        focus(Edit8);
    if (!digitsOk)
        return;

    if (MGrid->isChecked()) {
        const auto check = quill::countries::checkSquare(Edit3->text(), square(*this));
        if (check.outcome == quill::countries::Outcome::Inside)
            return;
        if (check.outcome == quill::countries::Outcome::Outside) {
            focus(Edit9);
            MessageBoxes::info(this, qsv(quill::countries::kOutsideCaption), check.message);
        }
    }

    const auto r = quill::estimate::subsquareKey(estimateInput(*this, entry_->ownTextsShown));
    if (!r.proceed)
        return;
    applyEstimate(*this, r, &entry_->ownTextsShown);
    fillFromWorkedLocators(*this, Edit10);
}

void TFMain::Edit11KeyPress(QChar) {
    // The full computation follows 200 ms after the last character; the
    // interval is kept while armed, so further keys do not push it back.
    Timer1->setInterval(200);
    focus(BtnSave);
    setFontColor(Panel5, clBlack);
}

// ---- keys: own position -------------------------------------------------------------

void TFMain::Edit1KeyDown(int key, Qt::KeyboardModifiers mods) {
    if (isEnter(key)) {
        focus(Edit2);
    } else if (altKey(key, mods, Qt::Key_C)) {
        // Leaving the own call commits it and sends the focus to Edit2; the
        // call box is reached by moving again afterwards.
        focus(Edit3);
        focus(Edit3);
    }
}

void TFMain::OwnLocatorBoxKeyDown(QLineEdit *box, int key, Qt::KeyboardModifiers mods) {
    const auto boxes = ownBoxes(*this);
    const auto at = std::find(boxes.begin(), boxes.end(), box);
    if (at == boxes.end())
        return;
    const std::size_t i = std::size_t(at - boxes.begin());
    const bool keypad3 = key == Qt::Key_3 && (mods & Qt::KeypadModifier);
    if (i == 0 && keypad3 && (mods & Qt::AltModifier))
        focus(Edit3);
    else if (i == 0 && key == Qt::Key_Left)
        focus(Edit1);
    else if (i + 1 < boxes.size() && key == Qt::Key_Right)
        focus(boxes[i + 1]);
    else if (i > 0 && key == Qt::Key_Left)
        focus(boxes[i - 1]);
    else if (i + 1 == boxes.size() && (key == Qt::Key_Right || isEnter(key)))
        focus(Edit3);
}

void TFMain::OwnLocatorBoxKeyPress(QLineEdit *box) {
    const auto boxes = ownBoxes(*this);
    const auto at = std::find(boxes.begin(), boxes.end(), box);
    // The last box keeps the focus: further characters are added to it.
    if (at != boxes.end() && at + 1 != boxes.end())
        focus(*(at + 1));
}
