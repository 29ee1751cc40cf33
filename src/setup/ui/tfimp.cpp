/*
 * Runs the import into the worked-locator table. "Відкрити" reads a file into the working list and
 * detects its format. "Формат" turns a report into a list and writes it to Data/import.res.
 * "Імпорт" stores the entries on a worker thread through its own database connection, and the
 * worker reports progress and the result back by queued calls. lines_ and format_ are the state
 * that every button reads, and setWorkingList is where they change together with the "Формат"
 * button's state. The buttons that check importRunning do nothing while an import is running, and
 * the close box and Esc are refused then too.
 */
#include "setup/ui/tfimp.h"

#include "platform/database.h"
#include "platform/dataset.h"
#include "platform/textfile.h"
#include "platform/ui/errors.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <stdexcept>

using namespace setup;

namespace {

// Names inside the start folder's Data folder. import.tmp is created by "Формат" and removed by
// "Вихід".
const QString kImportRes = QStringLiteral("import.res");
const QString kImportTmp = QStringLiteral("import.tmp");

// The exception leaves the handler and reaches the platform::guarded call that wraps each button
// click.
[[noreturn]] void fail(const QString &message) {
    throw std::runtime_error(message.toStdString());
}

} // namespace

TFImp::TFImp(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FImp"));
    setWindowTitle(QStringLiteral(" Імпорт до бази локаторів"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(297, 276);

    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setGeometry(4, 4, 180, 210);
    RichEdit1->setReadOnly(true);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::Monospace);
    RichEdit1->setFont(fixed);

    // autoDefault is off, so Enter presses no button. Each button calls its member handler through
    // platform::guarded.
    const auto button = [this](QPushButton *&b, const char *name, const QString &text, int y,
                               void (TFImp::*handler)()) {
        b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(190, y, 102, 28);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, handler] {
            platform::guarded(this, [this, handler] { (this->*handler)(); });
        });
    };
    button(BtnOpn, "BtnOpn", QStringLiteral("1 - Відкрити"), 4, &TFImp::BtnOpnClick);
    button(BtnFrm, "BtnFrm", QStringLiteral("2 - Формат"), 38, &TFImp::BtnFrmClick);
    button(BtnImp, "BtnImp", QStringLiteral("3 - Імпорт"), 72, &TFImp::BtnImpClick);
    button(BtnSav, "BtnSav", QStringLiteral("Зберегти як"), 120, &TFImp::BtnSavClick);
    button(BtnCls, "BtnCls", QStringLiteral("Вихід"), 186, &TFImp::BtnClsClick);
    // "Формат" is only for a report; an empty working list is none.
    BtnFrm->setEnabled(false);

    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The import's counts take two lines at this width.
    Panel1->setGeometry(4, 218, 289, 34);
    Panel1->setWordWrap(true);
    Panel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(4, 254, 289, 18);
    ProgressBar1->hide();

    // Function members that the click handlers call, skipping the dialog when one is empty. An
    // empty path from either means no choice.
    chooseOpenFile = [this] {
        return QFileDialog::getOpenFileName(
            this, QStringLiteral(" Вибір файла для імпорта"), dataPath(QString()),
            QStringLiteral("Файл звітів (*.res);;Файл локаторів (*.qth);;Текстовий (*.doc "
                           "*.txt);;Всі файли (*)"));
    };
    chooseSaveFile = [this](const QString &proposed) {
        QFileDialog d(this, QStringLiteral(" Збереження файла локаторів"), proposed,
                      QStringLiteral("Файл локаторів (*.qth);;Файл звіту (*.res);;Текстовий "
                                     "файл (*.txt)"));
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(QStringLiteral("qth"));
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()
                   ? d.selectedFiles().constFirst()
                   : QString();
    };
}

TFImp::~TFImp() {
    // The worker reports back by queued calls to this window; they die with it.
    if (worker_)
        worker_->wait();
}

// For the start folder "C:/Contest": "C:/Contest/Data" for an empty name,
// "C:/Contest/Data/import.res" for kImportRes.
QString TFImp::dataPath(const QString &name) const {
    const QString dir = targets_.startDir + QStringLiteral("/Data");
    return name.isEmpty() ? dir : dir + u'/' + name;
}

void TFImp::setWorkingList(const QStringList &lines, import::Format format) {
    lines_ = lines;
    format_ = format;
    RichEdit1->setPlainText(lines_.join(u'\n'));
    // "Формат" turns a report into a list; a list has nothing to format.
    BtnFrm->setEnabled(format_ == import::Format::Report && !lines_.isEmpty());
}

// The count comes from entriesOf for the current format. The focus goes to "Формат" when it is
// enabled, else to "Імпорт".
void TFImp::showOpenedCount() {
    const int n = int(import::entriesOf(lines_, format_).size());
    Panel1->setText(import::openedText(n, format_));
    (BtnFrm->isEnabled() ? BtnFrm : BtnImp)->setFocus();
}

// A cancelled dialog keeps the working list but shows its count again. A failed read throws before
// the list changes.
void TFImp::BtnOpnClick() {
    const QString path = chooseOpenFile ? chooseOpenFile() : QString();
    if (!path.isEmpty()) {
        QStringList lines;
        QString error;
        if (!platform::readLines(path, &lines, &error))
            fail(error);
        setWorkingList(lines, import::detectFormat(lines, QFileInfo(path).fileName()));
    }
    showOpenedCount();
}

