#pragma once
// The sidetone on the sound card through Qt Multimedia: one output stream,
// opened once and kept running, that plays silence or the gated tone of a
// ToneGenerator. Its buffer is kept small (about 10 ms) and topped up every
// few milliseconds, so the tone follows the keying closely.
//
// Threading contract: an AudioTone is created and destroyed on the main
// thread. The stream lives on a thread of its own with its own event loop,
// so a busy window never starves it. toneOn/toneOff (any thread) only queue
// a gate change in the generator and return at once. Without an output
// device, or when the device fails, the tone is silent; nothing else
// changes.

#include "platform/tone.h"
#include "platform/tonegen.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QIODevice>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class QAudioSink;

namespace platform {

// The source of the stream's bytes: the generator's samples in the
// stream's format (8-, 16- and 32-bit integers or floats, any number of
// channels, each channel the same). It never runs dry.
class ToneStream final : public QIODevice {
    Q_OBJECT
public:
    ToneStream(std::shared_ptr<ToneGenerator> generator, const QAudioFormat &format,
               QObject *parent = nullptr);
    // Always unbuffered: a read-ahead would delay the tone.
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
    static constexpr int kBufferMs = 10;
    static constexpr int kPreferredRate = 48000;
    static constexpr int kFeedMs = 3; // how often the buffer is topped up

    // The system's default output.
    AudioTone();
    // A given output; a null device gives a silent tone.
    explicit AudioTone(const QAudioDevice &device);
    ~AudioTone() override;
    AudioTone(const AudioTone &) = delete;
    AudioTone &operator=(const AudioTone &) = delete;

    // True while the stream plays (silence or tone).
    bool running() const { return running_; }
    // The output's name, or why there is no sound.
    QString status() const;
    // The format the stream was opened with (invalid when none).
    QAudioFormat format() const { return format_; }

    void toneOn(int hz) override;
    void toneOff() override;

private:
    class Worker;
    QThread thread_;
    Worker *worker_ = nullptr;
    std::shared_ptr<ToneGenerator> gen_;
    QAudioFormat format_;
    std::atomic<bool> running_{false};
    QString status_;
};

// The format a tone stream asks of a device: mono 16-bit at 48 kHz where
// the device takes it, else the device's own preferred format.
QAudioFormat toneFormatFor(const QAudioDevice &device);

} // namespace platform
