#include "keyer/keyer.h"

#include "keyer/morse.h"
#include "platform/linerelease.h"

#include <QMetaObject>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include <unistd.h>

namespace keyer {

namespace {
using std::chrono::milliseconds;

constexpr Nanos kLeadSlice = std::chrono::milliseconds(20);
// How often a release that did not hold is tried again: often enough that a
// port that works again is let go at once, seldom enough that a port that
// keeps failing costs next to nothing.
constexpr auto kReleaseRetry = std::chrono::milliseconds(100);

QChar typedUpper(QChar ch) {
    // Keyboard CW upper-cases a to z only; Cyrillic lower case passes as
    // typed (and has no Morse pattern).
    const char16_t u = ch.unicode();
    return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - 32)) : ch;
}
} // namespace

void printReleaseWarning(const QString &error) {
    const QByteArray text =
        (error.isEmpty() ? QString() : error + QLatin1Char('\n')).toUtf8() + kReleaseWarning + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

void releaseAsLastResort() {
    if (platform::linerelease::releaseAll())
        return;
    static constexpr char nl = '\n';
    [[maybe_unused]] ssize_t n =
        ::write(STDERR_FILENO, kReleaseWarning, sizeof kReleaseWarning - 1);
    n = ::write(STDERR_FILENO, &nl, 1);
}

struct Keyer::Run {
    KeyerKind kind = KeyerKind::Macro;
    quint64 id = 0;
    int priority = -1;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    bool ended = false;    // the idle flag, text and speed were reset (under m_)
    bool stepDone = false; // the line keyer's step on the main thread (under m_)
    std::thread thread;
};

// Hands the lines to one keyer at a time, in start order, and keeps PTT on
// from the first keyer's start to the last one's end.
//
// A release (key up, PTT down) that fails is owed: a thread of its own tries
// it again, key up first, and PTT down only once key up has held, until it
// holds, and only while no transmission holds PTT, so it never cuts into
// one. It switches nothing on. PTT goes down nowhere while a key-up is owed:
// the key would stay down without PTT. Every line change, the retries
// included, is made under m_, so a retry never falls between a new
// transmission's PTT and its first key.
//
// A port given up (closed, deselected) while its release is owed is kept by
// the lines. It is this thread's alone: tried here between transmissions
// and at a change of the lines, never by a keyer, so its failures never
// stop the keying on the lines in use.
//
// What the window is told is posted under m_ too, so that the news of a
// release that held always follows the failure it ends.
class Keyer::Transmitter {
public:
    // How a release went, for the window: `held` true when every release
    // owed has held; else a release at a change failed, `error` saying why.
    using Tell = std::function<void(bool held, const QString &error)>;

    Transmitter(KeyLines &lines, KeyerClock &clock, Tell tell)
        : lines_(lines), clock_(clock), tell_(std::move(tell)) {}

    ~Transmitter() {
        {
            std::lock_guard lock(m_);
            ending_ = true;
        }
        retryCv_.notify_all();
        if (retrier_.joinable())
            retrier_.join();
    }

    void reserve(quint64 id) {
        std::lock_guard lock(m_);
        queue_.push_back(id);
        ++reserved_;
    }

    // Waits for the turn of `id`. False when a stop or the shutdown came
    // first. On success the caller holds the key; PTT is on (switched on
    // here when it was off, *pttFailed telling whether that failed).
    bool acquire(quint64 id, const std::atomic<bool> &stop, const std::atomic<bool> &shutdown,
                 Nanos *pttSince, QString *error, bool *pttFailed) {
        std::unique_lock lock(m_);
        auto myTurn = [&] { return !keyHeld_ && !queue_.empty() && queue_.front() == id; };
        cv_.wait(lock, [&] { return myTurn() || stop || shutdown; });
        if (!myTurn()) {
            queue_.erase(std::remove(queue_.begin(), queue_.end(), id), queue_.end());
            return false;
        }
        queue_.pop_front();
        keyHeld_ = true;
        if (!pttOn_) {
            // Marked on even when it fails, so that the end of the last
            // keyer still tries to release whatever part did switch.
            pttOn_ = true;
            pttLines_ = linesEpoch_;
            pttSince_ = clock_.now();
            *pttFailed = !settled(Line::Ptt, true, lines_.setPtt(true, error));
        }
        *pttSince = pttSince_;
        return true;
    }

    void release() {
        std::lock_guard lock(m_);
        keyHeld_ = false;
        cv_.notify_all();
    }

    // The end of one keyer: PTT off when it was the last.
    bool unreserve(QString *error) {
        std::lock_guard lock(m_);
        --reserved_;
        if (reserved_ > 0 || !pttOn_)
            return true;
        pttOn_ = false;
        return pttOff(error);
    }

    bool direct(bool on, QString *error) {
        std::lock_guard lock(m_);
        pttOn_ = on;
        if (!on)
            return pttOff(error);
        pttLines_ = linesEpoch_;
        pttSince_ = clock_.now();
        return settled(Line::Ptt, true, lines_.setPtt(true, error));
    }

    // One key-down or key-up. A key-down needs PTT on, switched on on the
    // lines as they are now (not before a change of the ports): otherwise
    // nothing is keyed and *refused is set.
    bool key(bool down, QString *error, bool *refused) {
        std::lock_guard lock(m_);
        if (down && (!pttOn_ || pttLines_ != linesEpoch_)) {
            *refused = true;
            return false;
        }
        return settled(Line::Cw, down, lines_.setCw(down, error));
    }

    // Key up, then PTT down, on every line in use; then `change` (which may
    // replace the lines), after which the lines in use are brought to rest
    // too. No key goes down until PTT is switched on anew with its lead time.
    // A release that fails is told, as at the end of a keyer.
    void releaseAndChange(const std::function<void()> &change) {
        std::lock_guard lock(m_);
        pttOn_ = false;
        ++linesEpoch_;
        // Told once, at the end: a kept port taken back into use owes its
        // release as a port in use, not released in between.
        const bool owedBefore = owed();
        holdTell_ = true;
        QString error;
        bool ok = releaseAll(&error);
        if (change) {
            change();
            // What failed before the change may hold after it, on the same
            // port or on one kept for it. The kept ones first: a port given
            // up is owed before the lines in use are found released.
            QString kept, after;
            const bool keptOk = releaseKept(&kept);
            const bool afterOk = releaseAll(&after);
            if (ok && !(keptOk && afterOk))
                error = keptOk ? after : kept;
            ok = keptOk && afterOk;
        }
        holdTell_ = false;
        if (!ok)
            tell_(false, error);
        else if (owedBefore && !owed())
            tell_(true, QString());
    }

    void wake() {
        std::lock_guard lock(m_);
        cv_.notify_all();
    }

    // Runs `post` under m_ with whether a release is owed (the transmitter
    // may be keyed): what it posts comes before the news that it held.
    void withOwed(const std::function<void(bool owed)> &post) {
        std::lock_guard lock(m_);
        post(owed());
    }

private:
    bool owed() const { return owed_[0] || owed_[1] || keptOwed_; }

    // Under m_: key up, then PTT down, on every line in use. False when
    // either failed; *error holds the first error.
    bool releaseAll(QString *error) {
        QString cw, ptt;
        const bool cwOk = settled(Line::Cw, false, lines_.setCw(false, &cw));
        // Where the key-up failed, PTT stays on, owed.
        const bool pttOk = cwOk ? pttOff(&ptt) : settled(Line::Ptt, false, false);
        if (!cwOk || !pttOk)
            *error = !cwOk ? cw : ptt;
        return cwOk && pttOk;
    }

    // Under m_: PTT down on every line in use, once no key-up is owed; a
    // key-up owed is tried first. While it fails PTT stays on (and owed).
    bool pttOff(QString *error) {
        if (owed_[int(Line::Cw)]) {
            QString cw;
            if (!settled(Line::Cw, false, lines_.setCw(false, &cw))) {
                if (error)
                    *error = cw;
                return settled(Line::Ptt, false, false);
            }
        }
        return settled(Line::Ptt, false, lines_.setPtt(false, error));
    }

    // Under m_, outside every transmission: the ports kept for their
    // release tried once more.
    bool releaseKept(QString *error) {
        const bool ok = lines_.releaseKept(error);
        const bool anyBefore = owed();
        const bool wasOwed = std::exchange(keptOwed_, !ok);
        owedChanged(anyBefore, keptOwed_ && !wasOwed);
        return ok;
    }

    // Under m_, after each line change: the line's release owed or not as
    // releaseOwedAfter() says. Returns ok.
    bool settled(Line line, bool on, bool ok) {
        const bool anyBefore = owed();
        bool &lineOwed = owed_[int(line)];
        const bool wasOwed = std::exchange(lineOwed, releaseOwedAfter(lineOwed, on, ok));
        // The retrier looks again when a release is newly owed, and when PTT
        // went off (a transmission ended) while one is owed.
        owedChanged(anyBefore, (lineOwed && !wasOwed) || (line == Line::Ptt && !on && owed()));
        return ok;
    }

    // Under m_, once what is owed may have changed: the retrier woken (and
    // started) when `wakeRetrier`, and the end of a failure told once
    // nothing that was owed before is owed any more.
    void owedChanged(bool owedBefore, bool wakeRetrier) {
        if (wakeRetrier) {
            startRetrier();
            retryCv_.notify_all();
        }
        if (owedBefore && !owed() && !holdTell_)
            tell_(true, QString());
    }

    bool retryDue() const { return !pttOn_ && owed(); }

    void startRetrier() {
        if (retrier_.joinable() || ending_)
            return;
        try {
            retrier_ = std::thread(&Transmitter::retryReleases, this);
        } catch (const std::system_error &) {
            // No thread to spare: the next failed release asks again, and
            // every release of a later transmission is tried as ever.
        }
    }

    // The retrier's thread: sleeps while nothing is owed or a transmission
    // holds PTT, else tries what is owed every kReleaseRetry: the kept
    // ports, and on the lines in use key up first, and PTT down only once
    // key up has held. PTT down with the key still down would leave the key
    // keyed without PTT (on the parallel port the register written for PTT
    // carries the key-down bits too).
    void retryReleases() {
        std::unique_lock lock(m_);
        while (!ending_) {
            if (!retryDue()) {
                retryCv_.wait(lock);
                continue;
            }
            if (retryCv_.wait_for(lock, kReleaseRetry, [&] { return ending_; }))
                break;
            if (!retryDue())
                continue;
            QString ignored;
            if (keptOwed_)
                releaseKept(&ignored);
            if (owed_[int(Line::Cw)] || owed_[int(Line::Ptt)])
                pttOff(&ignored);
        }
    }

    KeyLines &lines_;
    KeyerClock &clock_;
    Tell tell_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<quint64> queue_;
    int reserved_ = 0;
    bool keyHeld_ = false;
    bool pttOn_ = false;
    Nanos pttSince_{0};
    quint64 linesEpoch_ = 0;        // counts the changes of the lines
    quint64 pttLines_ = 0;          // the epoch PTT was last switched on in
    bool owed_[2] = {false, false}; // by Line: a release failed and has not held since
    bool keptOwed_ = false;         // a port kept for its release has not let go yet
    bool holdTell_ = false;         // a change of the lines tells at its end
    bool ending_ = false;
    std::condition_variable retryCv_;
    std::thread retrier_; // started at the first failed release, under m_
};

Keyer::Keyer(KeyLines &lines, CwTiming &timing, KeyerClock &clock, QObject *parent)
    : QObject(parent), lines_(lines), timing_(timing), clock_(clock),
      tx_(std::make_unique<Transmitter>(lines, clock, [this](bool held, const QString &error) {
          QMetaObject::invokeMethod(
              this,
              [this, held, error] {
                  if (held)
                      emit releaseHeld();
                  else
                      emit releaseFailed(error);
              },
              Qt::QueuedConnection);
      })) {
    qRegisterMetaType<keyer::KeyerKind>();
}

Keyer::~Keyer() {
    {
        std::lock_guard lock(m_);
        shutdown_ = true;
        for (auto &r : runs_)
            r->stop = true;
        typeAheadCv_.notify_all();
        stepCv_.notify_all();
    }
    tx_->wake();
    if (probe_.joinable())
        probe_.join();
    for (auto &r : runs_)
        if (r->thread.joinable())
            r->thread.join();
}

void Keyer::setPttLeadMs(int ms) {
    pttLeadMs_ = std::clamp(ms, 0, kMaxPttLeadMs);
}
int Keyer::pttLeadMs() const {
    return pttLeadMs_;
}
void Keyer::setThreadPriority(int index) {
    threadPriority_ = index;
}
void Keyer::setScheduler(KeyerScheduler *scheduler) {
    scheduler_ = scheduler ? scheduler : &ownScheduler_;
}

void Keyer::probeScheduling() {
    probeIndex_ = threadPriority_.load();
    // A probe under way (it may wait for the service) takes the latest
    // choice when it is done; the window never waits for it.
    if (probeBusy_.exchange(true))
        return;
    if (probe_.joinable())
        probe_.join();
    try {
        probe_ = std::thread([this] {
            for (;;) {
                const int index = probeIndex_.load();
                // Each choice is tried on a fresh thread, as each keyer thread
                // starts anew: a thread that lowered its own priority may not
                // be let back up, and would report less than a keyer gets.
                try {
                    std::thread([this, index] { applyScheduling(index); }).join();
                } catch (const std::system_error &) {
                    applyScheduling(index);
                }
                probeBusy_ = false;
                if (probeIndex_.load() == index || probeBusy_.exchange(true))
                    return;
            }
        });
    } catch (const std::system_error &) {
        probeBusy_ = false; // no thread to spare: the first keyer reports instead
    }
}

bool Keyer::scheduling(SchedulingReport *out) const {
    std::lock_guard lock(m_);
    if (haveScheduling_)
        *out = scheduling_;
    return haveScheduling_;
}

void Keyer::applyScheduling(int index) {
    const SchedulingReport r = scheduler_.load()->apply(index);
    bool changed = false;
    bool notice = false;
    {
        std::lock_guard lock(m_);
        changed = !haveScheduling_ || !(scheduling_ == r);
        scheduling_ = r;
        haveScheduling_ = true;
        notice = r.fellShort && !noticeGiven_;
        noticeGiven_ = noticeGiven_ || notice;
    }
    if (!changed && !notice)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, changed, notice, description = r.describe(), text = r.notice()] {
            if (changed)
                emit schedulingChanged(description);
            if (notice)
                emit schedulingNotice(text);
        },
        Qt::QueuedConnection);
}