void TFImp::BtnFrmClick() {
    if (format_ != import::Format::Report || importRunning())
        return;
    QString error;
    const QString marker = dataPath(kImportTmp);
    // The marker is created empty before formatting, if it is not already there.
    if (!QFileInfo::exists(marker) && !platform::writeBytes(marker, {}, &error))
        fail(error);
    const QStringList list = import::formatReport(lines_);
    // A report without a station leaves the last formatted list whole.
    if (list.isEmpty()) {
        Panel1->setText(import::nothingToFormatText());
        return;
    }
    // import.res is written before the working list changes, so a failed write leaves the report
    // in place.
    if (!platform::writeLines(dataPath(kImportRes), list, &error))
        fail(error);
    // The working list changes only once its file is written.
    setWorkingList(list, import::Format::List);
    Panel1->setText(import::formattedText(int(list.size())));
    // "Відкрити" stays off until setBusy(false) at the end of an import, or until "Вихід".
    BtnOpn->setEnabled(false);
    BtnImp->setFocus();
}

void TFImp::BtnImpClick() {
    if (importRunning())
        return;
    // A WKDLOC record still being edited is handled below only after this check.
    if (!targets_.database)
        fail(QStringLiteral("База даних не відкрита"));
    // A worked-locator record the main window left pending goes in first, so
    // the import sees it as known and never stores that call a second time.
    if (platform::DataSet *t = targets_.wkdloc;
        t && t->active() && t->state() != platform::DataSetState::Browse) {
        if (t->modified())
            t->post();
        else
            t->cancel();
    }
    // Only the file path goes to the worker, which opens its own connection from it.
    const QString dbPath = targets_.database->filePath();
    // The entries are built here on the GUI thread and moved into the worker, so the worker never
    // reads lines_.
    std::vector<import::RawEntry> entries = import::entriesOf(lines_, format_);
    // The range is the entry count; an import of 0 entries gives a 0..0 range.
    ProgressBar1->setRange(0, int(entries.size()));
    ProgressBar1->setValue(0);
    setBusy(true);
    // The worker's own connection: a Database belongs to the thread that
    // opened it. WKDLOC is written in one transaction there; the window only
    // hears of it through queued calls.
    worker_ = QThread::create([this, dbPath, entries = std::move(entries)] {
        import::ImportCounts counts;
        QString error;
        try {
            auto db = platform::Database::openFile(dbPath);
            // Each progress report is posted to the window's thread; ProgressBar1 is never touched
            // from the worker.
            counts = import::storeEntries(*db, entries, [this](int done) {
                QMetaObject::invokeMethod(
                    this, [this, done] { ProgressBar1->setValue(done); }, Qt::QueuedConnection);
            });
        } catch (const std::exception &e) {
            // On failure counts keeps its default value, and the error text goes to importDone.
            error = QString::fromUtf8(e.what());
        }
        // The last statement of the worker, so importDone is posted exactly once, whether the
        // import succeeded or failed.
        QMetaObject::invokeMethod(
            this, [this, counts, error] { importDone(counts, error); }, Qt::QueuedConnection);
    });
    worker_->start();
}

void TFImp::importDone(const import::ImportCounts &counts, const QString &error) {
    // The worker has posted its last call, so wait() returns once the thread function ends, and
    // the thread can then be deleted.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    setBusy(false);
    // WKDLOC is refreshed before the error is raised, so the view shows whatever the worker stored
    // even on failure.
    platform::guarded(this, [&] {
        // The main window's view reads WKDLOC again, so the call box finds
        // the new records at once.
        if (targets_.wkdloc && targets_.wkdloc->active())
            targets_.wkdloc->refresh();
        if (!error.isEmpty())
            fail(error);
        Panel1->setText(import::importedText(counts));
        BtnOpn->setEnabled(true);
    });
    emit importFinished();
}

// After an import, "Формат" comes back only for a non-empty report, as in setWorkingList.
void TFImp::setBusy(bool busy) {
    ProgressBar1->setVisible(busy);
    for (QPushButton *b : {BtnOpn, BtnSav, BtnImp, BtnCls})
        b->setEnabled(!busy);
    if (busy)
        BtnFrm->setEnabled(false);
    else
        BtnFrm->setEnabled(format_ == import::Format::Report && !lines_.isEmpty());
}

void TFImp::BtnSavClick() {
    if (!chooseSaveFile)
        return;
    // The last saved path is proposed, else the Data folder with a trailing slash. The working
    // list is written as it stands.
    const QString proposed = saveName_.isEmpty() ? dataPath(QString()) + u'/' : saveName_;
    const QString path = chooseSaveFile(proposed);
    if (path.isEmpty())
        return;
    saveName_ = path;
    QString error;
    if (!platform::writeLines(path, lines_, &error))
        fail(error);
}

void TFImp::BtnClsClick() {
    if (importRunning())
        return;
    // Setting the List format with an empty list also disables "Формат".
    setWorkingList({}, import::Format::List);
    BtnOpn->setEnabled(true);
    const QString marker = dataPath(kImportTmp);
    // The marker is removed only here; the dialog is accepted but not destroyed.
    if (QFileInfo::exists(marker))
        QFile::remove(marker);
    accept();
}

// The close box does nothing while an import runs.
void TFImp::closeEvent(QCloseEvent *event) {
    if (importRunning())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Esc does nothing while an import runs.
void TFImp::reject() {
    if (!importRunning())
        QDialog::reject();
}
