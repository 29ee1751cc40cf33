#include "platform/audio/audiotone.h"

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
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

    // The whole path on a sound server without a sound card: a PulseAudio
    // server of the test's own with a null sink, whose monitor is recorded.
    // Runs first, before anything asks Qt for the audio devices.
    void nullSinkCapture() {
        const QString server = QStandardPaths::findExecutable("pulseaudio");
        const QString recorder = QStandardPaths::findExecutable("parecord");
        if (server.isEmpty() || recorder.isEmpty())
            QSKIP("no PulseAudio server here");
        QTemporaryDir dir;
        const QString socket = dir.filePath("native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path());
        env.insert("XDG_RUNTIME_DIR", dir.path());
        env.insert("PULSE_SERVER", "unix:" + socket);
        QProcess pulse;
        pulse.setProcessEnvironment(env);
        pulse.start(server, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                             "--log-target=stderr", "-L",
                             "module-native-protocol-unix auth-anonymous=1 socket=" + socket, "-L",
                             "module-null-sink sink_name=quilltest rate=48000"});
        QVERIFY(pulse.waitForStarted());
        auto stop = qScopeGuard([&] {
            pulse.terminate();
            if (!pulse.waitForFinished(5000))
                pulse.kill();
        });
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());

        QProcess rec;
        rec.setProcessEnvironment(env);
        rec.start(recorder, {"--raw", "--device=quilltest.monitor", "--rate=48000", "--channels=1",
                             "--format=s16le"});
        QVERIFY(rec.waitForStarted());
        auto stopRec = qScopeGuard([&] {
            rec.terminate();
            if (!rec.waitForFinished(5000))
                rec.kill();
        });
        QByteArray raw;
        auto captured = [&] {
            raw += rec.readAllStandardOutput();
            std::vector<qint16> s(size_t(raw.size() / 2));
            std::memcpy(s.data(), raw.constData(), s.size() * 2);
            return s;
        };
        auto loudFrom = [](const std::vector<qint16> &s, size_t from) {
            for (size_t i = from; i < s.size(); ++i)
                if (s[i] != 0)
                    return i;
            return s.size();
        };

        AudioTone tone;
        QVERIFY2(tone.running(), qPrintable(tone.status()));
        QTRY_VERIFY_WITH_TIMEOUT(captured().size() > 4800, 10000); // the recording runs
        const size_t before = captured().size();
        tone.toneOn(800);
        // Wait until a tenth of a second of the tone has been recorded.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto s = captured();
                const size_t on = loudFrom(s, before);
                return on < s.size() && s.size() - on > 4800;
            }(),
            10000);
        tone.toneOff();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto s = captured();
                const size_t n = s.size();
                if (n < 4800)
                    return false;
                for (size_t i = n - 4800; i < n; ++i)
                    if (s[i] != 0)
                        return false;
                return true;
            }(),
            10000);
        const auto s = captured();
        const size_t on = loudFrom(s, before);
        size_t off = s.size();
        while (off > on && s[off - 1] == 0)
            --off;
        QVERIFY(off - on > 4800);
        // The frequency from the median period between upward zero
        // crossings: a dropout of a loaded machine does not change it.
        int peak = 0;
        std::vector<size_t> ups;
        for (size_t i = on + 1; i < off; ++i) {
            peak = std::max(peak, std::abs(int(s[i])));
            if (s[i - 1] < 0 && s[i] >= 0)
                ups.push_back(i);
        }
        QVERIFY(ups.size() > 50);
        std::vector<size_t> periods;
        for (size_t i = 1; i < ups.size(); ++i)
            periods.push_back(ups[i] - ups[i - 1]);
        std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
        QCOMPARE(periods[periods.size() / 2], size_t(60)); // 48000 / 800
        QVERIFY2(peak > 15000 && peak < 17500, qPrintable(QString::number(peak)));
        // No click: the tone rises over milliseconds (a quarter of one
        // millisecond in, it is still below a thirtieth of its peak).
        for (size_t i = on; i < on + 12; ++i)
            QVERIFY2(std::abs(int(s[i])) < 550, qPrintable(QString::number(s[i])));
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