void Keyer::setSpeaker(bool on) {
    speaker_ = on;
}
void Keyer::setSidetone(Sidetone *tone) {
    sidetone_ = tone;
}

void Keyer::reapFinished() {
    for (auto it = runs_.begin(); it != runs_.end();) {
        if ((*it)->done) {
            if ((*it)->thread.joinable())
                (*it)->thread.join();
            it = runs_.erase(it);
        } else {
            ++it;
        }
    }
}

Keyer::Run *Keyer::start(KeyerKind kind) {
    reapFinished();
    auto run = std::make_unique<Run>();
    run->kind = kind;
    run->id = nextRunId_++;
    run->priority = threadPriority_;
    Run *r = run.get();
    {
        std::lock_guard lock(m_);
        current_[int(kind)] = r;
    }
    tx_->reserve(r->id);
    try {
        r->thread = std::thread(&Keyer::body, this, r);
    } catch (const std::system_error &e) {
        finish(r, QStringLiteral("Не вдалося запустити потік Морзе: ") +
                      QString::fromLocal8Bit(std::strerror(e.code().value())));
    }
    runs_.push_back(std::move(run));
    return r;
}

void Keyer::sendMacro(const QString &text) {
    {
        std::lock_guard lock(m_);
        if (!idle_[int(KeyerKind::Macro)]) {
            macroText_ += text;
            return;
        }
        macroText_ = text;
        idle_[int(KeyerKind::Macro)] = false;
    }
    start(KeyerKind::Macro);
}

