// The main window's first show: splash, contest font, CW times, program
// priority, function-key captions; then the focus goes where the operator
// types first.

#include "app/ui/tfmain.h"

#include "app/mainunit.h"
#include "app/ui/smallwindows.h"
#include "keyer/ui/tfmacros.h"
#include "keyer/ui/tfports.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// The family the contest font file provides; the call, serial, square-digit
// and next-serial boxes ask for it.
const QString kContestFontFamily = QStringLiteral("Veravuz Ezuvuri");
const QString kContestFontFile = QStringLiteral("verqzx.dat");

// The macro editor's boxes (Edit1..Edit26) behind each function key.
struct MacroKeyBoxes {
    int caption;
    int text;
};
constexpr std::array<MacroKeyBoxes, 12> kMacroKeyBoxes{{
    {1, 4},
    {2, 5},
    {3, 6},
    {7, 16},
    {8, 17},
    {9, 18},
    {10, 19},
    {11, 20},
    {12, 21},
    {13, 22},
    {14, 23},
    {15, 24},
}};

} // namespace

void TFMain::FormShow() {
    // The window's place is the screen centre, whatever start-up read.
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }

    if (FLoad) {
        FLoad->showUntilTimeUp();
        activateWindow(); // the keyboard comes back from the splash
    }

    // Without the file the boxes get the system's substitute for the family.
    const QString fontFile = app::startPath(kContestFontFile);
    if (QFileInfo::exists(fontFile))
        QFontDatabase::addApplicationFont(fontFile);
    for (QLineEdit *e : {Edit3, Edit5, Edit8, Edit9, Edit17}) {
        QFont f = e->font();
        f.setFamily(kContestFontFamily);
        e->setFont(f);
    }

    const auto applied = app::mainUnit().CwTiming.recomputeFromSpeedText(Edit18->text());
    if (!applied.replacementText.isEmpty())
        Edit18->setText(applied.replacementText);

    if (FPorts)
        FPorts->CheckBox3Click();

    MacroButtonLabels();

    Edit3->setFocus(Qt::OtherFocusReason);
}

void TFMain::MacroButtonLabels() {
    if (!FMacros)
        return;
    for (int i = 0; i < int(BtnF.size()); ++i) {
        QString caption = FMacros->edit(kMacroKeyBoxes[i].caption)->text();
        // A "&" typed in a caption is shown, not made a mnemonic: Alt
        // letters belong to the window's own commands.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        BtnF[i]->setText(QStringLiteral("F%1").arg(i + 1) + caption);
        BtnF[i]->setToolTip(FMacros->edit(kMacroKeyBoxes[i].text)->text());
    }
}
