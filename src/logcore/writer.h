#pragma once
// The QSO writer: the one road from the entry row to the log and to every
// file derived from it. A save checks the row, judges it against the log
// (dupe, new square, points), commits the QSO, the call's locator in "WKDLOC"
// and the outputs it owes in one transaction, then writes those outputs:
// the QSO's line appended to "Log/sum.log" and to the band log (never
// twice), the band's EDI file, worked-square history, list and summary, and
// the snapshot "Log/base.log". Any other change of the log (a grid edit, a
// deletion, a reload, a rescoring) owes the text logs written whole from
// the log, in log order, as the saves of the same QSOs would have left
// them. An output that cannot be written stays owed and is paid before the
// next save or at the next start; a kill at any step leaves nothing out of
// step for good.
//
// Main thread only, like the Database and its DataSets. A payment writes
// its files on short-lived threads of its own and joins them before it
// returns; the step hook may be called on those threads. logFollowed() is
// emitted on the main thread from its event loop, never from inside a call
// of the writer.

#include "logcore/bandlog.h"
#include "logcore/owed.h"
#include "logcore/rescore.h"
#include "logging/saveqso.h"
#include "logging/scoring.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace platform {
class Database;
class DataSet;
} // namespace platform

namespace setup {
struct OwnStation;
}

namespace logcore {

class Session;

// Where the outputs go and which of them are on.
struct OutputSettings {
    QString startDir;      // absolute; "Log" and "Data" live below it
    bool ediOutput = true; // the EDI files follow the log (menu "EDI")
};

// What a save did, for the window to show.
struct SaveOutcome {
    enum class Kind {
        Refused, // a message (`refusal.text`), the focus to `refusal.box`; nothing changed
        Cleared, // nothing to store: the row is cleared, the figures shown
        Stored,  // the QSO is in the log
    };
    Kind kind = Kind::Cleared;
    logging::EntryVerdict refusal;
    quill::QsoRecord qso; // Stored: the record as committed
    qint64 rowId = -1;
    logging::BandScore figures; // the band's figures after the save
    QString nextSerial;         // the serial to send next
    QStringList failures;       // outputs that could not be written (still owed)
    QStringList notices;        // told once: a set-aside EDI file
};

// What a rescoring from a new own locator did, for the window to tell.
struct RescoreOutcome {
    int rescored = 0;     // QSOs scored from the new own locator
    int unscored = 0;     // QSOs whose locator is none: kept as they were
    QStringList failures; // outputs that could not be written (still owed)
    QStringList notices;  // told once: a set-aside EDI file
};

// What the log says of the entry row: the window shows this and nothing of
// its own.
struct EntryJudgement {
    bool dupe = false;      // the call was worked on the band
    QString previousQso;    // the call's last QSO on the band, as the status line shows it
    bool newSquare = false; // the square (four characters) would be stored as new
};

class QsoWriter : public QObject {
    Q_OBJECT
public:
    // `contest` and `wkdloc` are the tables the windows show: the writer
    // commits through its own statements and then tells them (rowWritten),
    // so that their views follow after the commit, never inside it. Both
    // outlive the writer.
    QsoWriter(platform::Database &db, platform::DataSet *contest, platform::DataSet *wkdloc);
    ~QsoWriter() override;