void Keyer::setLineText(const QString &boxText) {
    std::lock_guard lock(m_);
    lineBoxText_ = boxText;
    // A line keyer started (also one still waiting for the transmitter)
    // sends what the box holds now: a line emptied before its first
    // character goes whole.
    if (!idle_[int(KeyerKind::Line)])
        lineKeyerText_ = boxText;
}

bool Keyer::startLineKeyer() {
    {
        std::lock_guard lock(m_);
        if (!idle_[int(KeyerKind::Line)])
            return false;
        lineKeyerText_ = lineBoxText_;
        idle_[int(KeyerKind::Line)] = false;
    }
    start(KeyerKind::Line);
    return true;
}

bool Keyer::startKeyboard() {
    {
        std::lock_guard lock(m_);
        if (!idle_[int(KeyerKind::Keyboard)])
            return false;
        typeAhead_.clear();
        idle_[int(KeyerKind::Keyboard)] = false;
    }
    start(KeyerKind::Keyboard);
    return true;
}

void Keyer::typeAhead(QChar ch) {
    std::lock_guard lock(m_);
    if (idle_[int(KeyerKind::Keyboard)])
        return;
    typeAhead_ += typedUpper(ch);
    typeAheadCv_.notify_all();
}

void Keyer::requestStop(KeyerKind kind) {
    std::lock_guard lock(m_);
    Run *r = current_[int(kind)];
    if (!idle_[int(kind)] && r)
        r->stop = true;
}

