#include "platform/audio/audiotone.h"

#include "platform/audio/nullsink.h"
#include "platform/audio/toneshape.h"

#include <QtTest>

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

using namespace platform;
using Nanos = std::chrono::nanoseconds;

namespace {

Nanos now() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

// As the keyer and the sidetone's feeding thread do where the system lets
// them, but above the keyer threads of other tests, which busy-wait at
// their priority; without the right the test runs all the same.
void raiseToRealtime() {
    sched_param p{};
    p.sched_priority = NullSink::kClientPriority;
    pthread_setschedparam(pthread_self(), SCHED_RR, &p);
}

QAudioFormat format(int rate, int channels, QAudioFormat::SampleFormat sf) {
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    f.setSampleFormat(sf);
    return f;
}

double sampleValue(const char *p, QAudioFormat::SampleFormat sf) {
    switch (sf) {
    case QAudioFormat::UInt8:
        return (quint8(*p) - 128) / 127.0;
    case QAudioFormat::Int16: {
        qint16 v;
        std::memcpy(&v, p, 2);
        return v / 32767.0;
    }
    case QAudioFormat::Int32: {
        qint32 v;
        std::memcpy(&v, p, 4);
        return v / 2147483647.0;
    }
    case QAudioFormat::Float: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default:
        return 0;
    }
}

// What a sink would read: `ms` of the stream, converted back to -1..1 per
// channel.
std::vector<std::vector<double>> capture(ToneStream &stream, const QAudioFormat &f, int ms) {
    const QByteArray bytes = stream.read(f.bytesForDuration(qint64(ms) * 1000));
    std::vector<std::vector<double>> ch(size_t(f.channelCount()));
    const int bps = f.bytesPerSample();
    for (qsizetype i = 0; i + f.bytesPerFrame() <= bytes.size(); i += f.bytesPerFrame())
        for (int c = 0; c < f.channelCount(); ++c)
            ch[size_t(c)].push_back(sampleValue(bytes.constData() + i + c * bps, f.sampleFormat()));
    return ch;
}

} // namespace

class TestAudioTone : public QObject {
    Q_OBJECT
    NullSink sink_;
    QString sinkError_;
    bool noServer_ = false;

    // One take: keys the pattern, waits for its recording and compares it
    // with the generated tone. Empty when it matches; else the fault.
    QString keyAndCompare(AudioTone &tone) {
        const size_t from = sink_.samples().size();
        // (silence before, tone) in ms: short and long elements and gaps.
        const std::vector<std::pair<int, int>> pattern = {{30, 36}, {36, 108}, {36, 36}, {100, 200},
                                                          {12, 24}, {60, 60},  {250, 72}};
        struct Keyed {
            Nanos on, off, slack; // slack: the time both calls may lie off
        };
        std::vector<Keyed> keyed;
        std::thread keyer([&] {
            raiseToRealtime();
            auto t = std::chrono::steady_clock::now();
            auto call = [](auto fn, Nanos *at) {
                const Nanos a = now();
                fn();
                const Nanos b = now();
                *at = a + (b - a) / 2;
                return (b - a) / 2;
            };
            for (auto [gap, length] : pattern) {
                Keyed k;
                t += std::chrono::milliseconds(gap);
                std::this_thread::sleep_until(t);
                k.slack = call([&] { tone.toneOn(800); }, &k.on);
                t += std::chrono::milliseconds(length);
                std::this_thread::sleep_until(t);
                k.slack += call([&] { tone.toneOff(); }, &k.off);
                keyed.push_back(k);
            }
        });
        keyer.join();
        // Every element recorded, and a tenth of a second of silence after.
        const bool whole = QTest::qWaitFor(
            [&] {
                const auto &s = sink_.samples();
                const auto b = toneshape::bursts(s, qint64(from));
                return b.size() >= pattern.size() &&
                       qint64(s.size()) - b.back().last > NullSink::kRate / 10;
            },
            10000);
        const auto &s = sink_.samples();
        // Silence between the bursts (nothing else sounds), so none is
        // missing nor split.
        const auto b = toneshape::bursts(s, qint64(from));
        const QString stream =
            QStringLiteral(" (stream: %1 underruns, top-ups at most %2 ms apart)")
                .arg(tone.health().underruns)
                .arg(tone.health().longestFeedGapMs);
        if (!whole || b.size() != pattern.size())
            return QStringLiteral("%1 elements keyed, %2 sounded")
                       .arg(pattern.size())
                       .arg(b.size()) +
                   stream;

        const double rate = NullSink::kRate;
        const double period = rate / 800;
        auto samples = [&](Nanos d) { return std::chrono::duration<double>(d).count() * rate; };
        toneshape::Element first;
        for (size_t i = 0; i < b.size(); ++i) {
            const Keyed &k = keyed[i];
            const double want = samples(k.off - k.on);
            const auto e = toneshape::match(s, b[i], NullSink::kRate, 800, qint64(want));
            if (i == 0)
                first = e;
            const QString where = QStringLiteral("element %1: keyed %2 samples, sounded %3")
                                      .arg(i)
                                      .arg(want)
                                      .arg(e.length);
            if (e.maxError > 2)
                return where +
                       QStringLiteral(", differs by %1 from the generated tone").arg(e.maxError) +
                       stream;
            if (std::abs(double(e.length) - want) > period + samples(k.slack))
                return where + stream;
            // In its place: the delay of every key-down is the first one's.
            const double shift = double(e.keyDown - first.keyDown) - samples(k.on - keyed[0].on);
            if (std::abs(shift) > period + samples(k.slack + keyed[0].slack))
                return where + QStringLiteral(", moved by %1 samples").arg(shift) + stream;
        }
        return {};
    }

private slots:
    // The server first, before anything asks Qt for audio devices.
    void initTestCase() { sinkError_ = sink_.start(&noServer_); }

