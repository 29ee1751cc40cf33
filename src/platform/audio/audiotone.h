#pragma once
// The sidetone on the sound card: one playback stream on the desktop's
// sound server (PulseAudio, or PipeWire in its place), opened once and kept
// running, that plays silence or the gated tone of a ToneGenerator.
//
// The tone is rendered from the times of the key-downs and key-ups (the
// moments toneOn and toneOff are called) with one fixed delay: the depth of
// the stream's buffer. A feeding thread tops the buffer up every few
// milliseconds with the samples whose time has come, so the buffer rides
// out a stall of that thread or of the sound server shorter than its depth
// without a gap, and every element sounds for its keyed length. The keying
// comes from text, so the operator does not need the tone sooner than that.
//
// The stream talks to the server through the server's own client library,
// driven by the feeding thread alone: its connection, its stream and the
// loop that carries their messages are that thread's own, so no other
// thread ever calls back into them, and closing the stream frees them with
// nothing left in flight. (Qt's sound output lets the client library's
// thread call back into a sink after it was deleted, and tears its
// connection down at exit without the library's lock: both crashed.)
//
// Threading contract: an AudioTone is created and destroyed on the main
// thread. The stream lives on a feeding thread of its own with its own
// event loop; a given set-up function runs first on that thread (it asks
// for real-time scheduling), and once the stream is open the thread waits
// on nothing but the generator's short lock, never on the keyer, the window
// or the server. toneOn/toneOff
// (any thread) only queue a gate change in the generator and return at
// once. The destructor closes the stream on its thread, then joins the
// thread. Without a sound server, or when the stream fails, the tone is
// silent; nothing else changes.

#include "platform/tone.h"
#include "platform/tonegen.h"

#include <QAudioFormat>
#include <QIODevice>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace platform {

// The source of the stream's bytes: the generator's samples in the
// stream's format (8-, 16- and 32-bit integers or floats, any number of
// channels, each channel the same). A read of n bytes renders n bytes.
class ToneStream final : public QIODevice {
    Q_OBJECT
public:
    ToneStream(std::shared_ptr<ToneGenerator> generator, const QAudioFormat &format,
               QObject *parent = nullptr);
    // Always unbuffered: a read-ahead would render samples before their time.
    bool open(OpenMode mode) override { return QIODevice::open(mode | Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxlen) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::shared_ptr<ToneGenerator> gen_;
    QAudioFormat format_;
    std::vector<float> mono_;
};

class AudioTone final : public ToneDevice {
public:
    // The buffer asked of the server; its depth is the tone's delay. A
    // PulseAudio server keeps three quarters of it (60 ms) and refills it in
    // quarters. Measured with 8 busy loops beside the program on 8 cores:
    // the feeding thread at real-time priority was held up by up to about
    // 30 ms, the server's refills by up to about 15; at 45 ms (60 asked)
    // the tone still had gaps now and then.
    static constexpr int kDepthMs = 80;
    static constexpr int kPreferredRate = 48000;
    static constexpr int kFeedMs = 4; // how often the buffer is topped up
    // When the sound card's clock has drifted this far from the monotonic
    // clock for a whole span, the delay is set back to the depth, once the
    // tone has been silent for kQuietMs.
    static constexpr int kRealignMs = 20;
    static constexpr int kDriftSpanMs = 2000;
    static constexpr int kQuietMs = 500;

    // Runs first on the feeding thread, once, before the constructor returns
    // (null: nothing).
    using ThreadSetup = std::function<void()>;

    // The sound server's default output, with the buffer asked of it.
    explicit AudioTone(ThreadSetup setup = {}, int depthMs = kDepthMs);
    ~AudioTone() override;
    AudioTone(const AudioTone &) = delete;
    AudioTone &operator=(const AudioTone &) = delete;

    // True while the stream plays (silence or tone).
    bool running() const { return running_; }
    // The output's name, or why there is no sound.
    QString status() const;
    // The format the stream plays: mono 16-bit at kPreferredRate (the
    // server converts it for the device).
    QAudioFormat format() const { return format_; }
    // The depth the stream's buffer got, in ms (0 without a stream).
    int depthMs() const { return depthMs_; }

    // What the stream went through: the times the server ran out of
    // samples (as it reports them) and the longest time between two top-ups
    // of the feeding thread, in ms.
    struct Health {
        int underruns = 0;
        int longestFeedGapMs = 0;
    };
    Health health() const { return {underruns_, longestGapMs_}; }

    void toneOn(int hz) override;
    void toneOff() override;

private:
    class Worker;
    QThread thread_;
    Worker *worker_ = nullptr;
    std::shared_ptr<ToneGenerator> gen_;
    QAudioFormat format_;
    std::atomic<bool> running_{false};
    std::atomic<int> depthMs_{0};
    std::atomic<int> underruns_{0};
    std::atomic<int> longestGapMs_{0};
    QString status_;
};

} // namespace platform
