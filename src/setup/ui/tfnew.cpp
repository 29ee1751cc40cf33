/*
 * Builds the new-contest window and runs its two answers. Button1Click calls the start function
 * from the Context the main window set, passing the station model's contest folder, own call, call
 * name and locator, and today's date. Only when that reports a start does it cancel any record
 * being edited in the log view, refresh it, and run the optional callbacks for the band filter,
 * the figures and the call box. The keyboard can reach only Button2.
 */
#include "setup/ui/tfnew.h"

#include "platform/dataset.h"
#include "platform/ui/destructive.h"
#include "platform/ui/errors.h"
#include "platform/ui/messages.h"
#include "setup/stationmodel.h"
#include "setup/ui/setupwindows.h"

#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

// A QPointer becomes null once the widget is destroyed, so a holder can test it before use.
QPointer<TFNew> FNew;

TFNew::TFNew(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FNew"));
    setWindowTitle(QStringLiteral(" Новий контест"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Every child below is placed by pixel geometry, not by a layout, so the fixed size must hold
    // them all.
    setFixedSize(390, 128);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(14, 14, 37, 37);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(37, 37));
    Label1 = new QLabel(QStringLiteral("Будуть вилучені всі попередні"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(64, 14, 316, 18);
    Label2 = new QLabel(QStringLiteral("ЩСО та видалені файли логів"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(64, 34, 316, 18);
    Label3 = new QLabel(QStringLiteral("і файли квадратів Data/loc<діапазон>.dat, .qth"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextFormat(Qt::PlainText);
    Label3->setGeometry(64, 54, 316, 18);
    // "&" underlines the letter of Alt+П; the button is not checkable, so the
    // mnemonic only clicks it.
    Button1 = new QPushButton(QStringLiteral("&Почати"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(105, 86, 80, 28);
    platform::makeDestructive(Button1, Qt::Key_G); // П sits on the G key
    Button2 = new QPushButton(QStringLiteral("Ні"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(205, 86, 80, 28);
    // Outside a dialog a focused button ignores Enter unless it is auto-default.
    Button2->setAutoDefault(true);
    connect(Button1, &QPushButton::clicked, this,
            [this] { platform::guarded(this, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { platform::guarded(this, [this] { Button2Click(); }); });
}

void TFNew::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // The focus returns to "Ні" on every show, so Enter or Space right after opening answers no.
    Button2->setFocus(Qt::ActiveWindowFocusReason);
}

void TFNew::keyPressEvent(QKeyEvent *e) {
    // Esc answers "Ні", as in a dialog.
    if (e->key() == Qt::Key_Escape && !(e->modifiers() & ~Qt::KeypadModifier)) {
        Button2->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TFNew::Button1Click() {
    platform::DataSet *contest = context_.contest;
    const setup::StationModel *station = setup::StationModel::instance();
    // If the start function, the log view or the station model is missing, the click does nothing
    // and shows no message.
    if (!context_.start || !contest || !station)
        return;
    const setup::NewContestResult r = context_.start(
        station->startDir(), {station->ownCall(), station->callName(), station->ownLocator()},
        QDate::currentDate());
    const QString caption = platform::applicationCaption();
    // On failure the log view and the callbacks are left untouched and the window stays open, so
    // the operator can try again or answer "Ні".
    if (!r.started) {
        platform::MessageBoxes::error(
            this, caption,
            QStringLiteral("Новий контест не розпочато: лог і файли залишились без змін.\n") +
                r.error);
        return;
    }
    // A record being typed into the grid went with the log.
    if (contest->state() != platform::DataSetState::Browse)
        contest->cancel();
    // The refresh comes after the cancel, so the view reloads the emptied log.
    contest->refresh();
    if (context_.showWholeLog)
        context_.showWholeLog();
    if (context_.logChanged)
        context_.logChanged();
    if (context_.call)
        context_.call->setFocus();
    // Warnings do not undo the start: they are shown after the log view is updated, and the window
    // still hides.
    if (!r.warnings.isEmpty())
        platform::MessageBoxes::warning(this, caption, r.warnings.join(QLatin1Char('\n')));
    hide();
    // The station data window is checked before use, as the pointer may be null.
    if (FTitle) {
        FTitle->show();
        FTitle->raise();
    }
}

// Nothing changes; the window can be shown again with the same context.
void TFNew::Button2Click() {
    hide();
}
