#include "setup/ui/setupwindows.h"

#include "platform/dataset.h"
#include "platform/ui/errors.h"

#include <QLabel>
#include <QPushButton>

QPointer<TFDelRec> FDelRec;
QPointer<TFImp> FImp;
QPointer<TFTitle> FTitle;

TFDelRec::TFDelRec(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FDelRec"));
    setFixedSize(260, 96);
    Label1 = new QLabel(QStringLiteral("Ви впевнені у своєму бажанні?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(0, 14, 260, 20);
    Label1->setAlignment(Qt::AlignCenter);
    Button1 = new QPushButton(QStringLiteral("Так"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(40, 52, 80, 28);
    Button2 = new QPushButton(QStringLiteral("Ні"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(140, 52, 80, 28);
    // Enter answers "Ні": a stray key never empties the log.
    Button1->setAutoDefault(false);
    Button2->setDefault(true);
    connect(Button1, &QPushButton::clicked, this,
            [this] { platform::guarded(this, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { platform::guarded(this, [this] { Button2Click(); }); });
}

void TFDelRec::Button1Click() {
    platform::DataSet *qso = targets_.contest;
    platform::DataSet *qra = targets_.wkdloc;
    if (!qso || !qra)
        return;
    const QString mode = windowTitle();
    // The grid follows the tables again afterwards, also when a delete fails.
    qso->disableControls();
    qra->disableControls();
    struct Enable {
        platform::DataSet *a, *b;
        ~Enable() {
            a->enableControls();
            b->enableControls();
        }
    } enable{qso, qra};

    QWidget *focus = targets_.call;
    if (mode == kDeleteRecord) {
        if (!qso->isEmpty() && qso->recNo() >= 0)
            qso->deleteRecord();
        focus = targets_.nextSerial;
    } else if (mode == kClearQso) {
        qso->deleteAll();
    } else if (mode == kClearQra) {
        qra->deleteAll();
    } else {
        return;
    }
    if (focus)
        focus->setFocus();
    qso->first();
    accept();
}

void TFDelRec::Button2Click() {
    reject();
}
