#include "platform/audio/audiotone.h"

#include <QtTest>

#include <cmath>
#include <cstring>

using namespace platform;

namespace {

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
private slots:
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

    void noDeviceIsSilent() {
        // The machine without sound: the tone is silent, and keying it is
        // harmless.
        AudioTone tone{QAudioDevice()};
        QVERIFY(!tone.running());
        QVERIFY(!tone.status().isEmpty());
        tone.toneOn(800);
        tone.toneOff();
    }
};

QTEST_GUILESS_MAIN(TestAudioTone)
#include "test_audiotone.moc"
