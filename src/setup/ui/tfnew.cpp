#include "setup/ui/tfnew.h"

#include "platform/dataset.h"
#include "platform/ui/errors.h"
#include "platform/ui/messages.h"
#include "setup/newcontest.h"
#include "setup/stationmodel.h"
#include "setup/ui/setupwindows.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

QPointer<TFNew> FNew;

TFNew::TFNew(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FNew"));
    setWindowTitle(QStringLiteral(" Новий контест"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(280, 110);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(14, 14, 37, 37);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(37, 37));
    Label1 = new QLabel(QStringLiteral("Будуть вилучені всі попередні"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(64, 14, 210, 18);
    Label2 = new QLabel(QStringLiteral("ЩСО та видалені файли логів"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(64, 34, 210, 18);
    Button1 = new QPushButton(QStringLiteral("Почати"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(50, 68, 80, 28);
    Button2 = new QPushButton(QStringLiteral("Ні"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(150, 68, 80, 28);
    // Enter answers "Ні": a stray key never empties the log.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(true);
    connect(Button1, &QPushButton::clicked, this,
            [this] { platform::guarded(this, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { platform::guarded(this, [this] { Button2Click(); }); });
}

void TFNew::Button1Click() {
    platform::Database *db = context_.db;
    platform::DataSet *contest = context_.contest;
    const setup::StationModel *station = setup::StationModel::instance();
    if (!db || !contest || !station)
        return;
    const setup::NewContestResult r = setup::startNewContest(
        *db, station->startDir(), {station->ownCall(), station->callName(), station->ownLocator()},
        QDate::currentDate(), context_.inTransaction);
    const QString caption = platform::applicationCaption();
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
    contest->refresh();
    if (context_.showWholeLog)
        context_.showWholeLog();
    if (context_.logChanged)
        context_.logChanged();
    if (context_.call)
        context_.call->setFocus();
    if (!r.warnings.isEmpty())
        platform::MessageBoxes::warning(this, caption, r.warnings.join(QLatin1Char('\n')));
    hide();
    if (FTitle) {
        FTitle->show();
        FTitle->raise();
    }
}

void TFNew::Button2Click() {
    hide();
}
