#pragma once
// The main window. Its controls keep the names every window and test uses;
// the contest's state lives in the log core's session below it (the window
// pushes every change there), its handlers are thin and call the modules
// that compute, and it shows what they return.

#include "platform/ui/loggrid.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <array>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class QToolButton;

namespace platform {
class Clock;
class Database;
class DataSet;
class FormEvents;
class FormTimer;
} // namespace platform

namespace app {
struct MainSettings;
}
namespace keyer {
class Keyer;
struct MacroValues;
} // namespace keyer

namespace setup {
class StationModel;
struct OwnStation;
} // namespace setup

namespace logcore {
struct EntryJudgement;
class Session;
class QsoWriter;
struct OutputSettings;
} // namespace logcore

namespace logging {
struct BandScore;
}

// The standard colours the window's texts take.
inline const QColor clNavy(0, 0, 128);
inline const QColor clRed(255, 0, 0);
inline const QColor clBlue(0, 0, 255);
inline const QColor clBlack(0, 0, 0);

// The status bar with fixed text panels: 0 date, 1 time of the last QSO,
// 2 band, 3 mode, 4 best distance, 5 QSO count on its first row; 6, the
// notice line (what the log's files could not be brought to, a release
// that held), on a row of its own across the bar, two lines of text high,
// so that a notice is read whole (TFMain::showStatusLine).
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget *parent = nullptr);
    QString panel(int i) const;
    void setPanel(int i, const QString &text);
    QLabel *panelLabel(int i) const;
    static constexpr int kPanels = 7;

signals:
    // The notice line has a new size (the window laid out or shown): the
    // form of its notice that fits is picked again.
    void noticeResized();

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    std::array<QLabel *, kPanels> panels_{};
};

class TFMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFMain(QWidget *parent = nullptr);
    ~TFMain() override;

    // ---- controls, under the names every window and test uses ----
    // Own station (GroupBox2 " Позиція ").
    QGroupBox *GroupBox2 = nullptr;
    QLineEdit *Edit1 = nullptr; // own call
    QLineEdit *Edit2 = nullptr; // own locator 1..6: Edit2, Edit12..Edit16
    QLineEdit *Edit12 = nullptr;
    QLineEdit *Edit13 = nullptr;
    QLineEdit *Edit14 = nullptr;
    QLineEdit *Edit15 = nullptr;
    QLineEdit *Edit16 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    // Correspondent (GroupBox3 " Кореспондент ").
    QGroupBox *GroupBox3 = nullptr;
    QLabel *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr;
    QLabel *Panel5 = nullptr; // QTF
    QLabel *Panel6 = nullptr; // QRB
    QLabel *Panel7 = nullptr; // latitude text
    QLabel *Panel8 = nullptr; // longitude text
    // Entry row (GroupBox4 " QSO No ").
    QGroupBox *GroupBox4 = nullptr;
    QPushButton *BtnDel = nullptr;
    QLabel *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr;
    QLineEdit *Edit3 = nullptr; // call
    QLineEdit *Edit4 = nullptr; // report
    QLineEdit *Edit5 = nullptr; // serial received
    QLineEdit *Edit6 = nullptr; // locator characters 1..6: Edit6..Edit11
    QLineEdit *Edit7 = nullptr;
    QLineEdit *Edit8 = nullptr;
    QLineEdit *Edit9 = nullptr;
    QLineEdit *Edit10 = nullptr;
    QLineEdit *Edit11 = nullptr;
    QLineEdit *Edit17 = nullptr; // next serial to send
    QPushButton *BtnSave = nullptr;
    QPushButton *BtnTU = nullptr; // hidden macro buttons
    QPushButton *BtnB4 = nullptr;
    QPushButton *BtnDelRec = nullptr;
    // Bands (GroupBox1 " Діапазон  ") and modes (RadioGroup1 " Мода ").
    QGroupBox *GroupBox1 = nullptr;
    std::array<QRadioButton *, 7> bandSelectors{}; // in band-table order
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr, *RadioButton3 = nullptr,
                 *RadioButton4 = nullptr, *RadioButton5 = nullptr, *RadioButton6 = nullptr,
                 *RadioButton12 = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    std::array<QRadioButton *, 5> modeSelectors{}; // in mode-table order
    QRadioButton *RadioButton7 = nullptr, *RadioButton8 = nullptr, *RadioButton9 = nullptr,
                 *RadioButton10 = nullptr, *RadioButton11 = nullptr;
    // Speed buttons.
    QWidget *Panel16 = nullptr;
    QToolButton *SpCQ = nullptr, *SpWL = nullptr, *SpTH = nullptr, *SpFlt = nullptr,
                *SpAC = nullptr;
    // Keyer.
    std::array<QPushButton *, 12> BtnF{}; // BtnF1..BtnF12
    QLineEdit *Edit18 = nullptr;          // CW speed, characters per minute
    QLineEdit *Edit19 = nullptr;          // CW line
    QLineEdit *Edel = nullptr;            // auto-CQ pause, seconds
    QCheckBox *CheckBox5 = nullptr;       // "Спікер"
    QLabel *Panel12 = nullptr;            // CW input mode
    // Figures and notices.
    QLabel *Panel1 = nullptr, *Panel2 = nullptr; // LogTotals (hidden)
    QLabel *Panel3 = nullptr, *Panel4 = nullptr; // own position texts (hidden)
    QLabel *Panel9 = nullptr;                    // band points
    QLabel *Panel10 = nullptr;                   // band squares
    QLabel *PanelDUP = nullptr;                  // band dupes
    QLabel *Panel11 = nullptr;                   // previous QSO with the call
    QLabel *Panel13 = nullptr;                   // clock hh:mm:ss
    QLabel *Panel14 = nullptr;                   // new-square notice
    QLabel *Panel17 = nullptr, *Panel18 = nullptr, *Panel19 = nullptr; // BestDx (hidden)
    // Time corrector (hidden at start).
    QLabel *Panel15 = nullptr;
    QLineEdit *Edit20 = nullptr;
    QSpinBox *UpDown1 = nullptr;
    // Log grid and status bar.
    platform::LogGrid *DBGrid1 = nullptr;
    TStatusBar *StatusBar1 = nullptr;
    // Menu.
    QMenu *MFile = nullptr, *MConfig = nullptr, *MWind = nullptr, *MLog = nullptr, *MHelp = nullptr;
    QAction *MOpLog = nullptr, *MOpBase = nullptr, *MReBase = nullptr, *MDelRecs = nullptr,
            *MDelQra = nullptr, *MImp = nullptr, *MNew = nullptr, *MExit = nullptr;
    QAction *MPos = nullptr, *MMacros = nullptr, *MPort = nullptr, *MLpt = nullptr, *MTos = nullptr,
            *MGrid = nullptr;
    QAction *MInfo = nullptr, *MLoc = nullptr, *MClust = nullptr;
    QAction *MTitle = nullptr, *MEdi = nullptr;
    QAction *MTutor = nullptr, *MHistory = nullptr, *MAbout = nullptr;
    // Timers.
    platform::FormTimer *Timer1 = nullptr; // locator geometry, one-shot
    platform::FormTimer *Timer2 = nullptr; // clock, 500 ms
    platform::FormTimer *Timer3 = nullptr; // points timer, one-shot after a save
    platform::FormTimer *Timer4 = nullptr; // auto-CQ repeat
    // Tables.
    platform::DataSet *ADOTable1 = nullptr; // "CONTEST"
    platform::DataSet *ADOTable2 = nullptr; // "WKDLOC"

    // ---- handlers ----
    // Each group lives in its own source file with its own wiring function;
    // a group adds its private helpers and state in its own section below.

    // Life, settings, clock, own station (tfmain_startup.cpp).
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void Edit1Exit();
    void Edit16Exit();
    void OwnLocatorBoxEnter(QLineEdit *box); // Edit12Enter..Edit16Enter
    void Edit18Change();
    void Timer2Timer();
    void Timer3Timer();
    void MTosClick();
    void MExitClick();
    void UpDown1Changed();

    // Entry row (tfmain_entry.cpp).
    void wireEntry();
    void RadioButton7Click();
    void RadioButton8Click();
    void RadioButton9Click();
    void RadioButton10Click();
    void RadioButton11Click();
    void BtnDelClick();
    void Panel5Click();
    void Panel7Click();
    void Edit3Change();
    void Edit3KeyDown(int key, Qt::KeyboardModifiers mods);
    void Edit3KeyPress(QChar ch);
    void Edit3Enter();
    void Edit3Exit();
    void Edit5Change();
    void Edit5Enter();
    void Edit5KeyDown(int key, Qt::KeyboardModifiers mods);
    void Edit6KeyDown(int key, Qt::KeyboardModifiers mods);
    void Edit6KeyPress(QChar ch);
    void Edit7Change();
    void Edit7KeyDown(int key, Qt::KeyboardModifiers mods);
    void Edit7KeyPress(QChar ch);
    void Edit8KeyDown(int key, Qt::KeyboardModifiers mods);
    void Edit8KeyPress(QChar ch);
    void Edit9Change();
    void Edit9KeyDown(int key, Qt::KeyboardModifiers mods);
    void Edit9KeyPress(QChar ch);
    void Edit10KeyDown(int key, Qt::KeyboardModifiers mods);
    void Edit10KeyPress(QChar ch);
    void Edit11KeyDown(int key, Qt::KeyboardModifiers mods);
    void Edit11KeyPress(QChar ch);
    void Timer1Timer();
    // ---- entry section: helpers and state ----
    // Keys of the own-position boxes: Edit1KeyDown; Edit2KeyDown,
    // Edit12KeyDown..Edit16KeyDown; Edit2KeyPress, Edit12KeyPress..Edit16KeyPress.
    void Edit1KeyDown(int key, Qt::KeyboardModifiers mods);
    void OwnLocatorBoxKeyDown(QLineEdit *box, int key, Qt::KeyboardModifiers mods);
    void OwnLocatorBoxKeyPress(QLineEdit *box);
    // The new-square notice (Panel14), run by every change of Edit6 to Edit9.
    void NewSquareNotice();
    // A new own locator was committed: the own position's texts and the
    // typed row's QRB and QTF (or its estimate) computed again from it.
    void recomputeStationGeometry();
    // Ends auto-CQ: SpAC up, Timer4 idle, the keyers stopped (tfmain_keyer.cpp).
    void stopAutoCq();
    // The log core's judgements of the row as typed (dupe, previous QSO, new
    // square) shown anew. Runs once after every committed change of the log:
    // the writer tells of each (QsoWriter::logFollowed).
    void refreshJudgements();

