/*
 * Builds the QSO and locator deletion dialog and holds the global pointers to the set-up windows.
 * Before the modal show, the caller sets Targets and a caption; showEvent then fills Label2 from
 * deletionText and lays out the caution. "Так" (Button1Click) collects the row ids from
 * qsosToDelete, hands them to deleteQsos, refreshes the table and reports the bands to logChanged;
 * in the QRA mode it clears WKDLOC instead. All three methods choose their case from
 * windowTitle(). "Ні", Esc and the close box go through reject, which puts the focus in the call
 * box.
 */
#include "setup/ui/setupwindows.h"

#include "platform/dataset.h"
#include "platform/ui/destructive.h"
#include "platform/ui/errors.h"

#include <QLabel>
#include <QPushButton>

// QPointer turns null when its window is destroyed.
QPointer<TFDelRec> FDelRec;
QPointer<TFImp> FImp;
QPointer<TFTitle> FTitle;

TFDelRec::TFDelRec(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FDelRec"));
    // The height without a caution; showEvent adds 44 when there is one.
    setFixedSize(300, 116);
    Label1 = new QLabel(QStringLiteral("Ви впевнені у своєму бажанні?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(0, 14, 300, 20);
    Label1->setAlignment(Qt::AlignCenter);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(0, 38, 300, 20);
    Label2->setAlignment(Qt::AlignCenter);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(10, 62, 280, 40);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setWordWrap(true);
    Label3->hide();
    Button1 = new QPushButton(QStringLiteral("&Так"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(60, 72, 80, 28);
    Button2 = new QPushButton(QStringLiteral("Ні"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(160, 72, 80, 28);
    // Every key habit answers "Ні" (Enter, Space, Tab, Esc): "Так" runs on a
    // click or on Alt+Т only, so a stray key never deletes a QSO.
    platform::makeDestructive(Button1, Qt::Key_N); // Т sits on the N key
    // Being the default button, "Ні" is what Enter presses.
    Button2->setDefault(true);
    connect(Button1, &QPushButton::clicked, this,
            [this] { platform::guarded(this, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { platform::guarded(this, [this] { Button2Click(); }); });
}

// Recomputed on every show, because the caption, the current record and the filter can change
// between shows. With a caution, the dialog becomes 300×160 and the buttons move to y 116, below
// Label3 (y 62 to 102).
void TFDelRec::showEvent(QShowEvent *e) {
    Label2->setText(deletionText());
    // The caution stands between the question and the buttons.
    const bool caution = !targets_.caution.isEmpty();
    const int below = caution ? 44 : 0;
    Label3->setText(targets_.caution);
    Label3->setVisible(caution);
    setFixedSize(300, 116 + below);
    Button1->move(60, 72 + below);
    Button2->move(160, 72 + below);
    QDialog::showEvent(e);
}

// Gives nothing without an active CONTEST table. kDeleteRecord gives the current row only when the
// table is not empty and recNo() is non-negative. kClearQso gives every row of the view, so with a
// band filter on only that band's rows go. Any other caption, kClearQra included, gives nothing.
QList<qint64> TFDelRec::qsosToDelete() const {
    const platform::DataSet *qso = targets_.contest;
    QList<qint64> ids;
    if (!qso || !qso->active())
        return ids;
    const QString mode = windowTitle();
    if (mode == kDeleteRecord) {
        if (!qso->isEmpty() && qso->recNo() >= 0)
            ids << qso->currentRowId();
    } else if (mode == kClearQso) {
        for (int r = 0; r < qso->viewRowCount(); ++r)
            ids << qso->viewRowId(r);
    }
    return ids;
}

QString TFDelRec::deletionText() const {
    const platform::DataSet *qso = targets_.contest;
    const QString mode = windowTitle();
    // kClearQra is checked before the CONTEST table, so its count shows even without that table;
    // without WKDLOC it shows 0.
    if (mode == kClearQra)
        return QStringLiteral("Записів бази локаторів: %1")
            .arg(targets_.wkdloc ? targets_.wkdloc->recordCount() : 0);
    if (!qso || (mode != kDeleteRecord && mode != kClearQso))
        return QString();
    const QList<qint64> ids = qsosToDelete();
    if (ids.isEmpty())
        return QStringLiteral("Немає QSO для вилучення");
    if (mode == kDeleteRecord)
        return QStringLiteral("QSO з %1 (%2 МГц, %3 %4)")
            .arg(qso->fieldText(QStringLiteral("CALL")), qso->fieldText(QStringLiteral("BAND")),
                 qso->fieldText(QStringLiteral("DATE")), qso->fieldText(QStringLiteral("TIME")));
    // Row 0 exists here because ids is not empty; its BAND names the filtered band.
    if (qso->filtered())
        return QStringLiteral("Усі QSO діапазону %1 МГц: %2")
            .arg(qso->viewText(0, qso->fieldIndex(QStringLiteral("BAND"))))
            .arg(ids.size());
    return QStringLiteral("Усі QSO журналу: %1").arg(ids.size());
}

void TFDelRec::Button1Click() {
    platform::DataSet *qso = targets_.contest;
    platform::DataSet *qra = targets_.wkdloc;
    // With no deletion function or a missing table, it returns without closing the dialog.
    if (!targets_.deleteQsos || !qso || !qra)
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
    if (mode == kDeleteRecord || mode == kClearQso) {
        const QList<qint64> ids = qsosToDelete();
        if (!ids.isEmpty()) {
            // A record being typed into the grid is not one the log holds.
            if (qso->state() != platform::DataSetState::Browse)
                qso->cancel();
            // A throw here skips the refresh, logChanged and accept, so the dialog stays open; the
            // guard still re-enables both tables.
            const QList<int> bands = targets_.deleteQsos(ids);
            qso->refresh();
            if (targets_.logChanged)
                targets_.logChanged(bands, mode == kClearQso);
        }
        // The call box gets the focus after a single-record deletion even when there was nothing
        // to delete; the dialog still closes.
        if (mode == kDeleteRecord)
            focus = targets_.nextSerial;
    } else if (mode == kClearQra) {
        // Clears WKDLOC directly, without deleteQsos or logChanged.
        qra->deleteAll();
    } else {
        return;
    }
    if (focus)
        focus->setFocus();
    // The CONTEST cursor goes to the first record in both modes before the dialog closes.
    qso->first();
    accept();
}

void TFDelRec::Button2Click() {
    reject();
}

void TFDelRec::reject() {
    // Set while the dialog is still active: the main window gives the
    // focus back to it when it is active again.
    if (targets_.call)
        targets_.call->setFocus();
    QDialog::reject();
}
