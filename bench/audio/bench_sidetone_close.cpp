// Opening and closing the sound-card sidetone stream under load, hundreds of
// times: a private PulseAudio server with a null sink, 16 threads keeping
// every core busy, and child processes of this program, four at a time,
// that each open the stream on the server and close it again 20 times, then
// end. Every other stream sounds the tone from its opening on; each is
// closed after a wait that varies from run to run (0 to 120 ms), so that the
// close meets the stream starting, sounding, running dry or refilling. The
// children run at the lowest priority (nice 19) beside the busy threads, and
// their feeding thread gets no real-time priority: a stream starved this way
// runs dry again and again, and the close meets the server's answers to it.
// A child that dies by a signal is a crash, one that runs past two minutes
// has hung.
// Prints the runs, the crashes and the times an open and a close took.
//
// An argument sets the number of runs (rounded up to whole children).

#include "busyload.h"
#include "platform/audio/audiotone.h"
#include "platform/audio/nullsink.h"
#include "timing.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kLoadThreads = 16;
constexpr int kDefaultRuns = 400;
constexpr int kRunsPerChild = 20;
constexpr int kLongestWaitMs = 120;
constexpr int kParallel = 4;
constexpr int kChildLimitMs = 120000; // a child still running then has hung
const char kChild[] = "--child";

// One child: `runs` opens and closes, starting with run `first`. Prints
// "open-ms close-ms" per run; exits 2 when a stream does not open.
int child(int first, int runs) {
    setpriority(PRIO_PROCESS, 0, 19); // the stream's threads inherit it
    for (int i = first; i < first + runs; ++i) {
        QElapsedTimer t;
        t.start();
        auto tone = std::make_unique<platform::AudioTone>();
        const bool opened = QTest::qWaitFor([&] { return tone->running(); }, 10000);
        const double openMs = bench::elapsedMs(t);
        if (!opened) {
            std::printf("no stream: %s\n", qPrintable(tone->status()));
            return 2;
        }
        if (i % 2 == 1)
            tone->toneOn(800);
        std::this_thread::sleep_for(std::chrono::milliseconds(i * 37 % (kLongestWaitMs + 1)));
        t.restart();
        tone.reset();
        std::printf("%.3f %.3f\n", openMs, bench::elapsedMs(t));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String(kChild))
        return child(args[2].toInt(), args[3].toInt());

    const int wanted = args.size() > 1 ? std::max(1, args[1].toInt()) : kDefaultRuns;
    NullSink sink;
    bool noServer = false;
    if (const QString why = sink.start(&noServer); !why.isEmpty()) {
        std::printf("bench_sidetone_close: %s\n", qPrintable(why));
        return 1;
    }

    bench::BusyLoad load(kLoadThreads);

    int runs = 0, crashes = 0, failures = 0, hung = 0;
    std::vector<double> opens, closes;
    struct Child {
        QProcess process;
        QElapsedTimer started;
    };
    auto finished = [&](QProcess &p) {
        if (p.exitStatus() == QProcess::CrashExit) {
            ++crashes;
            std::printf("  a child died by signal %d\n", p.exitCode());
        } else if (p.exitCode() != 0) {
            ++failures;
        }
        for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 2) {
                opens.push_back(f[0].toDouble());
                closes.push_back(f[1].toDouble());
                ++runs;
            } else if (!line.isEmpty()) {
                std::printf("  %s\n", line.constData());
            }
        }
    };
    // A few children at a time, as tests run side by side; the recording is
    // read meanwhile, so that the recorder never waits.
    QElapsedTimer total;
    total.start();
    int next = 0;
    std::vector<std::unique_ptr<Child>> running;
    while (next < wanted || !running.empty()) {
        QTest::qWait(10);
        sink.samples();
        for (auto it = running.begin(); it != running.end();) {
            QProcess &p = (*it)->process;
            if (p.state() != QProcess::NotRunning && (*it)->started.elapsed() > kChildLimitMs) {
                // Hung (a deadlock is a fault too, but not a crash).
                ++hung;
                std::printf("  a child hung\n");
                p.kill();
                p.waitForFinished();
                it = running.erase(it);
            } else if (p.state() == QProcess::NotRunning) {
                finished(p);
                it = running.erase(it);
            } else {
                ++it;
            }
        }
        for (; next < wanted && running.size() < size_t(kParallel); next += kRunsPerChild) {
            auto &c = running.emplace_back(std::make_unique<Child>());
            c->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            c->process.start(
                app.applicationFilePath(),
                {QLatin1String(kChild), QString::number(next), QString::number(kRunsPerChild)});
            c->started.start();
        }
    }
    const double seconds = bench::elapsedMs(total) / 1000;
    load.stop();
    // The sounding runs were heard.
    const auto &s = sink.samples();
    const bool heard = std::any_of(s.begin(), s.end(), [](qint16 v) { return v != 0; });

    std::printf("bench_sidetone_close: stream opened and closed %d times of %d (half of them "
                "sounding), %d load threads, %.0f s\n",
                runs, wanted, kLoadThreads, seconds);
    std::printf("  crashes %d, hung children %d, failed children %d, tone heard: %s\n", crashes,
                hung, failures, heard ? "yes" : "no");
    std::printf("  open: median %.1f ms, 95th percentile %.1f ms, slowest %.1f ms\n",
                bench::rankAt(opens, 50), bench::rankAt(opens, 95), bench::rankAt(opens, 100));
    std::printf("  close: median %.1f ms, 95th percentile %.1f ms, slowest %.1f ms\n",
                bench::rankAt(closes, 50), bench::rankAt(closes, 95), bench::rankAt(closes, 100));
    const bool ok = crashes == 0 && hung == 0 && failures == 0 && runs >= wanted && heard;
    std::printf("  target (every run opened and closed, no crash): %s\n", ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}
