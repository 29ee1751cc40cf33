#pragma once
// The keyer as the main window sees it: three kinds of keyer (macro, CW
// line, keyboard) that send text in Morse on the station's lines beside the
// window.
//
// Threading contract:
// - The Keyer is created, used and destroyed on the main thread; every
//   public member is called from there. It owns its keyer threads (one per
//   transmission, at most one running per kind) and joins all of them in its
//   destructor, so it must be destroyed before the KeyLines, the CwTiming and
//   the clock it was given (and so before the port objects behind them).
// - Keyer threads key the lines and wait on the clock; they never touch a
//   window. They read the texts, idle flags and settings under one lock, and
//   hand results back through queued signals (keyerFinished, keyerError,
//   lineCharacterSent), which the window receives on the main thread.
// - Each keyer thread gives itself the ports dialog's priority through the
//   KeyerScheduler (which may ask RealtimeKit over D-Bus, blocking that
//   thread only) and reports what it got: schedulingChanged when it differs
//   from the last report, schedulingNotice once when it fell short.
// - Only one keyer keys the lines at a time: a keyer of another kind waits
//   (in start order) until the one keying has ended. PTT goes on with the
//   first of them (followed by the PTT lead time before the first element)
//   and off after the last one's final key-up and letter gap.
// - A key-down is made only while PTT is on, switched on after the last
//   change of the lines (changeLines); a keyer finding it otherwise ends
//   without keying.
// - Whatever ends a keyer (text done, stop, a line error, shutdown) its finish
//   step runs: the key is released, PTT goes off when no other keyer waits
//   (and only once the key-up has held: while it fails PTT stays on), the
//   idle flag is set, the text emptied and the speed restored from the
//   speed box (macro and line keyers), and keyerFinished is emitted; an error
//   is also emitted as keyerError.
// - A release (key up, PTT down) that fails, wherever it was asked for, is
//   tried again on a thread of the Keyer's own, every 100 ms while no
//   transmission holds PTT, key up first and PTT down only once key up has
//   held, until it holds on the lines or the Keyer is destroyed. A port
//   given up while its release is owed is kept for it by the lines (see
//   KeyLines::releaseKept): that thread alone tries it, between
//   transmissions and after a change of the lines, so a kept port that
//   fails never stops or fails the keying on the lines in use. The retries
//   switch nothing on and take the same lock as every other line change,
//   so they never fall inside a transmission. A release that fails at a
//   change of the lines (a kept port's among them) is told as
//   releaseFailed, and the end of every failure, once all that was owed has
//   held, as releaseHeld (always after the keyerError or releaseFailed of
//   that failure).

#include "keyer/cwtiming.h"
#include "keyer/keyerclock.h"
#include "keyer/keylines.h"
#include "keyer/priority.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace keyer {

enum class KeyerKind { Macro = 0, Line = 1, Keyboard = 2 };

inline constexpr int kSidetoneHz = 800;

// Said beside the error wherever a release (key up, PTT down) failed: the
// keyer tries it again until it holds.
inline constexpr char kReleaseWarning[] =
    "Передавач може залишатися ввімкненим: не вдалося відпустити ключ чи вимкнути PTT. "
    "Програма повторюватиме спроби, доки це не вдасться або доки програму не буде закрито.";
// Said when the release owed after such a failure has held.
inline constexpr char kReleaseHeld[] = "Передавач відпущено: ключ піднято, PTT вимкнено.";
// The error, then the warning, on the standard error stream: for an end of
// the program where no window can show it.
void printReleaseWarning(const QString &error);
// The last resort, for an end of the program by a signal that the window
// does not answer: every port's lines brought to idle with plain system
// calls (linerelease.h) and, where that did not hold, the warning written
// with one plain write (another thread may hold any lock).
void releaseAsLastResort();
inline constexpr int kDefaultPttLeadMs = 300;
inline constexpr int kMaxPttLeadMs = 5000;

// The PC-speaker tone played while the key is down when the speaker box is
// ticked. Called on keyer threads.
class Sidetone {
public:
    virtual ~Sidetone() = default;
    virtual void toneOn(int hz) = 0;
    virtual void toneOff() = 0;
};

class Keyer : public QObject {
    Q_OBJECT
public:
    Keyer(KeyLines &lines, CwTiming &timing, KeyerClock &clock, QObject *parent = nullptr);
    ~Keyer() override;

    // Settings the main thread keeps current (read by keyers at each use).
    void setPttLeadMs(int ms); // kept within 0..5000
    int pttLeadMs() const;
    void setThreadPriority(int index); // the ports dialog's keyer priority index; -1: none
    // Who applies that priority on each keyer thread (not owned; it must
    // outlive the Keyer). Null: the system calls alone, no RealtimeKit.
    void setScheduler(KeyerScheduler *scheduler);
    // Applies the priority once on a short-lived thread, so that what the
    // keyer will get is known (and reported) before the first key.
    void probeScheduling();
    // The scheduling the last keyer thread (or probe) got; false before any.
    bool scheduling(SchedulingReport *out) const;
    void setSpeaker(bool on);         // the speaker box "Спікер"
    void setSidetone(Sidetone *tone); // seam; null: silent

