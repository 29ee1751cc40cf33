#include "platform/audio/audiotone.h"

#include "platform/audio/nullsink.h"
#include "platform/audio/toneshape.h"

#include <QtTest>

#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// What a sink has taken ahead of its device when it is suspended, it throws
// away: up to a block of its own.
constexpr double kSinkAheadMs = 25;

// PULSE_SERVER set to `server` for the life of the object.
class ServerOverride {
public:
    explicit ServerOverride(const QByteArray &server)
        : had_(qEnvironmentVariableIsSet("PULSE_SERVER")), old_(qgetenv("PULSE_SERVER")) {
        qputenv("PULSE_SERVER", server);
    }
    ~ServerOverride() {
        if (had_)
            qputenv("PULSE_SERVER", old_);
        else
            qunsetenv("PULSE_SERVER");
    }

private:
    bool had_;
    QByteArray old_;
};

// A sound server that takes every connection and never answers (stopped,
// hung, or far away): a socket that listens and is never read.
class MuteServer {
public:
    MuteServer() {
        path_ = dir_.filePath("native").toLocal8Bit();
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path_.constData(), sizeof a.sun_path - 1);
        ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
              listen(fd_, 64) == 0;
    }
    ~MuteServer() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return ok_; }
    QByteArray address() const { return "unix:" + path_; }

private:
    QTemporaryDir dir_;
    QByteArray path_;
    int fd_ = -1;
    bool ok_ = false;
};

} // namespace

class TestAudioTone : public QObject {
    Q_OBJECT
    NullSink sink_;
    QString sinkError_;
    bool noServer_ = false;

    // True once the recording holds tone after sample `from`.
    bool soundsAfter(size_t from) {
        const auto &s = sink_.samples();
        return std::any_of(s.begin() + qsizetype(std::min(from, s.size())), s.end(),
                           [](qint16 v) { return v != 0; });
    }

    // How the sound server is disturbed amid a take (Silence: not at all,
    // only the keying pauses).
    enum class Stall { None, ServerHeld, SinkSuspended, Silence };

