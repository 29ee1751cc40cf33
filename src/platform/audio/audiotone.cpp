#include "platform/audio/audiotone.h"

#include "platform/audio/streamfeed.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QScopeGuard>
#include <QThread>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

namespace platform {

void ToneStream::render(qint16 *out, qint64 frames) {
    if (frames <= 0)
        return;
    mono_.resize(size_t(frames));
    gen_->render(mono_.data(), frames);
    for (qint64 i = 0; i < frames; ++i)
        out[i] = qint16(std::lround(mono_[size_t(i)] * 32767.0f));
}

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::nanoseconds monotonicNow() {
    return Clock::now().time_since_epoch();
}

constexpr pa_sample_spec kSpec{PA_SAMPLE_S16NE, uint32_t(AudioTone::kRate), 1};
constexpr qint64 kFrameBytes = 2;

} // namespace

// Owns the connection to the sound server and its stream, on the feeding
// thread. The loop that carries the server's messages is run by the
// feeding thread itself, between two top-ups (and while it opens, waiting
// for the server), so every callback of the client library runs on this
// thread.
class AudioTone::Worker {
public:
    Worker(AudioTone *owner, ThreadSetup setup, int depthMs, QByteArray client)
        : owner_(owner), setup_(std::move(setup)), wantedDepthMs_(depthMs),
          client_(std::move(client)), stream_(owner->gen_), feed_(*owner->gen_),
          wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Worker() {
        if (wake_ >= 0)
            ::close(wake_);
    }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // The feeding thread's whole life: open, play until the stream ends,
    // tell, sleep, open again; until stop().
    void run() {
        QString setupReport;
        if (setup_)
            setupReport = setup_([this] { return stopping(); });
        setup_ = nullptr; // what it holds goes on this thread
        bool told = false;
        bool first = true;
        while (!stopping()) {
            ++owner_->attempts_;
            QString output;
            QString why = open(first, &output);
            first = false;
            if (why.isEmpty()) {
                owner_->running_ = true;
                owner_->report(output, false, setupReport);
                told = false;
                why = play();
                owner_->running_ = false;
            }
            close();
            if (stopping())
                break;
            owner_->depthMs_ = 0;
            owner_->report(why, !told, setupReport);
            told = true;
            std::unique_lock lock(m_);
            cv_.wait_for(lock, std::chrono::milliseconds(kRetryMs), [this] { return stop_; });
        }
    }

    // Any thread: ends run() soon, wherever it waits. May be called again
    // (a wake-up given just before the loop waits may be lost).
    void stop() {
        std::lock_guard lock(m_);
        stop_ = true;
        if (loop_)
            pa_mainloop_wakeup(loop_);
        cv_.notify_all();
    }

    // Any thread (the keyer's): a gate change was queued. Wakes the feeding
    // thread if it rests, without a lock or a wait.
    void keyed() {
        if (resting_.exchange(false))
            eventfd_write(wake_, 1);
    }

private:
    bool stopping() {
        std::lock_guard lock(m_);
        return stop_;
    }

    // Empty when the stream is open (its output's description in *output);
    // else why not.
    QString open(bool mayAutospawn, QString *output) {
        const QString noOutput = QStringLiteral("немає звукового виводу");
        const QDeadlineTimer deadline(kOpenLimitMs);
        timedOut_ = false;
        auto fault = [&](const QString &why) {
            return timedOut_ ? QStringLiteral("звуковий сервер не відповідає") : why;
        };
        if (!connectServer(mayAutospawn, deadline))
            return fault(noOutput);
        *output = defaultOutput(deadline);
        if (output->isEmpty())
            return fault(noOutput);
        if (!connectStream(deadline))
            return fault(*output + QStringLiteral(": не відкривається"));
        const pa_buffer_attr *got = pa_stream_get_buffer_attr(playback_);
        if (!got)
            return *output + QStringLiteral(": не відкривається");
        owner_->depthMs_ = int(pa_bytes_to_usec(got->tlength, &kSpec) / 1000);
        started_ = false;
        reading_ = false;
        return {};
    }