private:
    struct EntryState;
    std::shared_ptr<EntryState> entry_;
    bool markingDupe_ = false; // the dupe mark is being written into the serial box
    // The call box's colour is the log's dupe verdict on its text; a dupe
    // mark left in the serial box goes when the verdict does.
    void showCallMark(bool dupe);
    // The dupe mark in the serial box (red) or the empty box (navy).
    void showDupeMarker(bool on);
    // What the log core says of the entry row as the session holds it.
    logcore::EntryJudgement judgeEntry();
    // False while the own locator is no valid locator; the first time, a
    // notice asks for the own position.
    bool ownLocatorUsable();
    // Band summary cells from "Log/sum.log": the square's bands, and with
    // withCall the call's last QSO times.
    void markWorkedSquares(bool withCall);

public:
    // ---- end entry section ----

    // Keyboard shortcuts, menu and button commands, full recount (tfmain_commands.cpp).
    void wireCommands();
    void FormKeyDown(int key, Qt::KeyboardModifiers mods);
    void FormKeyPress(QChar ch);
    void FormClick();
    void Edit3Click();
    void DBGrid1CellClick();
    void SpFltClick();
    void SpWLClick();
    void SpCQClick();
    void BtnDelRecClick();
    void MOpLogClick();
    void MOpBaseClick();
    void MReBaseClick();
    void MDelRecsClick();
    void MDelQraClick();
    void MImpClick();
    void MNewClick();
    void MPosClick();
    void MMacrosClick();
    void MPortClick();
    void MLptClick();
    void MInfoClick();
    void MLocClick();
    void MClustClick();
    void MTitleClick();
    void MTutorClick();
    void MHistoryClick();
    void MAboutClick();
    void Panel10Click(); // full recount
    // QSOs leave the log only by the deletion dialog (QsoWriter::deleteQsos),
    // which brings the files along itself: the QSO table has no after-delete
    // hook of its own.
    void ADOTable2AfterDelete();
    // ---- commands section: helpers and state ----
    // The log view of the band filter keys: Alt+F shows the checked band,
    // Ctrl+F the whole log in the order logged (SpFltClick sets the same
    // views and also SpFlt's caption and Edit17's colour).
    void bandFilterOn();
    void bandFilterOff();
    // Alt+H and "Позиція" checked: the own-position group in place of the
    // correspondent's, the own call's text selected in its focused box.
    void showOwnPosition();
    // MacroButtonLabels: the macro editor's captions and texts onto BtnF1..BtnF12
    // as their captions and hints; the macro editor's save runs it as well.
    void MacroButtonLabels();
    // "Відтворити базу": every record of "CONTEST" replaced by the snapshot
    // "Log/base.log"; a failure leaves the table as it was and is reported.
    void reloadFromSnapshot();
    // The reload itself, shared by the command and start-up: every record of
    // "CONTEST" replaced by the contest folder's snapshot in one transaction
    // that also owes every band's files (EDI with `ediOutput`) and the
    // snapshot (logcore::reloadSnapshot). False with the message when
    // nothing changed.
    static bool loadSnapshot(platform::Database &db, bool ediOutput, QString *error);
    // Opens a file with the desktop's default handler (an argument list, never
    // a shell line); false when that could not be started. Tests replace it.
    std::function<bool(const QString &path)> openDocument;
    // The file chooser of "Відкрити лог(звіт)": the chosen path, "" when
    // cancelled. Tests replace it.
    std::function<QString()> chooseLogFile;

