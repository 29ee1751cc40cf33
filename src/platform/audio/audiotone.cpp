#include "platform/audio/audiotone.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>

namespace platform {

ToneStream::ToneStream(std::shared_ptr<ToneGenerator> generator, const QAudioFormat &format,
                       QObject *parent)
    : QIODevice(parent), gen_(std::move(generator)), format_(format) {}

qint64 ToneStream::bytesAvailable() const {
    // Whatever is asked for can be rendered.
    return QIODevice::bytesAvailable() + qint64(format_.bytesPerFrame()) * gen_->sampleRate();
}

qint64 ToneStream::readData(char *data, qint64 maxlen) {
    const int frameBytes = format_.bytesPerFrame();
    const int channels = std::max(1, format_.channelCount());
    if (frameBytes <= 0)
        return -1;
    const qint64 frames = maxlen / frameBytes;
    if (frames <= 0)
        return 0;
    mono_.resize(size_t(frames));
    gen_->render(mono_.data(), frames);
    char *p = data;
    for (qint64 i = 0; i < frames; ++i) {
        const float v = mono_[size_t(i)];
        for (int c = 0; c < channels; ++c) {
            switch (format_.sampleFormat()) {
            case QAudioFormat::UInt8: {
                const quint8 s = quint8(std::lround(128.0f + v * 127.0f));
                std::memcpy(p, &s, 1);
                p += 1;
                break;
            }
            case QAudioFormat::Int16: {
                const qint16 s = qint16(std::lround(v * 32767.0f));
                std::memcpy(p, &s, 2);
                p += 2;
                break;
            }
            case QAudioFormat::Int32: {
                const qint32 s = qint32(std::lround(double(v) * 2147483647.0));
                std::memcpy(p, &s, 4);
                p += 4;
                break;
            }
            case QAudioFormat::Float:
                std::memcpy(p, &v, 4);
                p += 4;
                break;
            default:
                return -1;
            }
        }
    }
    return frames * frameBytes;
}

namespace {
std::chrono::nanoseconds monotonicNow() {
    return std::chrono::steady_clock::now().time_since_epoch();
}
} // namespace

// Owns the connection to the sound server and its stream, on the feeding
// thread. The loop that carries the server's messages is not given a
// thread: the feeding thread runs it without waiting at every top-up (and
// waiting, while it opens), so every callback of the client library runs on
// this thread, between two top-ups.
class AudioTone::Worker : public QObject {
public:
    Worker(AudioTone *owner, ThreadSetup setup, int depthMs, QByteArray client)
        : owner_(owner), setup_(std::move(setup)), wantedDepthMs_(depthMs),
          client_(std::move(client)) {}

    // On the feeding thread.
    QString open() {
        if (setup_)
            setup_();
        setup_ = nullptr; // it may refer to what its caller held only meanwhile
        const QAudioFormat f = owner_->format_;
        frameBytes_ = f.bytesPerFrame();
        if (!connectServer())
            return QStringLiteral("немає звукового виводу");
        const QString output = defaultOutput();
        if (output.isEmpty())
            return QStringLiteral("немає звукового виводу");
        if (!connectStream(f))
            return output + QStringLiteral(": не відкривається");
        const pa_buffer_attr *got = pa_stream_get_buffer_attr(playback_);
        owner_->depthMs_ = got ? int(f.durationForBytes(got->tlength) / 1000) : 0;
        const int rate = f.sampleRate();
        realign_ = qint64(kRealignMs) * rate / 1000;
        quiet_ = qint64(kQuietMs) * rate / 1000;
        span_ = qint64(kDriftSpanMs) * rate / 1000;
        stream_ = new ToneStream(owner_->gen_, f, this);
        stream_->open(QIODevice::ReadOnly);
        timer_ = new QTimer(this);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, this, [this] { feed(); });
        timer_->start(kFeedMs);
        feed();
        return output;
    }