void Keyer::stopKeyboard() {
    {
        std::lock_guard lock(m_);
        const int k = int(KeyerKind::Keyboard);
        if (idle_[k])
            return;
        Run *r = current_[k];
        if (r)
            r->stop = true;
        // The flag and the text are reset at once; the keyer finishes the
        // character under way, then drops PTT.
        idle_[k] = true;
        typeAhead_.clear();
        current_[k] = nullptr;
        typeAheadCv_.notify_all();
    }
    tx_->wake();
}

void Keyer::stopAll() {
    requestStop(KeyerKind::Macro);
    requestStop(KeyerKind::Line);
    stopKeyboard();
    tx_->wake();
}

void Keyer::changeLines(const std::function<void()> &change) {
    stopAll();
    tx_->releaseAndChange(change);
}

void Keyer::releaseLines() {
    changeLines({});
}

bool Keyer::ptt(bool on, QString *error) {
    return tx_->direct(on, error);
}

bool Keyer::macroIdle() const {
    std::lock_guard lock(m_);
    return idle_[int(KeyerKind::Macro)];
}

bool Keyer::lineIdle() const {
    std::lock_guard lock(m_);
    return idle_[int(KeyerKind::Line)];
}

bool Keyer::keyboardIdle() const {
    std::lock_guard lock(m_);
    return idle_[int(KeyerKind::Keyboard)];
}

