#include "platform/audio/audiotone.h"

#include <QAudioSink>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <pthread.h>
#include <sched.h>

namespace platform {

QAudioFormat toneFormatFor(const QAudioDevice &device) {
    QAudioFormat f;
    f.setSampleRate(AudioTone::kPreferredRate);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    if (device.isNull() || device.isFormatSupported(f))
        return f;
    return device.preferredFormat();
}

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

class AudioTone::Worker : public QObject {
public:
    Worker(AudioTone *owner, ThreadSetup setup, int depthMs)
        : owner_(owner), setup_(std::move(setup)), wantedDepthMs_(depthMs) {}

    // On the feeding thread.
    QString open(const QAudioDevice &device) {
        if (setup_)
            setup_();
        setup_ = nullptr; // it may refer to what its caller held only meanwhile
        const QAudioFormat f = owner_->format_;
        frameBytes_ = f.bytesPerFrame();
        sink_ = new QAudioSink(device, f, this);
        sink_->setBufferSize(qsizetype(f.bytesForDuration(qint64(wantedDepthMs_) * 1000)));
        stream_ = new ToneStream(owner_->gen_, f, this);
        stream_->open(QIODevice::ReadOnly);
        QObject::connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State s) {
            if (!sink_)
                return; // queued before close() and delivered after it
            if (s == QAudio::IdleState && sink_->error() == QAudio::UnderrunError)
                ++owner_->underruns_;
            owner_->running_ = s == QAudio::ActiveState || s == QAudio::IdleState;
        });
        // Pushed, not pulled: the sink's pull mode reads ahead of the
        // keying, and how far depends on the server.
        io_ = sink_->start();
        if (!io_ || sink_->error() != QAudio::NoError || frameBytes_ <= 0) {
            io_ = nullptr;
            sink_->stop();
            return device.description() + QStringLiteral(": не відкривається");
        }
        shareScheduling();
        owner_->depthMs_ = int(f.durationForBytes(sink_->bufferSize()) / 1000);
        const int rate = f.sampleRate();
        realign_ = qint64(kRealignMs) * rate / 1000;
        quiet_ = qint64(kQuietMs) * rate / 1000;
        span_ = qint64(kDriftSpanMs) * rate / 1000;
        timer_ = new QTimer(this);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, this, [this] { feed(); });
        timer_->start(kFeedMs);
        feed();
        owner_->running_ = sink_->state() != QAudio::StoppedState;
        return device.description();
    }

    // The sound library carries the stream's data to the server and the
    // server's requests back on a thread of its own ("threaded-ml"), under
    // a lock that the feeding thread takes too: at a lower priority it
    // would be held up on a loaded machine, and the buffer with it. It gets
    // the feeding thread's scheduling where the process may set it.
    static void shareScheduling() {
        int policy = 0;
        sched_param param{};
        if (pthread_getschedparam(pthread_self(), &policy, &param) != 0 || policy == SCHED_OTHER)
            return;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "threaded-ml")
                sched_setscheduler(pid_t(tid.toLongLong()), policy, &param);
        }
    }

    // Tops the buffer up with the samples whose time has come.
    void feed() {
        if (!io_)
            return;
        ToneGenerator &gen = *owner_->gen_;
        const auto now = monotonicNow();
        if (lastFeed_.count() > 0) {
            const int gap = int((now - lastFeed_).count() / 1000000);
            if (gap > owner_->longestGapMs_)
                owner_->longestGapMs_ = gap;
        }
        lastFeed_ = now;
        const qint64 room = sink_->bytesFree() / frameBytes_;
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
        if (got > 0)
            io_->write(buffer_.constData(), got);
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
    // sink (its server stream disconnected, its signals with it), then the
    // source.
    void close() {
        delete timer_;
        timer_ = nullptr;
        if (sink_) {
            QObject::disconnect(sink_, nullptr, this, nullptr);
            // The buffer filled up with the tone's fall and silence: the
            // server does not run dry (and report it from its own thread)
            // while the stream is being stopped.
            const qint64 room = io_ ? sink_->bytesFree() / frameBytes_ * frameBytes_ : 0;
            if (room > 0) {
                owner_->gen_->keyAtSample(false, 0, owner_->gen_->position());
                buffer_.resize(room);
                const qint64 got = stream_->read(buffer_.data(), room);
                if (got > 0)
                    io_->write(buffer_.constData(), got);
            }
            io_ = nullptr;
            sink_->stop();
        }
        io_ = nullptr;
        delete sink_;
        sink_ = nullptr;
        delete stream_;
        stream_ = nullptr;
        owner_->running_ = false;
    }

private:
    AudioTone *owner_;
    ThreadSetup setup_;
    int wantedDepthMs_;
    QAudioSink *sink_ = nullptr;
    ToneStream *stream_ = nullptr;
    QIODevice *io_ = nullptr;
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

AudioTone::AudioTone(ThreadSetup setup)
    : AudioTone(QMediaDevices::defaultAudioOutput(), std::move(setup)) {}

AudioTone::AudioTone(const QAudioDevice &device, ThreadSetup setup, int depthMs) {
    if (device.isNull()) {
        status_ = QStringLiteral("немає звукового виводу");
        return;
    }
    format_ = toneFormatFor(device);
    gen_ = std::make_shared<ToneGenerator>(format_.sampleRate());
    thread_.setObjectName(QStringLiteral("sidetone"));
    worker_ = new Worker(this, std::move(setup), depthMs);
    worker_->moveToThread(&thread_);
    thread_.start();
    QMetaObject::invokeMethod(
        worker_, [this, device] { status_ = worker_->open(device); }, Qt::BlockingQueuedConnection);
}

AudioTone::~AudioTone() {
    if (!worker_)
        return;
    // Stop and delete the stream on its thread, then join the thread: after
    // this no part of the stream runs, and the worker's queued events go
    // with it.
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