    // Tops the buffer up every kFeedMs until the stream or the connection
    // ends (why) or stop() (empty). While the tone is silent with nothing
    // queued, and the feed needs no quick top-up, it rests between top-ups
    // as long as the buffer allows (StreamFeed::restInterval), so that an
    // idle sidetone costs next to nothing; a key change ends the rest at
    // once, and the buffer is full again before the tone's first sample is
    // due.
    QString play() {
        const auto every = std::chrono::milliseconds(kFeedMs);
        auto next = Clock::now();
        bool resting = false;
        Clock::time_point restFrom;
        Clock::duration rest{};
        const auto rouse = qScopeGuard([this] { resting_ = false; });
        for (;;) {
            if (stopping())
                return {};
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) ||
                !PA_STREAM_IS_GOOD(pa_stream_get_state(playback_)))
                return QStringLiteral("звуковий потік обірвався");
            const auto now = Clock::now();
            if (resting && (!resting_ || feed_.restInterval().count() == 0)) {
                // Keyed, or the server's answer calls for quick top-ups.
                resting = false;
                next = now;
            } else if (resting && requested_ && now - restFrom >= rest / 2) {
                // The server asked for samples and woke the thread anyway:
                // the top-up goes with it rather than waking it again.
                next = now;
            }
            if (now >= next) {
                // How long the buffer went without a top-up, less the rest
                // taken before (the time since the top-up was called for,
                // and the usual interval).
                const int gapMs = int((now - next + every) / std::chrono::milliseconds(1));
                if (gapMs > owner_->longestGapMs_)
                    owner_->longestGapMs_ = gapMs;
                feed();
                requested_ = false;
                rest = {};
                if (wake_ >= 0 && feed_.restInterval() > every) {
                    // Asked again once the flag is up: a key change made
                    // before it is seen then, one made after it clears the
                    // flag and wakes the loop.
                    resting_ = true;
                    rest = std::chrono::duration_cast<Clock::duration>(feed_.restInterval());
                }
                resting = rest > every;
                if (resting) {
                    restFrom = now;
                    next = now + rest;
                } else {
                    resting_ = false;
                    next = std::max(next + every, now);
                }
                continue; // what the top-up sent, the loop carries
            }
            const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(next - now);
            if (iterate(int(wait.count())) < 0)
                return QStringLiteral("звуковий потік обірвався");
        }
    }

    // Tops the buffer up with the samples whose time has come (StreamFeed
    // decides which), and asks the server where its device plays.
    void feed() {
        pump(); // the room the server gave since the last top-up
        if (pa_stream_get_state(playback_) != PA_STREAM_READY)
            return;
        const size_t writable = pa_stream_writable_size(playback_);
        if (writable == size_t(-1))
            return;
        const qint64 room = qint64(writable) / kFrameBytes;
        if (!started_) {
            // The first room the server gives is the buffer's depth: the
            // clock is tied to the stream so that it fills the buffer, and
            // the stream starts with it full.
            if (room <= 0)
                return;
            started_ = true;
            write(feed_.start(monotonicNow(), room));
            if (pa_operation *o = pa_stream_cork(playback_, 0, nullptr, nullptr))
                pa_operation_unref(o);
            pump();
            return;
        }
        write(feed_.topUp(monotonicNow(), room));
        owner_->dropped_ = feed_.dropped(); // by this stream and those before
        askWherePlaying();
    }

    void write(qint64 n) {
        if (n <= 0)
            return;
        samples_.resize(size_t(n));
        stream_.render(samples_.data(), n);
        if (pa_stream_write(playback_, samples_.data(), size_t(n * kFrameBytes), nullptr, 0,
                            PA_SEEK_RELATIVE) == 0)
            pump(); // sent now, not at the next top-up
    }

    // One question at a time; the answer comes in a later turn of the loop.
    void askWherePlaying() {
        const auto now = monotonicNow();
        if (reading_ || !feed_.wantsReading(now, asked_))
            return;
        pa_operation *o = pa_stream_update_timing_info(
            playback_,
            [](pa_stream *s, int ok, void *self) { static_cast<Worker *>(self)->answered(s, ok); },
            this);
        if (!o)
            return;
        pa_operation_unref(o);
        reading_ = true;
        asked_ = now;
        pump();
    }

    // The server's answer: the sample its device plays is its read index
    // less what the sink took ahead. Not while the stream runs dry (the
    // library then cuts the sink's share to what was played since), nor
    // right after.
    void answered(pa_stream *s, int ok) {
        reading_ = false;
        const auto now = monotonicNow();
        const pa_timing_info *i = ok ? pa_stream_get_timing_info(s) : nullptr;
        if (!i || !i->playing || i->read_index_corrupt || i->since_underrun < 0 ||
            pa_bytes_to_usec(uint64_t(i->since_underrun), &kSpec) <= i->sink_usec)
            return;
        const qint64 lead = qint64(i->sink_usec) * kRate / 1000000;
        feed_.played(i->read_index / kFrameBytes - lead, lead, asked_, now);
    }

    // The stream, the connection and their loop. Nothing of them runs after
    // this: their callbacks only ever ran inside this thread's iterations.
    // The server drops the stream with the connection.
    void close() {
        if (playback_) {
            pa_stream_set_state_callback(playback_, nullptr, nullptr);
            pa_stream_set_underflow_callback(playback_, nullptr, nullptr);
            pa_stream_set_write_callback(playback_, nullptr, nullptr);
            pa_stream_disconnect(playback_);
            pa_stream_unref(playback_);
            playback_ = nullptr;
        }
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        pa_mainloop *loop = nullptr;
        {
            std::lock_guard lock(m_);
            std::swap(loop, loop_);
        }
        if (loop)
            pa_mainloop_free(loop);
    }

    // One turn of the loop, waiting at most `timeoutUs` for the server.
    int iterate(int timeoutUs) {
        if (pa_mainloop_prepare(loop_, std::max(0, timeoutUs)) < 0 || pa_mainloop_poll(loop_) < 0)
            return -1;
        return pa_mainloop_dispatch(loop_);
    }

    // Handles what the server sent and sends what was written, without
    // waiting: as long as the loop finds something to do.
    void pump() {
        while (iterate(0) > 0) {
        }
    }

    // Runs the loop, waiting for the server, until `done()` says true
    // (ready) or false (failed), the deadline passes or stop() is called.
    template <typename Done> bool waitFor(Done done, const QDeadlineTimer &deadline) {
        for (;;) {
            if (const std::optional<bool> r = done())
                return *r;
            if (stopping())
                return false;
            const qint64 left = deadline.remainingTimeNSecs() / 1000;
            if (left <= 0) {
                timedOut_ = true;
                return false;
            }
            if (iterate(int(std::min<qint64>(left, kOpenLimitMs * 1000))) < 0)
                return false;
        }
    }

    // What waitFor() is told: ready, failed, or still on its way.
    static std::optional<bool> outcome(bool ready, bool good) {
        if (ready)
            return true;
        if (!good)
            return false;
        return std::nullopt;
    }

    // The server the user's client set-up names (PULSE_SERVER, the
    // desktop's session). A server is started only at the first try: a
    // retry waits for the desktop's own.
    bool connectServer(bool mayAutospawn, const QDeadlineTimer &deadline) {
        pa_mainloop *loop = pa_mainloop_new();
        if (!loop)
            return false;
        {
            std::lock_guard lock(m_);
            loop_ = loop;
        }
        pa_mainloop_api *api = pa_mainloop_get_api(loop_);
        // The keyer's wake-up, heard by the loop like the server (without
        // one, the thread never rests).
        if (wake_ >= 0 &&
            !api->io_new(
                api, wake_, PA_IO_EVENT_INPUT,
                [](pa_mainloop_api *, pa_io_event *, int fd, pa_io_event_flags_t, void *) {
                    eventfd_t n;
                    eventfd_read(fd, &n);
                },
                nullptr))
            return false;
        context_ = pa_context_new(api, client_.constData());
        const auto flags = mayAutospawn ? PA_CONTEXT_NOFLAGS : PA_CONTEXT_NOAUTOSPAWN;
        if (!context_ || pa_context_connect(context_, nullptr, flags, nullptr) < 0)
            return false;
        return waitFor(
            [this] {
                const pa_context_state_t s = pa_context_get_state(context_);
                return outcome(s == PA_CONTEXT_READY, PA_CONTEXT_IS_GOOD(s));
            },
            deadline);
    }

    // The server's default output: its name in sink_, its description
    // returned (empty when the server has none).
    QString defaultOutput(const QDeadlineTimer &deadline) {
        struct Found {
            QByteArray name;
            QString description;
        } found;
        // Until the query's callbacks are through, or the query is given up
        // with the connection.
        auto wait = [&](pa_operation *o) {
            if (!o)
                return false;
            const bool ok = waitFor(
                [o] {
                    const pa_operation_state_t s = pa_operation_get_state(o);
                    return outcome(s == PA_OPERATION_DONE, s == PA_OPERATION_RUNNING);
                },
                deadline);
            pa_operation_unref(o);
            return ok;
        };
        const bool named = wait(pa_context_get_server_info(
            context_,
            [](pa_context *, const pa_server_info *i, void *f) {
                if (i && i->default_sink_name)
                    static_cast<Found *>(f)->name = i->default_sink_name;
            },
            &found));
        if (!named || found.name.isEmpty())
            return {};
        const bool described = wait(pa_context_get_sink_info_by_name(
            context_, found.name.constData(),
            [](pa_context *, const pa_sink_info *i, int, void *f) {
                if (i && i->description)
                    static_cast<Found *>(f)->description = QString::fromUtf8(i->description);
            },
            &found));
        if (!described || found.description.isEmpty())
            return {};
        sink_ = found.name;
        return found.description;
    }

    // Playback on the default output, its buffer asked for as the depth.
    // It starts corked and without pre-buffering: the first top-up fills
    // the buffer and starts it, and from then on the server's read position
    // runs on with its clock, also while the buffer is empty, so that every
    // sample keeps its place on the timeline.
    bool connectStream(const QDeadlineTimer &deadline) {
        // The stream's name in the desktop's volume control.
        playback_ = pa_stream_new(context_, "Самоконтроль", &kSpec, nullptr);
        if (!playback_)
            return false;
        pa_stream_set_write_callback(
            playback_,
            [](pa_stream *, size_t, void *self) { static_cast<Worker *>(self)->requested_ = true; },
            this);
        pa_stream_set_underflow_callback(
            playback_,
            [](pa_stream *, void *self) { ++static_cast<Worker *>(self)->owner_->underruns_; },
            this);
        pa_buffer_attr want;
        want.maxlength = want.minreq = want.fragsize = uint32_t(-1);
        want.prebuf = 0;
        want.tlength = uint32_t(pa_usec_to_bytes(pa_usec_t(wantedDepthMs_) * 1000, &kSpec));
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
        if (pa_stream_connect_playback(playback_, sink_.constData(), &want, flags, nullptr,
                                       nullptr) < 0)
            return false;
        return waitFor(
            [this] {
                const pa_stream_state_t s = pa_stream_get_state(playback_);
                return outcome(s == PA_STREAM_READY, PA_STREAM_IS_GOOD(s));
            },
            deadline);
    }

    AudioTone *owner_;
    ThreadSetup setup_;
    const int wantedDepthMs_;
    const QByteArray client_; // the program's name at the server

    std::mutex m_;
    std::condition_variable cv_;
    // Shared under m_: stop() wakes the loop while it waits.
    bool stop_ = false;
    pa_mainloop *loop_ = nullptr;

    // The feeding thread's own.
    pa_context *context_ = nullptr;
    pa_stream *playback_ = nullptr;
    QByteArray sink_;
    ToneStream stream_;
    std::vector<qint16> samples_;
    bool timedOut_ = false;
    StreamFeed feed_;
    bool started_ = false;
    bool reading_ = false; // a question to the server is on its way
    std::chrono::nanoseconds asked_{0};

    bool requested_ = false; // the server asked for samples since the last top-up
    // The thread rests between top-ups: set by it, cleared by the keyer,
    // which then wakes it through the eventfd.
    std::atomic<bool> resting_{false};
    const int wake_;
};