bool Keyer::allIdle() const {
    std::lock_guard lock(m_);
    return idle_[0] && idle_[1] && idle_[2];
}

QString Keyer::macroText() const {
    std::lock_guard lock(m_);
    return macroText_;
}

QString Keyer::lineKeyerText() const {
    std::lock_guard lock(m_);
    return lineKeyerText_;
}

QString Keyer::typeAheadText() const {
    std::lock_guard lock(m_);
    return typeAhead_;
}

// ---- keyer threads --------------------------------------------------------

bool Keyer::edgeAt(Nanos &t) {
    // Waits for the edge due at t. A late wake-up (a stalled system) moves
    // the edge, and with it the rest of the schedule, to the moment it
    // really happens: every element and gap after it keeps its whole length.
    // Catching up instead would shorten what follows, down to nothing, and
    // garble the character; a little drift after a stall is the lesser harm.
    if (!clock_.waitUntil(t, shutdown_))
        return false;
    t = std::max(t, clock_.now());
    return true;
}

void Keyer::edgeSet(Nanos &t) {
    // The line changed somewhere inside the call that set it. A call that
    // took longer than such calls take (the thread was held up inside it)
    // may have changed it late: what follows is then counted from the end
    // of the call less its usual cost, so the element or gap it began is
    // not cut short either.
    const Nanos cost = clock_.now() - t;
    qint64 usual = edgeCostNs_.load(std::memory_order_relaxed);
    if (cost.count() < usual) {
        usual = cost.count();
        edgeCostNs_.store(usual, std::memory_order_relaxed);
    }
    t = std::max(t, t + cost - Nanos(usual));
}