    // Tops the buffer up with the samples whose time has come.
    void feed() {
        if (!playback_)
            return;
        const auto now = monotonicNow();
        if (lastFeed_.count() > 0) {
            const int gap = int((now - lastFeed_).count() / 1000000);
            if (gap > owner_->longestGapMs_)
                owner_->longestGapMs_ = gap;
        }
        lastFeed_ = now;
        pump(); // the room the server gave since the last top-up
        if (pa_stream_get_state(playback_) != PA_STREAM_READY)
            return;
        const size_t writable = pa_stream_writable_size(playback_);
        if (writable == size_t(-1))
            return;
        const qint64 room = qint64(writable) / frameBytes_;
        ToneGenerator &gen = *owner_->gen_;
        if (!gen.anchored()) {
            // The first room the server gives is the buffer's depth: the
            // clock is tied to the stream so that it fills the buffer.
            if (room <= 0)
                return;
            gen.anchor(monotonicNow(), room);
        }
        qint64 due = gen.due(monotonicNow());
        driftCheck(gen, room - due);
        if (shift_ != 0 && gen.realign(shift_, quiet_)) {
            due += shift_;
            shift_ = 0;
            spanStart_ = -1;
        }
        const qint64 n = std::min(due, room);
        if (n <= 0)
            return;
        buffer_.resize(n * frameBytes_);
        const qint64 got = stream_->read(buffer_.data(), buffer_.size());
        if (got > 0 && pa_stream_write(playback_, buffer_.constData(), size_t(got), nullptr, 0,
                                       PA_SEEK_RELATIVE) == 0)
            pump(); // sent now, not at the next top-up
    }

    // The room the server gives grows in its blocks, the samples due grow
    // with the clock: from one top-up to the next their difference swings
    // by a block, and a stall of the server or of this thread swings it
    // further for a moment. Only when it stays off to one side for a whole
    // span has the card's clock drifted from the monotonic clock: then the
    // mapping is moved by what it stayed off (once the tone is quiet).
    void driftCheck(ToneGenerator &gen, qint64 roomLessDue) {
        const qint64 pos = gen.position();
        if (spanStart_ < 0) {
            spanStart_ = pos;
            spanMin_ = spanMax_ = roomLessDue;
            return;
        }
        spanMin_ = std::min(spanMin_, roomLessDue);
        spanMax_ = std::max(spanMax_, roomLessDue);
        if (pos - spanStart_ < span_)
            return;
        if (spanMin_ > realign_)
            shift_ = spanMin_; // the card plays faster: the buffer drains
        else if (spanMax_ < -realign_)
            shift_ = spanMax_; // slower: samples wait for room
        spanStart_ = -1;
    }

    // On the feeding thread: the timer first (no more writes), then the
    // stream, the connection and their loop. Nothing of them runs after
    // this: their callbacks only ever ran inside pump() and the waits of
    // open(), on this thread. The server drops the stream with the
    // connection.
    void close() {
        delete timer_;
        timer_ = nullptr;
        if (playback_) {
            pa_stream_set_state_callback(playback_, nullptr, nullptr);
            pa_stream_set_underflow_callback(playback_, nullptr, nullptr);
            pa_stream_disconnect(playback_);
            pa_stream_unref(playback_);
            playback_ = nullptr;
        }
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        if (loop_) {
            pa_mainloop_free(loop_);
            loop_ = nullptr;
        }
        delete stream_;
        stream_ = nullptr;
        owner_->running_ = false;
    }

private:
    // Handles what the server sent and sends what was written, without
    // waiting: as long as the loop finds something to do.
    void pump() {
        while (pa_mainloop_iterate(loop_, 0, nullptr) > 0) {
        }
    }

