#include "platform/audio/audiotone.h"

#include <QAudioSink>
#include <QMediaDevices>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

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
    // Endless: whatever the sink asks for is there.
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

class AudioTone::Worker : public QObject {
public:
    Worker(AudioTone *owner) : owner_(owner) {}

    // On the stream's thread.
    QString open(const QAudioDevice &device) {
        if (device.isNull())
            return QStringLiteral("немає звукового виводу");
        const QAudioFormat f = owner_->format_;
        sink_ = new QAudioSink(device, f, this);
        sink_->setBufferSize(qsizetype(f.bytesForDuration(kBufferMs * 1000)));
        stream_ = new ToneStream(owner_->gen_, f, this);
        stream_->open(QIODevice::ReadOnly);
        QObject::connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State s) {
            owner_->running_ = s == QAudio::ActiveState || s == QAudio::IdleState;
        });
        // Pushed, not pulled: the sink's pull mode waits for the source to
        // say it has data, and a tone source always has. The timer keeps
        // the small buffer topped up in small pieces.
        io_ = sink_->start();
        if (!io_ || sink_->error() != QAudio::NoError) {
            sink_->stop();
            return device.description() + QStringLiteral(": не відкривається");
        }
        timer_ = new QTimer(this);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, this, [this] { feed(); });
        timer_->start(kFeedMs);
        feed();
        owner_->running_ = sink_->state() != QAudio::StoppedState;
        return device.description();
    }
    void feed() {
        const qint64 free = sink_ ? sink_->bytesFree() : 0;
        if (free <= 0 || !io_)
            return;
        buffer_.resize(free);
        const qint64 n = stream_->read(buffer_.data(), free);
        if (n > 0)
            io_->write(buffer_.constData(), n);
    }
    void close() {
        // On the stream's thread: its timer and sink go with it.
        delete timer_;
        timer_ = nullptr;
        io_ = nullptr;
        if (sink_)
            sink_->stop();
        delete sink_;
        sink_ = nullptr;
        delete stream_;
        stream_ = nullptr;
    }

private:
    AudioTone *owner_;
    QAudioSink *sink_ = nullptr;
    ToneStream *stream_ = nullptr;
    QIODevice *io_ = nullptr;
    QTimer *timer_ = nullptr;
    QByteArray buffer_;
};

AudioTone::AudioTone() : AudioTone(QMediaDevices::defaultAudioOutput()) {}

AudioTone::AudioTone(const QAudioDevice &device) {
    if (device.isNull()) {
        status_ = QStringLiteral("немає звукового виводу");
        return;
    }
    format_ = toneFormatFor(device);
    gen_ = std::make_shared<ToneGenerator>(format_.sampleRate());
    thread_.setObjectName(QStringLiteral("sidetone"));
    worker_ = new Worker(this);
    worker_->moveToThread(&thread_);
    thread_.start();
    QMetaObject::invokeMethod(
        worker_, [this, device] { status_ = worker_->open(device); }, Qt::BlockingQueuedConnection);
}

AudioTone::~AudioTone() {
    if (!worker_)
        return;
    QMetaObject::invokeMethod(
        worker_, [this] { worker_->close(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete worker_;
}

QString AudioTone::status() const {
    return status_;
}

void AudioTone::toneOn(int hz) {
    if (gen_)
        gen_->key(true, hz, std::chrono::steady_clock::now().time_since_epoch());
}

void AudioTone::toneOff() {
    if (gen_)
        gen_->key(false, 0, std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace platform