Keyer::Sent Keyer::sendPattern(std::string_view pattern, Nanos &t, QString *error) {
    // One reading of the speaker setting holds for the whole character.
    Sidetone *tone = speaker_ ? sidetone_.load() : nullptr;
    for (const char c : pattern) {
        if (c != '.' && c != '-')
            continue;
        if (!edgeAt(t))
            return Sent::Aborted;
        bool refused = false;
        if (!tx_->key(true, error, &refused)) {
            if (refused)
                return Sent::Aborted; // the lines changed: this sending is over
            QString ignored;
            tx_->key(false, &ignored, &refused);
            return Sent::Failed;
        }
        edgeSet(t);
        if (tone)
            tone->toneOn(kSidetoneHz);
        const CwTimes down = timing_.times();
        t += milliseconds(c == '.' ? down.dot : down.dash);
        const bool waited = edgeAt(t);
        // The key-up first: it waits on nothing the sidetone may hold.
        const bool up = tx_->key(false, error, &refused);
        if (tone)
            tone->toneOff();
        if (!up)
            return Sent::Failed;
        if (!waited)
            return Sent::Aborted;
        edgeSet(t);
        t += milliseconds(timing_.times().elementGap);
    }
    t += milliseconds(timing_.times().letterGap);
    return edgeAt(t) ? Sent::Done : Sent::Aborted;
}

void Keyer::body(Run *run) {
    tightenTimerSlack();
    applyScheduling(run->priority);

    QString error;
    Nanos pttSince{0};
    bool pttFailed = false;
    const bool held = tx_->acquire(run->id, run->stop, shutdown_, &pttSince, &error, &pttFailed);
    if (held && !pttFailed) {
        // The PTT lead time: the first key-down follows PTT by it. A stop
        // during it ends the keyer before anything is keyed.
        Nanos t = std::max(pttSince + milliseconds(pttLeadMs_.load()), clock_.now());
        bool ready = true;
        for (;;) {
            if (run->stop || shutdown_) {
                ready = false;
                break;
            }
            const Nanos slice = std::min(t, clock_.now() + kLeadSlice);
            if (!clock_.waitUntil(slice, shutdown_)) {
                ready = false;
                break;
            }
            if (slice >= t)
                break;
        }
        if (ready) {
            switch (run->kind) {
            case KeyerKind::Macro:
                bodyMacro(run, t, &error);
                break;
            case KeyerKind::Line:
                bodyLine(run, t, &error);
                break;
            case KeyerKind::Keyboard:
                bodyKeyboard(run, t, &error);
                break;
            }
        }
    }
    if (held)
        tx_->release();
    finish(run, error);
}

void Keyer::bodyMacro(Run *run, Nanos &t, QString *error) {
    qsizetype pos = 0;
    for (;;) {
        QChar ch;
        {
            std::lock_guard lock(m_);
            if (pos >= macroText_.size()) {
                // Deciding that the text is done and going idle are one
                // step for the main thread: a macro appended before it is
                // sent now, one appended after it starts a new keyer.
                idle_[int(KeyerKind::Macro)] = true;
                macroText_.clear();
                current_[int(KeyerKind::Macro)] = nullptr;
                timing_.restoreBoxSpeed();
                run->ended = true;
                return;
            }
            ch = macroText_.at(pos);
        }
        if (timing_.applySpeedMark(ch)) {
            ++pos;
            continue;
        }
        if (sendPattern(MorseCode(ch), t, error) != Sent::Done)
            return;
        if (run->stop)
            return;
        ++pos;
    }
}