    // Runs the loop, waiting for the server, until `done()` says true
    // (ready) or false (failed).
    template <typename Done> bool waitFor(Done done) {
        for (;;) {
            if (const std::optional<bool> r = done())
                return *r;
            if (pa_mainloop_iterate(loop_, 1, nullptr) < 0)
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
    // desktop's session).
    bool connectServer() {
        loop_ = pa_mainloop_new();
        if (!loop_)
            return false;
        context_ = pa_context_new(pa_mainloop_get_api(loop_), client_.constData());
        if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
            return false;
        return waitFor([this] {
            const pa_context_state_t s = pa_context_get_state(context_);
            return outcome(s == PA_CONTEXT_READY, PA_CONTEXT_IS_GOOD(s));
        });
    }

    // The server's default output: its name in sink_, its description
    // returned (empty when the server has none).
    QString defaultOutput() {
        struct Found {
            QByteArray name;
            QString description;
        } found;
        // Until the query's callbacks are through, or the query is given up
        // with the connection.
        auto wait = [this](pa_operation *o) {
            if (!o)
                return false;
            const bool ok = waitFor([o] {
                const pa_operation_state_t s = pa_operation_get_state(o);
                return outcome(s == PA_OPERATION_DONE, s == PA_OPERATION_RUNNING);
            });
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
    bool connectStream(const QAudioFormat &f) {
        pa_sample_spec sampleSpec{};
        sampleSpec.format = PA_SAMPLE_S16NE;
        sampleSpec.rate = uint32_t(f.sampleRate());
        sampleSpec.channels = uint8_t(f.channelCount());
        if (!pa_sample_spec_valid(&sampleSpec))
            return false;
        // The stream's name in the desktop's volume control.
        playback_ = pa_stream_new(context_, "Самоконтроль", &sampleSpec, nullptr);
        if (!playback_)
            return false;
        pa_stream_set_state_callback(
            playback_,
            [](pa_stream *s, void *self) {
                static_cast<Worker *>(self)->owner_->running_ =
                    pa_stream_get_state(s) == PA_STREAM_READY;
            },
            this);
        pa_stream_set_underflow_callback(
            playback_,
            [](pa_stream *, void *self) { ++static_cast<Worker *>(self)->owner_->underruns_; },
            this);
        pa_buffer_attr want;
        want.maxlength = want.prebuf = want.minreq = want.fragsize = uint32_t(-1);
        want.tlength = uint32_t(f.bytesForDuration(qint64(wantedDepthMs_) * 1000));
        const auto flags =
            pa_stream_flags_t(PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(playback_, sink_.constData(), &want, flags, nullptr,
                                       nullptr) < 0)
            return false;
        return waitFor([this] {
            const pa_stream_state_t s = pa_stream_get_state(playback_);
            return outcome(s == PA_STREAM_READY, PA_STREAM_IS_GOOD(s));
        });
    }

    AudioTone *owner_;
    ThreadSetup setup_;
    int wantedDepthMs_;
    QByteArray client_; // the program's name at the server
    pa_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
    pa_stream *playback_ = nullptr;
    QByteArray sink_;
    ToneStream *stream_ = nullptr;
    QTimer *timer_ = nullptr;
    QByteArray buffer_;
    int frameBytes_ = 0;
    qint64 realign_ = 0;
    qint64 quiet_ = 0;
    qint64 span_ = 0;
    qint64 spanStart_ = -1;
    qint64 spanMin_ = 0;
    qint64 spanMax_ = 0;
    qint64 shift_ = 0; // to move the mapping by once quiet
    std::chrono::nanoseconds lastFeed_{0};
};

AudioTone::AudioTone(ThreadSetup setup, int depthMs) {
    format_.setSampleRate(kPreferredRate);
    format_.setChannelCount(1);
    format_.setSampleFormat(QAudioFormat::Int16);
    gen_ = std::make_shared<ToneGenerator>(format_.sampleRate());
    thread_.setObjectName(QStringLiteral("sidetone"));
    worker_ =
        new Worker(this, std::move(setup), depthMs, QCoreApplication::applicationName().toUtf8());
    worker_->moveToThread(&thread_);
    thread_.start();
    QMetaObject::invokeMethod(
        worker_, [this] { status_ = worker_->open(); }, Qt::BlockingQueuedConnection);
}

AudioTone::~AudioTone() {
    // Close the stream on its thread, then join the thread: after this no
    // part of the stream runs, and the worker's queued events go with it.
    QMetaObject::invokeMethod(
        worker_, [this] { worker_->close(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete worker_;
    worker_ = nullptr;
}

QString AudioTone::status() const {
    return status_;
}

void AudioTone::toneOn(int hz) {
    if (gen_)
        gen_->key(true, hz, monotonicNow());
}

void AudioTone::toneOff() {
    if (gen_)
        gen_->key(false, 0, monotonicNow());
}

} // namespace platform