private:
    // The after-delete hook is tied to the worked-locator table once it exists.
    void wireTableHooks();
    void stepSpeed(int step);
    void openFileReported(const QString &path);
    const QObject *hookedWkdloc_ = nullptr;
    QObject *keyCodes_ = nullptr; // reads the physical key of each key stroke

public:
    // ---- end commands section ----

    // Save path and after-post update (tfmain_save.cpp).
    void wireSave();
    void BtnSaveClick();
    void ADOTable1AfterPost();
    // ---- save section: helpers and state ----
    // The log core under the window: the session the window keeps up to
    // date as the operator works, and the writer every change of the log
    // goes through. The keyer's macros read the session.
    logcore::Session &session() { return *session_; }
    logcore::QsoWriter *writer() { return writer_.get(); }
    // The one formatter's texts onto the figure panels (and Edit17).
    void showFigures(const logging::BandScore &figures, bool withSerial);
    // The session band's figures from the log, shown.
    void showBandFigures(bool withSerial);
    // BestDx (call, locator, km) onto Panel17..Panel19; the settings keep
    // what was shown last.
    void showBestDx(const std::array<QString, 3> &best);
    // Every output of `bands` (and, with `snapshot`, the snapshot) brought
    // in line with the table after it changed outside a save: a grid edit,
    // a deletion, a reload. The figures follow; failures are reported.
    void followLog(const QList<int> &bands, bool snapshot = true);
    // What a kill, a full disk or a failed write left owed is written now
    // (start-up, the new contest). Returns what could not be written, a
    // payment the database refused included: all of it stays owed for the
    // next save. `notices` receives what the operator is told once.
    QStringList payOwedOutputs(QStringList *notices);
    // What the log owes its files written now (an own-station commit, the
    // EDI switch, a text log found missing): notices told once; a failure
    // in a notice the first time and on the status line every time.
    void payOwedNow();
    // A normal close: what the log owes its files is written before the
    // program ends, the committed own call's file set made first where it
    // is missing, as the next start would. What fails stays owed for the
    // next start, and the operator is told.
    void payOwedAtClose();
    // A new own locator committed: every logged QSO scored from it and every
    // file of the log brought along (a progress window while it takes
    // longer than half a second); the operator is told how many QSOs were
    // rescored. The figures, the grid and the grid windows follow.
    void rescoreFromOwnLocator();
    // The log grid follows the table again: every hold a call change put on
    // it is released (the points timer, a click, a rescoring).
    void releaseGrid();
    logcore::OutputSettings outputSettings() const;
    // Each line once per session (figures that are no whole numbers, a
    // set-aside EDI file), in one notice.
    void reportOnce(const QStringList &lines, const QString &heading = QString());

