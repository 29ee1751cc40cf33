#pragma once
// The sidetone on the sound card: one playback stream on the desktop's
// sound server (PulseAudio, or PipeWire in its place), opened on a thread of
// its own and kept running, that plays silence or the gated tone of a
// ToneGenerator.
//
// The tone is rendered from the times of the key-downs and key-ups (the
// moments toneOn and toneOff are called) with one fixed delay: the depth of
// the stream's buffer. A feeding thread tops the buffer up every few
// milliseconds with the samples whose time has come, so the buffer rides
// out a stall of that thread or of the sound server shorter than its depth
// without a gap, and every element sounds for its keyed length. The keying
// comes from text, so the operator does not need the tone sooner than that.
// While the tone is silent with nothing keyed, the thread rests between
// top-ups as long as the buffer safely allows (an idle logger on a battery
// costs next to nothing); a key change wakes it at once, so the first
// element after a silence keeps the same delay and length.
//
// Every sample has its place on the stream's timeline, fixed when the
// stream starts. The stream asks the server now and then which sample its
// device plays, and keeps the delay at the depth (StreamFeed): a sample
// whose place has passed because the device stood still (a suspended
// sink, a server held up whose sink does not catch up) is dropped, never
// played late; a server that runs dry or catches up keeps the timeline,
// and throws away itself what lands behind its read; a device whose clock
// runs fast or slow is followed in small steps while the tone is silent.
//
// The stream talks to the server through the server's own client library,
// driven by the feeding thread alone: its connection, its stream and the
// loop that carries their messages are that thread's own, so no other
// thread ever calls back into them, and closing the stream frees them with
// nothing left in flight.
//
// Opening never holds up its caller: the constructor starts the feeding
// thread and returns. The thread connects, waiting for the server at most
// kOpenLimitMs; without a server, or when the stream ends (the server
// stopped or restarted), it tells once (silenced) and tries again every
// kRetryMs, sleeping meanwhile, until the stream plays again.
//
// Threading contract: an AudioTone is created and destroyed on the main
// thread, and its signals are emitted there. The stream lives on the
// feeding thread; a given set-up function runs first on that thread (it
// asks for real-time scheduling), and while the stream plays the thread
// waits on nothing but the generator's short lock, never on the keyer, the
// window or the server. toneOn/toneOff (any thread) only queue a gate
// change in the generator, wake the feeding thread if it rests (a write to
// an eventfd, without a lock), and return at once. The destructor wakes the
// thread wherever it waits and joins it: a server that does not answer, or
// a set-up function still waiting for its answer, does not hold it up.

#include "platform/tone.h"
#include "platform/tonegen.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

namespace platform {

// The stream's samples: the generator's tone as 16-bit mono, the format the
// stream plays (the server converts it for the device).
class ToneStream {
public:
    explicit ToneStream(std::shared_ptr<ToneGenerator> generator) : gen_(std::move(generator)) {}
    void render(qint16 *out, qint64 frames);

private:
    std::shared_ptr<ToneGenerator> gen_;
    std::vector<float> mono_;
};

class AudioTone final : public QObject, public ToneDevice {
    Q_OBJECT
public:
    // The buffer asked of the server; its depth is the tone's delay. A
    // PulseAudio server keeps three quarters of it (60 ms) and refills it in
    // quarters. Measured with 8 busy loops beside the program on 8 cores:
    // the feeding thread at real-time priority was held up by up to about
    // 30 ms, the server's refills by up to about 15; at 45 ms (60 asked)
    // the tone still had gaps now and then.
    static constexpr int kDepthMs = 80;
    static constexpr int kRate = 48000; // mono, 16-bit
    static constexpr int kFeedMs = 4;   // how often the buffer is topped up, unless resting
    // A server that has not answered by then is given up until the next try.
    static constexpr int kOpenLimitMs = 5000;
    static constexpr int kRetryMs = 2000;

    // Runs first on the feeding thread, once (null: nothing); what it
    // returns is kept as setupReport(). It must not refer to anything that
    // may go before the AudioTone. It is given a test that says true once
    // the AudioTone is being destroyed: whatever it waits for, it must give
    // up then, since the destructor waits for it.
    using ThreadSetup = std::function<QString(const std::function<bool()> &closing)>;

    // The sound server's default output, with the buffer asked of it.
    explicit AudioTone(ThreadSetup setup = {}, int depthMs = kDepthMs);
    ~AudioTone() override;
    AudioTone(const AudioTone &) = delete;
    AudioTone &operator=(const AudioTone &) = delete;

    // True while the stream plays (silence or tone).
    bool running() const { return running_; }
    // Main thread: the output's name, or why there is no sound, as last
    // reported by stateChanged.
    QString status() const { return status_; }
    // Main thread: what the set-up function returned (empty before it ran).
    QString setupReport() const { return setupReport_; }
    // The depth the stream's buffer got, in ms (0 without a stream).
    int depthMs() const { return depthMs_; }

    // What the stream went through: the times the server ran out of
    // samples (as it reports them), the longest time between two top-ups
    // of the feeding thread in ms (less the rests it takes while the tone
    // is silent: the time it was held up, and the usual interval), the
    // samples dropped because their place had passed, and the times a
    // stream was opened (tried).
    struct Health {
        int underruns = 0;
        int longestFeedGapMs = 0;
        qint64 droppedSamples = 0;
        int attempts = 0;
    };
    Health health() const { return {underruns_, longestGapMs_, dropped_, attempts_}; }

    void toneOn(int hz) override;
    void toneOff() override;

signals:
    // The stream opened, failed or ended: running() and status() changed.
    void stateChanged();
    // The tone has gone silent (no output, or the stream ended), with the
    // reason; once until the stream plays again.
    void silenced(const QString &why);

private:
    class Worker;
    friend class Worker;
    // From the feeding thread: status() and the signals, on the main thread.
    void report(const QString &status, bool silencedNow, const QString &setup);

    std::shared_ptr<ToneGenerator> gen_;
    std::unique_ptr<Worker> worker_;
    std::unique_ptr<QThread> thread_;
    std::atomic<bool> running_{false};
    std::atomic<int> depthMs_{0};
    std::atomic<int> underruns_{0};
    std::atomic<int> longestGapMs_{0};
    std::atomic<qint64> dropped_{0};
    std::atomic<int> attempts_{0};
    QString status_;
    QString setupReport_;
};

} // namespace platform