AudioTone::AudioTone(ThreadSetup setup, int depthMs)
    : gen_(std::make_shared<ToneGenerator>(kRate)), status_(QStringLiteral("вивід відкривається")) {
    worker_ = std::make_unique<Worker>(this, std::move(setup), depthMs,
                                       QCoreApplication::applicationName().toUtf8());
    thread_.reset(QThread::create([w = worker_.get()] { w->run(); }));
    thread_->setObjectName(QStringLiteral("sidetone"));
    thread_->start();
}

AudioTone::~AudioTone() {
    // Wakes the thread until it has ended: after this no part of the
    // stream runs. A wake-up lost just before a wait is given again.
    do
        worker_->stop();
    while (!thread_->wait(QDeadlineTimer(20)));
}

void AudioTone::report(const QString &status, bool silencedNow, const QString &setup) {
    QMetaObject::invokeMethod(
        this,
        [this, status, silencedNow, setup] {
            status_ = status;
            setupReport_ = setup;
            emit stateChanged();
            if (silencedNow)
                emit silenced(status);
        },
        Qt::QueuedConnection);
}

void AudioTone::toneOn(int hz) {
    gen_->key(true, hz, monotonicNow());
    worker_->keyed();
}

void AudioTone::toneOff() {
    gen_->key(false, 0, monotonicNow());
    worker_->keyed();
}

} // namespace platform