private:
    // Ties the writer and the after-post update to the log table once it is open.
    void connectSaveHooks();
    // The clock, band, mode and own station into the session.
    void syncSession();
    void reportFailures(const QString &heading, const QStringList &failures);
    // What a payment left unwritten, a standing notice on the notice line
    // told anew each time a payment fails; withdrawn by a payment that
    // leaves nothing unwritten.
    void showUnwritten(const QStringList &failures);
    // The status bar's notice line, and its one writer. A standing notice
    // tells a state that still holds (files owed) until it is withdrawn
    // (empty `forms`); a passing one tells an event (the release held) for
    // passingNoticeMs. While a passing notice lasts it shows before the
    // standing one where both fit, else alone; then the standing one comes
    // back, so a passing notice never takes its place for good. `forms`
    // holds a notice from its whole text to its shortest form; the line
    // shows the first that fits its two rows whole, after the contest time
    // at which it was told (a notice told again reads as new). The tip is
    // the whole text (`tip`, or the whole form).
    enum class Notice { Standing, Passing };
    void showStatusLine(Notice kind, const QStringList &forms, const QString &tip = QString());
    void showStatusLine(const QString &passing) { showStatusLine(Notice::Passing, {passing}); }
    // The notices' longest form that fits the line as it stands now.
    void fitStatusLine();
    struct StatusNotice {
        QStringList forms; // each after the contest time it was told at
        QString tip;
    };
    StatusNotice standingNotice_, passingNotice_;
    QTimer *passingNoticeTimer_ = nullptr;
    bool releaseWarned_ = false; // a release failure told, its release still owed
    const QObject *saveHooked_ = nullptr;
    std::array<QString, 3> bestDx_{QStringLiteral("CALL"), QStringLiteral("WWL"),
                                   QStringLiteral("000")};
    bool saving_ = false; // a save is running; another click waits for nothing
    int entryFocus_ = -1; // the entry-row box the focus left last, by its place in the row
    QSet<QString> reported_;
    std::unique_ptr<logcore::Session> session_;
    std::unique_ptr<logcore::QsoWriter> writer_;

public:
    // ---- end save section ----

    // Band switch (tfmain_bands.cpp).
    void wireBands();
    void bandSelectorClick(int bandIndex); // RadioButton1Click..RadioButton12Click
    // Refills the visible grid windows of the current band; the after-post
    // update calls it after every post.
    void refreshGridWindows();
    // ---- bands section: helpers and state ----
    void setBandView(int bandIndex);       // the log view of the band (SpFlt down) or of all bands
    void recountBand(int bandIndex);       // BandTotals, NextSerial, BestDx from the view
    void fillGridWindows(bool bandSwitch); // the worked-square windows of the current band
    // A report of the grid refresh, shown once the running handler (a post,
    // a switch) has finished, and once however often it was noted meanwhile.
    void noteGridProblem(const QString &text);
    QStringList gridProblems_;
    // ---- end bands section ----

    // Keyer (tfmain_keyer.cpp).
    void wireKeyer();
    void BtnFClick(int n); // BtnF1Click..BtnF12Click
    void BtnTUClick();
    void BtnB4Click();
    bool PTT(bool on);
    void SpACClick();
    void Timer4Timer();
    void EdelChange();
    void EdelKeyDown(int key, Qt::KeyboardModifiers mods);
    void Edit18KeyDown(int key, Qt::KeyboardModifiers mods);
    void Edit19KeyDown(int key, Qt::KeyboardModifiers mods);
    void Edit19KeyPress(QChar ch);
    // ---- keyer section: helpers and state ----
    // The values the macro placeholders stand for, taken in this one place.
    keyer::MacroValues macroValues();
    // A macro key: 0..11 F1..F12, 12 TU, 13 B4. Expands the editor's text
    // and hands it to the macro keyer (started, or appended to); a function
    // key whose text holds "~[SAVE]" then saves the QSO.
    void SendMacro(int key);
    // PTT on for a keyer about to start when none runs; false (reported,
    // PTT off) when the line fails.
    bool pttForStart(keyer::Keyer &k);
    // A keyer's or PTT's failure told: with the warning that the
    // transmitter may still be keyed when its release failed too, once
    // until that release holds (then the status line says so).
    void keyerNotice(const QString &caption, const QString &message, bool mayBeKeyed);
    // Automatic CQ on: F1 now and then at the pause's interval. A pause that
    // cannot be read is reported and leaves it off (false).
    bool StartAutoCq(bool focusPause);
    // What Esc does to the keyers, as a direct call.
    void StopKeyers();
    // Run by every change of the speed box: stops automatic CQ.
    void speedChanged();
    // The speed box's text into the keyer's timing; a text that is no
    // number shows the fallback speed, and once the box is left
    // (`leaving`) a speed beyond the keyer's range shows the bound it keys.
    void applySpeedBox(bool leaving);
    // Tests: when above 0, automatic CQ repeats at this period instead of the pause's.
    int autoCqRepeatMs = 0;
    // ---- end keyer section ----

    // ---- helpers other windows and tests use ----
    QString ownLocatorText() const; // Edit2, Edit12..Edit16 joined
    // The dupe marks and the correspondent panels back at rest (start-up and
    // band switch): call and serial box navy, serial box empty, QTF "0°",
    // QRB "1", position texts and previous-QSO line empty.
    void resetStationMarks();
    int currentBandIndex() const;                    // index into quill::kBands
    QString mnemonicCaption(const QWidget *w) const; // caption with its "&"
    // Font colour of a box or panel (navy, red, blue, black), kept in the palette.
    static void setFontColor(QWidget *w, const QColor &c);
    static QColor fontColor(const QWidget *w);
    // The call box's colour: red marks a dupe until the mark is cleared.
    void markCall(const QColor &c);
    bool callMarkedRed() const { return callRed_; }
    void setMnemonicCaption(QWidget *w, const QString &caption);
    platform::FormEvents *events() const { return events_; }
    platform::Database *database() const { return db_.get(); }
    // Both tables are open; false when the log database could not be opened,
    // and the program then ends without writing anything.
    bool logOpen() const { return db_ && ADOTable1 && ADOTable2; }
    // The own station and contest header settings, shared with the station
    // data window; made by FormCreate.
    setup::StationModel *stationModel() const { return station_; }
    // Warnings collected while the figures were computed (unreadable PTS/QRB).
    QStringList startupWarnings() const { return startupWarnings_; }
    platform::Clock &clock() const;
    void setClock(platform::Clock *c) { clock_ = c; }
    // The splash's duration; tests set 0.
    static int splashMs;
    // How long a passing notice shows on the status bar's notice line
    // (showStatusLine); tests shorten it.
    static int passingNoticeMs;

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool event(QEvent *e) override;

