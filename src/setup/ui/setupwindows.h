#pragma once
// The station and contest set-up windows. They exist from start-up to exit;
// the menu commands show them.

#include "setup/ui/tfimp.h" // the locator-base import

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "setup/ui/tfnew.h"
#include "setup/ui/tftitle.h"

class QLabel;
class QPushButton;
namespace platform {
class DataSet;
}

// The deletion dialog "Ви впевнені у своєму бажанні?" with "Так" and "Ні".
// Its caption (DeleteDialogMode), set by the caller just before the modal
// show, says what "Так" deletes.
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
        QWidget *nextSerial = nullptr;        // focused after one QSO is deleted
        QWidget *call = nullptr;              // focused after a table is cleared
    };

    explicit TFDelRec(QWidget *parent = nullptr);
    void setTargets(const Targets &targets) { targets_ = targets; }

    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr; // "Так"
    QPushButton *Button2 = nullptr; // "Ні"

    // "Так": deletes as the caption says. A table is cleared with one
    // statement in one transaction, so its after-delete work runs once.
    void Button1Click();
    void Button2Click(); // "Ні": closes, nothing deleted

private:
    Targets targets_;
};

extern QPointer<TFDelRec> FDelRec;
extern QPointer<TFImp> FImp;
extern QPointer<TFTitle> FTitle;