bool Keyer::advanceLineStep(Run *run) {
    {
        std::lock_guard lock(m_);
        run->stepDone = false;
    }
    // On the main thread, where the window edits the CW line: the sent
    // character leaves the box, and the keyer takes the box's text anew.
    QMetaObject::invokeMethod(
        this,
        [this, run] {
            {
                std::lock_guard lock(m_);
                if (!lineBoxText_.isEmpty())
                    lineBoxText_.remove(0, 1);
            }
            emit lineCharacterSent();
            std::lock_guard lock(m_);
            lineKeyerText_ = lineBoxText_;
            run->stepDone = true;
            stepCv_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(m_);
    stepCv_.wait(lock, [&] { return run->stepDone || shutdown_; });
    return run->stepDone;
}

void Keyer::bodyLine(Run *run, Nanos &t, QString *error) {
    for (;;) {
        QChar ch;
        {
            std::lock_guard lock(m_);
            if (lineKeyerText_.isEmpty()) {
                idle_[int(KeyerKind::Line)] = true;
                current_[int(KeyerKind::Line)] = nullptr;
                timing_.restoreBoxSpeed();
                run->ended = true;
                return;
            }
            ch = lineKeyerText_.at(0);
        }
        if (sendPattern(MorseCode(ch), t, error) != Sent::Done)
            return;
        // A stop keeps the character just sent at the front of the box.
        if (run->stop)
            return;
        if (!advanceLineStep(run))
            return;
        // The step waits for the main thread; a busy window lengthens the
        // pause after the character, never an element.
        t = std::max(t, clock_.now());
    }
}

void Keyer::bodyKeyboard(Run *run, Nanos &t, QString *error) {
    for (;;) {
        QChar ch;
        {
            std::unique_lock lock(m_);
            typeAheadCv_.wait(lock,
                              [&] { return run->stop || shutdown_ || !typeAhead_.isEmpty(); });
            if (run->stop || shutdown_)
                return;
            ch = typeAhead_.at(0);
        }
        // While the type-ahead holds text the characters follow one
        // schedule; after waiting for typing, the first edge is due at once
        // and the schedule starts anew from it.
        if (sendPattern(MorseCode(ch), t, error) != Sent::Done)
            return;
        std::lock_guard lock(m_);
        // Remove the character this pass keyed, and nothing else; after a
        // stop the text belongs to whoever runs next.
        if (!run->stop && !typeAhead_.isEmpty())
            typeAhead_.remove(0, 1);
    }
}

void Keyer::finish(Run *run, const QString &error) {
    {
        std::lock_guard lock(m_);
        const int k = int(run->kind);
        if (!run->ended && current_[k] == run) {
            idle_[k] = true;
            current_[k] = nullptr;
            switch (run->kind) {
            case KeyerKind::Macro:
                macroText_.clear();
                timing_.restoreBoxSpeed();
                break;
            case KeyerKind::Line:
                lineKeyerText_.clear();
                timing_.restoreBoxSpeed();
                break;
            case KeyerKind::Keyboard:
                typeAhead_.clear();
                break;
            }
        }
        run->ended = true;
    }
    QString pttError;
    QString message = error;
    if (!tx_->unreserve(&pttError) && message.isEmpty())
        message = pttError;
    // As the keyer ends; a retry may hold before the operator reads it, and
    // then releaseHeld follows this.
    const KeyerKind kind = run->kind;
    tx_->withOwed([&](bool owed) {
        const bool mayBeKeyed = !message.isEmpty() && owed;
        QMetaObject::invokeMethod(
            this,
            [this, kind, message, mayBeKeyed] {
                if (!message.isEmpty())
                    emit keyerError(message, mayBeKeyed);
                emit keyerFinished(kind);
            },
            Qt::QueuedConnection);
    });
    run->done = true;
}

} // namespace keyer