    // Makes every grid edit of the "CONTEST" DataSet owe, in its own
    // transaction, what regenerateBands() then writes (a save and
    // deleteQsos() are the only roads in and out of the log: the table only
    // edits a logged QSO). Each field a grid edit changes is first checked
    // as the entry row checks what it saves (logging::checkField): a refused
    // value, or any change of QRB, PTS or NOTES, throws DataError with the
    // notice and the edit rolls back; an accepted one is stored in the form
    // a save stores it. A grid edit of CALL, QRA, BAND or MODE is then
    // scored as a save scores a QSO, against the session's own locator: the
    // record's QRB (a locator that is none refuses the edit), and PTS and
    // NOTES of it and of the later records of the bands it touched. Then:
    // for the band the record had and the band it has the EDI file (while
    // setEdiOutput() says so), the worked-square files and the band's text
    // log, sum.log and the snapshot. A kill after the commit leaves them
    // owed for the next start. The hook goes with the writer. The session
    // outlives the writer.
    void oweTableChanges(const Session &session);
    // Whether the EDI files follow the log (menu "EDI"), as the table's
    // changes owe them: a value set before the change, read inside its
    // transaction. On until set.
    void setEdiOutput(bool on) { ediOutput_ = on; }
    // The records the last grid edit rescored besides the values the edit
    // wrote itself (the edited record too when a value was stored in another
    // form than typed): once its commit is done, the views take them from
    // the table (DataSet::rowWritten).
    QList<qint64> takeRescored() { return std::exchange(rescored_, {}); }

    // Called with the name of every step of the save path as it completes
    // ("checked", "commit", "sum.log", "band log", "edi", "square list",
    // "summary", "square history", "snapshot", "cleared"). Tests kill a
    // child process at each in turn.
    void setStepHook(std::function<void(const char *step)> hook) { hook_ = std::move(hook); }

    // The save of the session's entry row. Throws DataError when the commit
    // fails: then nothing is stored.
    SaveOutcome save(const Session &session, const OutputSettings &settings);

    // Pays every owed output: at start-up and before each save, the files
    // found missing included (oweMissingFiles). Returns what could not be
    // written (it stays owed); `notices` receives what the operator is told
    // once. A deletion owes no snapshot (deleteQsos): no payment writes the
    // snapshot it kept, at the close and at the next start alike.
    QStringList payOwed(const Session &session, const OutputSettings &settings,
                        QStringList *notices = nullptr);

    // Before QSOs are deleted (while the question is asked): the snapshot is
    // made to hold the log as it stands, so that it still holds the QSOs
    // the deletion takes. A snapshot still owed (a full disk at a save or a
    // grid edit) or gone is written now and no longer owed; one not owed
    // stays as it is (after an earlier deletion it holds more). False with
    // the reason when it could not be written: it stays owed, the payment
    // after the deletion writes the log without the deleted QSOs, and the
    // reload will not bring them back.
    bool snapshotBeforeDeletion(const OutputSettings &settings, QString *error = nullptr);

    // Deletes the QSOs `ids` (logcore::deleteQsos: the bands they were on
    // judged again and owed in the same commit; the snapshot is not owed):
    // no payment writes the snapshot, so it keeps the deleted QSOs and the
    // reload (Ctrl+F5) brings back a deletion made by mistake, also after a
    // restart, until the next change that owes the snapshot itself (a save,
    // a grid edit, a reload, a rescoring from a new own locator that changed
    // a QSO) writes it from the log as it then stands. The caller then pays
    // the bands (regenerateBands without `snapshot`). Throws DataError when
    // it fails: then nothing is deleted.
    QList<int> deleteQsos(const QList<qint64> &ids, bool ediOutput);

    // Regenerates every derived file of the bands from the table (EDI,
    // worked-square files and summary, band text log, sum.log) and, with
    // `snapshot`, the snapshot: after a grid edit or a reload changed the
    // table (the snapshot written then no longer holds what a deletion
    // took), or, without it, after a deletion, which keeps the snapshot as
    // it was.
    QStringList regenerateBands(const QList<int> &bands, const Session &session,
                                const OutputSettings &settings, QStringList *notices = nullptr,
                                bool snapshot = true);
    QStringList regenerateBand(int band, const Session &session, const OutputSettings &settings,
                               QStringList *notices = nullptr, bool snapshot = true) {
        return regenerateBands({band}, session, settings, notices, snapshot);
    }

