#pragma once
// The import dialog " Імпорт до бази локаторів": opens a contest report or a
// locator list into its working list, formats a report into
// "Data/import.res", and stores the list's valid entries in "WKDLOC".
//
// Threading: the window lives on the main thread. The import step runs in a
// worker thread on a database connection of its own (opened and closed
// there); its progress and its result come back as queued calls to the
// window, which then refreshes the main window's WKDLOC view. Only one
// import runs at a time, and the dialog cannot be closed while it does.

#include "setup/locatorimport.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;
namespace platform {
class Database;
class DataSet;
} // namespace platform

class TFImp : public QDialog {
    Q_OBJECT
public:
    // What the dialog works on; the main window sets it before each show.
    struct Targets {
        platform::Database *database = nullptr; // its file is reopened by the import
        platform::DataSet *wkdloc = nullptr;    // the main window's view, refreshed after
        QString startDir;                       // "Data/import.res" lies below it
    };

    explicit TFImp(QWidget *parent = nullptr);
    ~TFImp() override;
    void setTargets(const Targets &targets) { targets_ = targets; }

    // File choosers; an empty path means the operator cancelled. Tests
    // replace them.
    std::function<QString()> chooseOpenFile;
    std::function<QString(const QString &proposed)> chooseSaveFile;

    QPlainTextEdit *RichEdit1 = nullptr;  // the working list, shown read-only
    QPushButton *BtnOpn = nullptr;        // "1 - Відкрити"
    QPushButton *BtnFrm = nullptr;        // "2 - Формат"
    QPushButton *BtnSav = nullptr;        // "Зберегти як"
    QPushButton *BtnImp = nullptr;        // "3 - Імпорт"
    QPushButton *BtnCls = nullptr;        // "Вихід"
    QLabel *Panel1 = nullptr;             // result of the last step
    QProgressBar *ProgressBar1 = nullptr; // shown while an import runs

    void BtnOpnClick();
    void BtnFrmClick();
    void BtnImpClick();
    void BtnSavClick();
    void BtnClsClick();

    bool importRunning() const { return worker_ != nullptr; }
    QStringList workingList() const { return lines_; }
    setup::import::Format workingFormat() const { return format_; }

signals:
    void importFinished(); // the import step has ended, stored or failed

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void setWorkingList(const QStringList &lines, setup::import::Format format);
    void showOpenedCount();
    void importDone(const setup::import::ImportCounts &counts, const QString &error);
    void setBusy(bool busy);
    QString dataPath(const QString &name) const;

    Targets targets_;
    QStringList lines_;
    setup::import::Format format_ = setup::import::Format::List;
    QString saveName_; // the name last chosen in the save step
    QThread *worker_ = nullptr;
};