    // The stream as the sink reads it, in each sample format a device may
    // ask for: silence until keyed, then the tone on every channel alike.
    void streamFormats_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("sampleFormat");
        QTest::newRow("48k mono int16") << 48000 << 1 << int(QAudioFormat::Int16);
        QTest::newRow("44.1k stereo float") << 44100 << 2 << int(QAudioFormat::Float);
        QTest::newRow("48k stereo int32") << 48000 << 2 << int(QAudioFormat::Int32);
        QTest::newRow("8k mono uint8") << 8000 << 1 << int(QAudioFormat::UInt8);
    }
    void streamFormats() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, sampleFormat);
        const QAudioFormat f = format(rate, channels, QAudioFormat::SampleFormat(sampleFormat));
        auto gen = std::make_shared<ToneGenerator>(rate);
        ToneStream stream(gen, f);
        QVERIFY(stream.open(QIODevice::ReadOnly));
        QVERIFY(stream.bytesAvailable() > 0); // never runs dry

        const auto quiet = capture(stream, f, 50);
        QCOMPARE(quiet[0].size(), size_t(rate / 20));
        for (double v : quiet[0])
            QVERIFY(std::abs(v) < 0.01);

        gen->keyAtSample(true, 800, gen->position());
        const auto tone = capture(stream, f, 100);
        double peak = 0;
        int up = 0;
        for (size_t i = 1; i < tone[0].size(); ++i) {
            peak = std::max(peak, std::abs(tone[0][i]));
            up += tone[0][i - 1] < 0 && tone[0][i] >= 0;
            for (int c = 1; c < channels; ++c)
                QCOMPARE(tone[size_t(c)][i], tone[0][i]);
        }
        QVERIFY2(peak > 0.45 && peak < 0.55, qPrintable(QString::number(peak)));
        QVERIFY(std::abs(up - 80) <= 1); // 800 Hz for 100 ms
    }

    // The whole path on a sound server without a sound card: a server of
    // the test's own with a null sink, whose monitor is recorded. A keying
    // thread keys elements of various lengths; every one must come out
    // whole, sample for sample the generated tone of its keyed length (so
    // with its rise and fall, at its frequency and amplitude, without a
    // gap), keyed for its time to within one period, and in its place after
    // one constant delay. The keying thread is timed by the system's sleep:
    // the times it keyed at are taken before and after each call, and what
    // it was held up between them is allowed for.
    //
    // On a heavily loaded machine the sound server itself is now and then
    // held up past the stream's buffer: it runs dry, plays a block of
    // silence, and its recovery may repeat a block in the recording. A take
    // that fails while the stream provably did its part (every top-up, which
    // also sends the samples, within half the buffer's depth) is taken
    // again, up to three times; a take that fails with the stream late fails
    // the test at once.
    void nullSinkCapture() {
        if (!sinkError_.isEmpty()) {
            if (noServer_)
                QSKIP("no PulseAudio server here");
            QFAIL(qPrintable(sinkError_));
        }
        AudioTone tone([] { raiseToRealtime(); });
        QVERIFY2(tone.running(), qPrintable(tone.status()));
        QCOMPARE(tone.format().sampleRate(), NullSink::kRate);
        QCOMPARE(tone.format().channelCount(), 1);
        QVERIFY(tone.depthMs() > 0);
        QString fault;
        for (int take = 1; take <= 3; ++take) {
            fault = keyAndCompare(tone);
            if (fault.isEmpty())
                return;
            QVERIFY2(tone.health().longestFeedGapMs * 2 < tone.depthMs(), qPrintable(fault));
            qWarning("take %d disturbed by the sound server: %s", take, qPrintable(fault));
        }
        QFAIL(qPrintable(fault));
    }

    // Closing while the tone sounds, and opening again: the stream is
    // stopped and its thread joined before the object goes.
    void closeWhileSounding() {
        if (!sinkError_.isEmpty())
            QSKIP("no sound server");
        for (int i = 0; i < 3; ++i) {
            AudioTone tone;
            QVERIFY2(tone.running(), qPrintable(tone.status()));
            const size_t from = sink_.samples().size();
            tone.toneOn(800);
            QTRY_VERIFY_WITH_TIMEOUT(std::any_of(sink_.samples().begin() + qsizetype(from),
                                                 sink_.samples().end(),
                                                 [](qint16 v) { return v != 0; }),
                                     10000);
        }
    }

    void noServerIsSilent() {
        // The machine without sound (no server answers where the client
        // set-up points): the tone is silent, and keying it is harmless.
        QTemporaryDir nowhere;
        const bool had = qEnvironmentVariableIsSet("PULSE_SERVER");
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:" + nowhere.filePath("native").toLocal8Bit());
        const auto restore = qScopeGuard([&] {
            if (had)
                qputenv("PULSE_SERVER", server);
            else
                qunsetenv("PULSE_SERVER");
        });
        AudioTone tone;
        QVERIFY(!tone.running());
        QCOMPARE(tone.status(), QStringLiteral("немає звукового виводу"));
        tone.toneOn(800);
        tone.toneOff();
    }

    void cleanupTestCase() { sink_.stop(); }
};

QTEST_GUILESS_MAIN(TestAudioTone)
#include "test_audiotone.moc"