    // The committed own locator is about to change: the log owes its
    // rescoring, so that a kill before rescoreLog() leaves it to the next
    // start, which rescores from the locator then committed. True when this
    // call added the entry; a rescoring still owed from before (one whose
    // commit failed) is one entry with it.
    bool oweRescore();
    // The new own locator was not committed after all: the rescoring the
    // last oweRescore() added is owed no more. A rescoring owed before it
    // stays owed, so the log is still scored from the locator committed
    // last. A failure to record that only costs a rescoring from the same
    // locator later.
    void unoweRescore();
    // EDI output was switched on: every band's EDI file is owed, to be
    // written whole from the log at the next payment (the QSOs logged while
    // it was off, the figures and the committed own locator included), so a
    // kill before that leaves it to the next start. EDI output is on from
    // here (setEdiOutput).
    void oweEdiFiles();
    // A new own call (file-name form `callName`) was committed: every file
    // that shows it or is named by it is owed (sum.log and each band's text
    // log for their own-station line, each band's worked-square summary
    // and, with EDI output on, EDI file), to be written at the next payment,
    // once the file set of the new call stands (the own-locator commit
    // makes it, but for the bands with QSOs: their files are written whole
    // from the log). The summaries and EDI files the new call does not have
    // yet are not told as missing when they are written.
    void oweOwnStation(const QString &callName);
    // The files derived from the log that are missing are owed, to be
    // written whole from the log, where the log holds QSOs for them: the
    // text logs ("Log/sum.log", a band's log), a band's EDI file (with EDI
    // output on; off, it is left missing until the output is switched on),
    // and a band's worked-square summary, history and list. Lines appended
    // to a file made anew, or a template, would leave it holding none or
    // only some of those QSOs while its header claims them all. A missing
    // folder is made again. Every payment does this first; start-up and
    // the close call it before the file set makes the files of the bands
    // without QSOs. Each file is told once it has been written whole (the
    // notices of the payment that wrote it), never before: a write that
    // fails leaves it owed and untold. The worked-square history and list,
    // the program's own working files, are written again without a word.
    void oweMissingFiles(const OutputSettings &settings, const setup::OwnStation &own);

    // The own locator is the whole log's: every logged QSO is scored again
    // from the session's own locator as a save scores it (QRB, PTS, NOTES),
    // in one transaction with every output owed (each band's EDI file with
    // that locator as PWWLo, worked-square files and summary, text log,
    // sum.log, and when a QSO changed the snapshot, written then without
    // what a deletion took), which are then paid. `progress` is told each step done (done of
    // total), never inside the transaction. Throws DataError when the
    // commit fails: then nothing changed.
    RescoreOutcome rescoreLog(const Session &session, const OutputSettings &settings,
                              const std::function<void(int done, int total)> &progress = {});

    // The band's figures as the writer holds them (read from the table when
    // it was changed since).
    logging::BandScore figures(int band);

    // What the log says of the entry row as typed on a band, judged as a
    // save judges it.
    EntryJudgement judge(int band, const QString &call, const QString &square);