    // One take: keys the pattern, waits for its recording and compares it
    // with the generated tone. Empty when it matches; else the fault. With
    // a stall of `stallMs`, the sound server is held up, or its sink
    // suspended, that long in a long gap amid the pattern, after the
    // elements before it have been played (or nothing happens but the
    // gap); `stood` gets the least and the most time a suspended sink
    // stood still.
    QString keyAndCompare(AudioTone &tone, Stall stall = Stall::None, int stallMs = 0,
                          std::pair<double, double> *stood = nullptr) {
        const size_t from = sink_.samples().size();
        // (silence before, tone) in ms: short and long elements and gaps.
        constexpr size_t kHeld = 3; // the element after the stall
        const std::vector<std::pair<int, int>> pattern = {
            {30, 36}, {36, 108}, {36, 36}, {stallMs > 0 ? 250 + stallMs : 100, 200},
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
                if (stall != Stall::None && stall != Stall::Silence && keyed.size() == kHeld) {
                    std::this_thread::sleep_until(t + std::chrono::milliseconds(100));
                    if (stall == Stall::ServerHeld)
                        sink_.hold(stallMs);
                    else if (stood)
                        *stood = sink_.suspend(stallMs);
                }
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
        // A suspended sink's recording misses the time it stood still: the
        // elements after it keep the delay of the first of them.
        toneshape::Element first;
        size_t firstIndex = 0;
        for (size_t i = 0; i < b.size(); ++i) {
            const Keyed &k = keyed[i];
            const double want = samples(k.off - k.on);
            const auto e = toneshape::match(s, b[i], NullSink::kRate, 800, qint64(want));
            if (i == 0 || (stall == Stall::SinkSuspended && i == kHeld)) {
                first = e;
                firstIndex = i;
            }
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
            const Keyed &k0 = keyed[firstIndex];
            const double shift = double(e.keyDown - first.keyDown) - samples(k.on - k0.on);
            if (std::abs(shift) > period + samples(k.slack + k0.slack))
                return where + QStringLiteral(", moved by %1 samples").arg(shift) + stream;
        }
        return {};
    }

private slots:
    // The server first, before anything asks Qt for audio devices.
    void initTestCase() { sinkError_ = sink_.start(&noServer_); }

    // The stream's samples as the server gets them: silence until keyed,
    // then the tone at half of full scale.
    void streamSamples() {
        auto gen = std::make_shared<ToneGenerator>(AudioTone::kRate);
        ToneStream stream(gen);
        std::vector<qint16> quiet(size_t(AudioTone::kRate / 20));
        stream.render(quiet.data(), qint64(quiet.size()));
        QVERIFY(std::all_of(quiet.begin(), quiet.end(), [](qint16 v) { return v == 0; }));

        gen->keyAtSample(true, 800, gen->position());
        std::vector<qint16> tone(size_t(AudioTone::kRate / 10));
        stream.render(tone.data(), qint64(tone.size()));
        int peak = 0, up = 0;
        for (size_t i = 1; i < tone.size(); ++i) {
            peak = std::max(peak, std::abs(int(tone[i])));
            up += tone[i - 1] < 0 && tone[i] >= 0;
        }
        QVERIFY2(peak > 16000 && peak <= 16384, qPrintable(QString::number(peak)));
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
    // Held: the server is held up for longer than the buffer's depth amid
    // the pattern (its sink then catches up, running the stream dry). The
    // elements after it keep the delay of those before it: nothing keyed
    // meanwhile is played late.
    //
    // Suspended: the sink stands still amid the pattern and does not catch
    // up, so what was keyed meanwhile would play late: it is dropped, as
    // much as the sink stood still, and the elements after it keep one
    // delay. (The recording stands still with the sink, so it cannot show
    // the delay against the time before; the simulated server's tests do.)
    //
    // Silence: the keying pauses for two seconds, which the stream spends
    // playing silence with few top-ups; the element keyed next wakes it
    // and, like those after it, keeps the delay of those before.
    //
    // On a heavily loaded machine the sound server itself is now and then
    // held up past the stream's buffer: it runs dry, plays a block of
    // silence, and its recovery may repeat a block in the recording. A take
    // that fails while the stream provably did its part (every top-up, which
    // also sends the samples, within the buffer's depth) is taken again, up
    // to three times; a take on a machine that held the feeding thread
    // longer than the buffer lasts proves nothing: the row is skipped.
    void nullSinkCapture_data() {
        QTest::addColumn<int>("stall");
        QTest::addColumn<int>("stallMs");
        QTest::newRow("steady") << int(Stall::None) << 0;
        QTest::newRow("server held 100 ms") << int(Stall::ServerHeld) << 100;
        QTest::newRow("sink suspended 300 ms") << int(Stall::SinkSuspended) << 300;
        QTest::newRow("silence 2 s") << int(Stall::Silence) << 2000;
    }
    void nullSinkCapture() {
        QFETCH(int, stall);
        QFETCH(int, stallMs);
        if (!sinkError_.isEmpty()) {
            if (noServer_)
                QSKIP("no PulseAudio server here");
            QFAIL(qPrintable(sinkError_));
        }
        AudioTone tone([](const auto &) {
            raiseToRealtime();
            return QString();
        });
        QTRY_VERIFY2_WITH_TIMEOUT(tone.running(), qPrintable(tone.status()), 10000);
        QVERIFY(tone.depthMs() > 0);
        QString fault;
        for (int take = 1; take <= 3; ++take) {
            const qint64 droppedBefore = tone.health().droppedSamples;
            std::pair<double, double> stood{0, 0};
            fault = keyAndCompare(tone, Stall(stall), stallMs, &stood);
            if (fault.isEmpty() && Stall(stall) == Stall::SinkSuspended) {
                QVERIFY2(stood.first >= 0, "pactl cannot suspend the sink");
                const double droppedMs =
                    double(tone.health().droppedSamples - droppedBefore) * 1000 / AudioTone::kRate;
                if (droppedMs < stood.first - kSinkAheadMs || droppedMs > stood.second + 5)
                    fault = QStringLiteral("%1 ms dropped, the sink stood still %2 to %3 ms")
                                .arg(droppedMs)
                                .arg(stood.first)
                                .arg(stood.second);
            }
            if (fault.isEmpty())
                return;
            if (tone.health().longestFeedGapMs >= tone.depthMs())
                QSKIP(qPrintable(
                    QStringLiteral("this machine held the stream's feeding thread %1 ms, longer "
                                   "than its %2 ms buffer: %3")
                        .arg(tone.health().longestFeedGapMs)
                        .arg(tone.depthMs())
                        .arg(fault)));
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
            QTRY_VERIFY2_WITH_TIMEOUT(tone.running(), qPrintable(tone.status()), 10000);
            const size_t from = sink_.samples().size();
            tone.toneOn(800);
            QTRY_VERIFY_WITH_TIMEOUT(soundsAfter(from), 10000);
        }
    }

    // The server stopped and started again (a desktop's sound restart):
    // the operator is told once, the stream tries again without telling
    // again, and the tone sounds again once the server is back.
    void serverRestart() {
        if (!sinkError_.isEmpty())
            QSKIP("no sound server");
        AudioTone tone;
        QSignalSpy silenced(&tone, &AudioTone::silenced);
        QTRY_VERIFY2_WITH_TIMEOUT(tone.running(), qPrintable(tone.status()), 10000);
        sink_.stop();
        QTRY_COMPARE_WITH_TIMEOUT(silenced.count(), 1, 10000);
        QVERIFY(!tone.running());
        const int tried = tone.health().attempts;
        QTRY_VERIFY_WITH_TIMEOUT(tone.health().attempts >= tried + 2,
                                 3 * AudioTone::kRetryMs + 5000);
        QVERIFY(!tone.running());

        sinkError_ = sink_.start();
        QVERIFY2(sinkError_.isEmpty(), qPrintable(sinkError_));
        QTRY_VERIFY2_WITH_TIMEOUT(tone.running(), qPrintable(tone.status()),
                                  AudioTone::kRetryMs + 10000);
        const size_t from = sink_.samples().size();
        tone.toneOn(800);
        QTRY_VERIFY_WITH_TIMEOUT(soundsAfter(from), 10000);
        QCOMPARE(silenced.count(), 1);
    }

    // Closed while its set-up function still waits (for a real-time
    // request the service does not answer): the function is told to give
    // up, and the close waits for nothing else.
    void closeWhileTheSetUpWaits() {
        std::atomic<bool> waiting{false}, gaveUp{false};
        auto tone = std::make_unique<AudioTone>([&](const std::function<bool()> &closing) {
            waiting = true;
            while (!closing())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            gaveUp = true;
            return QString();
        });
        QTRY_VERIFY(waiting.load());
        QElapsedTimer t;
        t.start();
        tone.reset();
        QVERIFY2(t.elapsed() < 200, qPrintable(QString::number(t.elapsed())));
        QVERIFY(gaveUp);
    }

    // Without a server where the client set-up points, and with one that
    // takes the connection and never answers: creating the tone returns at
    // once, the operator is told why it is silent (once), keying it is
    // harmless, and it goes at once, also while it still waits for the
    // server.
    void withoutAnswer_data() {
        QTest::addColumn<bool>("mute");
        QTest::addColumn<QString>("why");
        QTest::newRow("no server") << false << QStringLiteral("немає звукового виводу");
        QTest::newRow("mute server") << true << QStringLiteral("звуковий сервер не відповідає");
    }
    void withoutAnswer() {
        QFETCH(bool, mute);
        QFETCH(QString, why);
        MuteServer server;
        QVERIFY(server.ok());
        QTemporaryDir nowhere;
        const ServerOverride use(mute ? server.address()
                                      : "unix:" + nowhere.filePath("native").toLocal8Bit());
        for (const bool waitForVerdict : {false, true}) {
            QElapsedTimer t;
            t.start();
            auto tone = std::make_unique<AudioTone>();
            QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
            QSignalSpy silenced(tone.get(), &AudioTone::silenced);
            tone->toneOn(800);
            tone->toneOff();
            if (waitForVerdict) {
                QVERIFY(silenced.wait(AudioTone::kOpenLimitMs + 10000));
                QCOMPARE(silenced.at(0).at(0).toString(), why);
                QCOMPARE(tone->status(), why);
                QVERIFY(!tone->running());
            } else if (mute) {
                // Still waiting for the server's answer.
                QTest::qWait(200);
                QVERIFY(!tone->running());
                QCOMPARE(silenced.count(), 0);
            }
            t.restart();
            tone.reset();
            QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        }
    }

    void cleanupTestCase() { sink_.stop(); }
};

QTEST_GUILESS_MAIN(TestAudioTone)
#include "test_audiotone.moc"