    // Macro keys (StartKeyer for the macro keyer): starts the macro keyer
    // with the text when none runs, else appends it to what it still sends.
    // ">" and "<" in the text raise and lower the speed for the rest of the
    // transmission.
    void sendMacro(const QString &text);

    // The CW line: the window passes the box's whole text on every change.
    void setLineText(const QString &boxText);
    // Enter in the CW line: starts the line keyer when none runs. While it
    // runs, it sends the box's first character, then emits lineCharacterSent
    // (the window removes the box's first character) and takes the box's
    // text anew; an emptied box ends it after the character under way.
    bool startLineKeyer();

    // Keyboard CW (Alt+K): a keyer that sends every typed character until
    // stopped; PTT stays on meanwhile. False when one runs already.
    bool startKeyboard();
    // A character typed while keyboard CW runs (a to z become capitals).
    void typeAhead(QChar ch);
    // Alt+M: keyboard CW off; the character under way is finished, then PTT drops.
    void stopKeyboard();
    // Esc: every running keyer stops after the character under way.
    void stopAll();
    // A change of the lines (ports, address, roles) while sending: every
    // keyer is stopped as by Esc, the key goes up and PTT down on every line
    // in use, and only then `change` runs (it may replace the lines; they are
    // brought to rest after it too). Keying that was under way never goes on
    // on the changed lines: a key goes down only after PTT was switched on
    // anew, with its lead time, by a new transmission.
    void changeLines(const std::function<void()> &change);
    // The same without a change (a signal ending the program).
    void releaseLines();

    // Switches PTT directly (no lead time). The keyers switch PTT themselves;
    // this is for a caller that keys by itself. A switch off that fails is
    // tried again as every release is (false: it has not held yet).
    bool ptt(bool on, QString *error = nullptr);

    bool macroIdle() const;
    bool lineIdle() const;
    bool keyboardIdle() const;
    bool allIdle() const;
    QString macroText() const;
    QString lineKeyerText() const;
    QString typeAheadText() const;

signals:
    void keyerFinished(keyer::KeyerKind kind);
    // mayBeKeyed: a release failed too and is being tried again, so the
    // transmitter may still be keyed.
    void keyerError(const QString &message, bool mayBeKeyed);
    void lineCharacterSent();
    // The scheduling of the keyer threads changed (SchedulingReport::describe()).
    void schedulingChanged(const QString &description);
    // Once in the keyer's life: the chosen priority could not be had.
    void schedulingNotice(const QString &text);
    // A release at a change of the lines (changeLines, releaseLines) failed:
    // the transmitter may still be keyed, and the release is tried again.
    void releaseFailed(const QString &message);
    // Every release owed has held: the key is up and PTT down.
    void releaseHeld();

private:
    struct Run;
    class Transmitter;

    Run *start(KeyerKind kind);
    void reapFinished();
    void requestStop(KeyerKind kind);
    void body(Run *run);
    void bodyMacro(Run *run, Nanos &t, QString *error);
    void bodyLine(Run *run, Nanos &t, QString *error);
    void bodyKeyboard(Run *run, Nanos &t, QString *error);
    enum class Sent { Done, Failed, Aborted };
    Sent sendPattern(std::string_view pattern, Nanos &t, QString *error);
    bool edgeAt(Nanos &t);
    void edgeSet(Nanos &t);
    bool advanceLineStep(Run *run);
    void finish(Run *run, const QString &error);
    void applyScheduling(int index);

    KeyLines &lines_;
    CwTiming &timing_;
    KeyerClock &clock_;
    std::unique_ptr<Transmitter> tx_;

    std::atomic<int> pttLeadMs_{kDefaultPttLeadMs};
    std::atomic<int> threadPriority_{-1};
    KeyerScheduler ownScheduler_;
    std::atomic<KeyerScheduler *> scheduler_{&ownScheduler_};
    std::thread probe_; // main thread only
    std::atomic<int> probeIndex_{-1};
    std::atomic<bool> probeBusy_{false};
    std::atomic<bool> speaker_{false};
    std::atomic<Sidetone *> sidetone_{nullptr};
    std::atomic<bool> shutdown_{false};
    // The shortest time a line change has taken (one keyer keys at a time).
    std::atomic<qint64> edgeCostNs_{std::numeric_limits<qint64>::max()};

    // The shared texts and idle flags, under m_.
    mutable std::mutex m_;
    std::condition_variable typeAheadCv_;
    std::condition_variable stepCv_;
    QString macroText_;
    QString lineKeyerText_;
    QString lineBoxText_;
    QString typeAhead_;
    bool idle_[3] = {true, true, true};
    Run *current_[3] = {nullptr, nullptr, nullptr};
    SchedulingReport scheduling_;
    bool haveScheduling_ = false;
    bool noticeGiven_ = false;

    std::vector<std::unique_ptr<Run>> runs_; // main thread only
    quint64 nextRunId_ = 1;
};

} // namespace keyer

Q_DECLARE_METATYPE(keyer::KeyerKind)