    // Forgets what the writer holds of the table: call after the table was
    // changed other than through the writer.
    void invalidate() { cache_.clear(); }

signals:
    // The log changed and its files were brought along. Every committed
    // change of the log (a save, a grid edit, a deletion, a reload, a
    // rescoring) owes its outputs and is followed by a payment; once the
    // event loop runs again after one or more payments, this is emitted
    // once, so whatever is judged from the log (the entry row's marks)
    // follows after the handler that changed it has finished.
    void logFollowed();

private:
    struct BandCache {
        BandLog log;
        logging::BandScore score;
        QStringList ediLines;          // per record, in log order
        QStringList squareRows;        // per record ("" without a square)
        QHash<QString, int> perSquare; // QSOs per square so far
        QStringList history;           // squareRows in row order, each once
        bool derived = false;          // the three above are built (only when a file needs them)
        QStringList logLines;          // per record: its text-log line with its verdict
        bool lined = false;            // logLines is built (only when a text log is written whole)
        std::pair<qint64, qint64> stamp{-1, -1}; // the database's change stamp when last checked
    };
    // The EDI lines and square rows of the band, built when a file first needs them.
    BandCache &derived(int bandIndex);
    // The worked-square row of the band's next record in log order (counting
    // its square's QSOs so far); "" without a square.
    static QString nextSquareRow(BandCache &c, const quill::QsoRecord &q);
    // The band with its text-log lines, built when a text log first needs them.
    BandCache &lined(int bandIndex);
    // The lines of the files the writer last read or wrote, with the size
    // and time the file had then: a file nobody else changed since is not
    // decoded again (a large log is read at every save otherwise).
    struct FileLines {
        qint64 size = -1;
        QDateTime modified;
        QStringList lines;
    };
    bool readLines(const QString &path, QStringList *lines, QStringList *failures);
    bool writeLines(const QString &path, const QStringList &lines, QStringList *failures);
    bool readIfPresent(const QString &path, QStringList *lines, QStringList *failures);
    QHash<QString, FileLines> files_;
    // The files owed because they were found missing, in the order owed,
    // each with the output that writes it; `written` once a payment wrote
    // one (writeLines).
    struct MissingFile {
        QString path;
        Output kind = Output::SumLog;
        int band = -1; // -1: "Log/sum.log"
        bool written = false;
    };
    QList<MissingFile> missing_;
    // The call whose summaries and EDI files are new (oweOwnStation): not
    // missing until they have all been made once.
    QString newCall_;
    QMutex filesLock_; // files_ and missing_ are written by the writing threads
    // The notices of the missing files written since they were owed, each
    // once; a file whose output is owed no more (a new contest dropped it)
    // is forgotten untold.
    QStringList takeRestoredNotices();
    void forgetMissingNoLongerOwed();
    BandCache &band(int bandIndex);
    BandCache &checkedBand(int bandIndex); // band() after a change: checked against the table
    void rebuild(BandCache &c);
    void append(BandCache &c, qint64 id, const quill::QsoRecord &q);
    void step(const char *name) {
        if (hook_)
            hook_(name);
    }
    // The files of one payment are queued in groups and written side by
    // side; a group's flag tells whether all of its files were written.
    using Done = std::shared_ptr<bool>;
    static Done ready(bool ok) { return std::make_shared<bool>(ok); }
    struct Job {
        std::function<bool(QStringList *failures)> run;
        const char *step;
    };
    struct Group {
        std::vector<Job> jobs;
        Done ok;
    };
    Done queue(std::vector<Job> jobs);
    Job fileJob(const QString &path, const QStringList &lines, const char *stepName);
    void runBatch(QStringList *failures);
    std::vector<Group> batch_;
    std::vector<std::function<void()>> finish_;

    // `sumRewrite` and `bandRewrites` are the text logs written whole in
    // this payment: a line owed to one of them is paid with it.
    QHash<qint64, Done> writeJournal(const QList<qint64> &qsos, const OutputSettings &o,
                                     QStringList *failures, const Done &sumRewrite,
                                     const QHash<int, Done> &bandRewrites);
    Done writeEdi(int band, const Session &s, const OutputSettings &o, QStringList *failures,
                  QStringList *notices);
    Done writeSquares(int band, const Session &s, const OutputSettings &o, QStringList *failures);
    Done writeSumLog(const Session &s, const OutputSettings &o, QStringList *failures);
    Done writeBandLog(int band, const Session &s, const OutputSettings &o, QStringList *failures);
    // The rescoring's commit: every QSO scored from the session's own
    // locator, every output owed (the snapshot when a QSO changed), the
    // owed rescoring cleared.
    LogRescore commitRescore(const Session &s, const OutputSettings &o);

    platform::Database &db_;
    platform::DataSet *contest_;
    platform::DataSet *wkdloc_;
    QPointer<platform::DataSet> hooked_; // the DataSet holding our edit hook
    std::function<void(const char *)> hook_;
    bool ediOutput_ = true;
    bool followDue_ = false;  // logFollowed() is queued
    qint64 owedRescore_ = -1; // the entry the last oweRescore() added
    std::map<int, BandCache> cache_;
    QList<qint64> rescored_;
};

} // namespace logcore