private:
    void buildControls();
    void buildMenu();
    void wireHandlers();
    // False when the operator ended the program at start-up's question
    // about a missing or empty database: nothing has been written then.
    bool openTables();
    // Start-up's question before a missing or 0-byte database is made (false:
    // end) and, for an empty one, after it is opened; `reload` set when the
    // snapshot is to be loaded.
    // `made` set when opening will make the database.
    bool askBeforeNewLog(const QString &udlPath, bool *made, bool *reload);
    void askOverEmptyLog(bool *reload);
    void applySettings(const app::MainSettings &s);
    app::MainSettings settingsFromControls() const;
    void startupView();
    void linkLogGrid(); // the log grid's current row and the table's cursor kept as one
    void finishStartup();
    bool ediFileMissing(const QString &callName) const;
    // The bands that hold QSOs, for every pass of the file set that makes
    // missing files (start-up, the close, the own-locator commit): a missing
    // file of theirs (text log, EDI file, worked-square summary and files)
    // is owed whole from the log, for the payment that follows, and the file
    // set makes none of their files. Where the log cannot say, every band
    // (the failure added to `errors`).
    QList<int> oweMissingFiles(const setup::OwnStation &own, QStringList *errors);
    // The own station's file set made where it is missing, as start-up and
    // the close make it: the file set makes the templates of the bands
    // without QSOs, before the payment the text logs and summaries, after
    // it the EDI files, and the station data's header rewrite still owed.
    // Each failure is added to `errors`. Returns the bands with QSOs.
    QList<int> makeMissingFiles(const setup::OwnStation &own, QStringList *errors);
    void completeEdiFiles(const setup::OwnStation &own, const QList<int> &logged,
                          QStringList *errors);
    QString callNameForFiles() const;
    void makeStationModel();
    QStringList bandPointsTexts();

    platform::FormEvents *events_ = nullptr;
    platform::Clock *clock_ = nullptr;
    std::unique_ptr<platform::Database> db_;
    QButtonGroup *bandGroup_ = nullptr;
    QButtonGroup *modeGroup_ = nullptr;
    QStringList startupWarnings_;
    setup::StationModel *station_ = nullptr; // a child of the window
    bool shown_ = false;
    bool finishQueued_ = false;
    bool destroyed_ = false;
    bool callRed_ = false;
};

extern QPointer<TFMain> FMain;
