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
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>

namespace {

// The family the contest font file provides; the call, serial, square-digit
// and next-serial boxes ask for it.
const QString kContestFontFamily = QStringLiteral("Veravuz Ezuvuri");
const QString kContestFontFile = QStringLiteral("verqzx.dat");

} // namespace

void TFMain::FormShow() {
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

    applySpeedBox(false);

    if (FPorts)
        FPorts->CheckBox3Click();

    MacroButtonLabels();

    Edit3->setFocus(Qt::OtherFocusReason);
}

void TFMain::MacroButtonLabels() {
    if (!FMacros)
        return;
    for (int i = 0; i < int(BtnF.size()); ++i) {
        QString caption = FMacros->captionBox(i)->text();
        // A "&" typed in a caption is shown, not made a mnemonic: Alt
        // letters belong to the window's own commands.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        BtnF[i]->setText(QStringLiteral("F%1").arg(i + 1) + caption);
        // A hint shows the text as it is sent: one that looks like markup
        // is shown as plain text, not rendered.
        const QString hint = FMacros->textBox(i)->text();
        BtnF[i]->setToolTip(
            Qt::mightBeRichText(hint) ? Qt::convertFromPlainText(hint, Qt::WhiteSpacePre) : hint);
    }
}
