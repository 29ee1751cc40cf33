#pragma once
// The station and contest set-up windows. They exist from start-up to exit;
// the menu commands show them.

#include "setup/ui/tfimp.h"
#include "setup/ui/tfnew.h"
#include "setup/ui/tftitle.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
namespace platform {
class DataSet;
} // namespace platform

// The deletion dialog "Ви впевнені у своєму бажанні?" with "Так" and "Ні".
// Its caption (DeleteDialogMode), set by the caller just before the modal
// show, says what "Так" deletes. The keyboard answers "Ні" (Enter, Space,
// Tab, Esc); "Так" takes no focus and runs on a click or on Alt+Т (Alt+N on
// a Latin layout).
class TFDelRec : public QDialog {
    Q_OBJECT
public:
    // The captions, and what "Так" deletes under each: the current QSO,
    // every QSO, every worked-locator record.
    static inline const QString kDeleteRecord = QStringLiteral(" Вилучення записів");
    static inline const QString kClearQso = QStringLiteral(" Очищення бази QSO");
    static inline const QString kClearQra = QStringLiteral(" Очищення бази QRA");

    // The log tables and the main window's boxes the dialog acts on; the
    // main window sets them before each show.
    struct Targets {
        platform::DataSet *contest = nullptr; // "CONTEST"
        platform::DataSet *wkdloc = nullptr;  // "WKDLOC"
        QWidget *nextSerial = nullptr;        // focused after one QSO is deleted: the call box
        QWidget *call = nullptr;              // focused after a table is cleared
        // The log's deletion of the records `ids` of "CONTEST" (the dialog
        // hands over the ids it names, nothing else): they go, and what the
        // log then owes its files is recorded, in one transaction; throws
        // when nothing changed. Returns the bands that lost QSOs.
        std::function<QList<int>(const QList<qint64> &ids)> deleteQsos;
        // The files of `bands` regenerated from the table and the figures
        // shown; with `withSerial` NextSerial follows too.
        std::function<void(const QList<int> &bands, bool withSerial)> logChanged;
        // Told under the question when not empty: what "Так" cannot undo.
        QString caution;
    };

    explicit TFDelRec(QWidget *parent = nullptr);
    void setTargets(const Targets &targets) { targets_ = targets; }

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;       // which QSOs go, and how many
    QLabel *Label3 = nullptr;       // the caution, shown only when there is one
    QPushButton *Button1 = nullptr; // "Так"
    QPushButton *Button2 = nullptr; // "Ні"

    // "Так": deletes as the caption says, in one transaction: the current
    // QSO, or every QSO of the log's view (with the band filter on, the
    // band's QSOs only), or every worked-locator record. The files of the
    // bands that lost QSOs follow the table at once.
    void Button1Click();
    void Button2Click(); // "Ні": closes, nothing deleted
    // "Ні", Esc and the close box: nothing deleted, and the operator goes
    // on with the next call in the call box.
    void reject() override;
    // The text of Label2 for the caption and the view as they are now.
    QString deletionText() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The row ids "Так" deletes in "CONTEST" under the caption.
    QList<qint64> qsosToDelete() const;
    Targets targets_;
};

extern QPointer<TFDelRec> FDelRec;
extern QPointer<TFImp> FImp;
extern QPointer<TFTitle> FTitle;
