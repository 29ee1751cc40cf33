// What the sound-card sidetone costs while nothing is keyed: a private
// PulseAudio server with a null sink (nothing records its monitor), first
// alone, then with the sidetone's stream open and playing silence, then
// with the tone keyed down throughout. For each stretch it prints the
// processor time of this program and of the server, in percent of one core,
// and how often the stream's feeding thread and the server's threads woke
// up. The server's share caused by the stream is its figure with the stream
// less its figure alone.
//
// An argument sets the length of each stretch in seconds (default 10).

#include "platform/audio/audiotone.h"
#include "platform/audio/nullsink.h"
#include "timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kDefaultSeconds = 10;
// The target: while the tone is silent, the feeding thread wakes at most
// this often (a top-up every 4 ms woke it about 320 times a second). Its
// wake-ups, not the processor time, are the target: they keep a battery
// machine's cores from their deep sleep, and they do not vary with the
// machine's other load as the time taken does.
constexpr double kIdleWakeupTarget = 100;

// The time every thread of process `pid` has run, in ns (from the
// scheduler's own accounting, finer than the clock ticks of stat).
qint64 runNs(qint64 pid) {
    qint64 sum = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (f.open(QIODevice::ReadOnly))
            sum += f.readAll().split(' ').value(0).toLongLong();
    }
    return sum;
}

// The times the threads of process `pid` (only the one named `name`, when
// given) were switched out, waiting or pre-empted: one per wake-up of a
// thread that sleeps. -1 when there is no such thread.
qint64 switches(qint64 pid, const QByteArray &name = {}) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    qint64 n = -1;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!name.isEmpty() &&
            (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name))
            continue;
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        n = std::max<qint64>(n, 0);
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.contains("ctxt_switches:"))
                n += line.split(':').value(1).trimmed().toLongLong();
    }
    return n;
}

struct Stretch {
    // % of one core: the median second, and over the whole stretch.
    double program = 0, programMean = 0;
    double server = 0, serverMean = 0;
    double feederWakeups = -1; // per second
    double serverWakeups = 0;
};

// Samples the stretch second by second: on a virtual machine a second now
// and then takes many times the processor time of the others, for the
// same work, so the median second is the figure to compare.
Stretch measure(qint64 serverPid, int seconds) {
    using Clock = std::chrono::steady_clock;
    const qint64 self = QCoreApplication::applicationPid();
    const qint64 w0 = switches(self, "sidetone"), v0 = switches(serverPid);
    const qint64 p0 = runNs(self), s0 = runNs(serverPid);
    std::vector<double> program, server;
    const auto t0 = Clock::now();
    auto t = t0;
    qint64 p = p0, s = s0;
    for (int i = 0; i < seconds; ++i) {
        std::this_thread::sleep_until(t + std::chrono::seconds(1));
        const auto now = Clock::now();
        const double ns = double(std::chrono::nanoseconds(now - t).count());
        const qint64 p1 = runNs(self), s1 = runNs(serverPid);
        program.push_back(double(p1 - p) * 100 / ns);
        server.push_back(double(s1 - s) * 100 / ns);
        t = now;
        p = p1;
        s = s1;
    }
    const double ns = double(std::chrono::nanoseconds(t - t0).count());
    const qint64 w1 = switches(self, "sidetone"), v1 = switches(serverPid);
    Stretch r;
    r.program = bench::rankAt(program, 50);
    r.server = bench::rankAt(server, 50);
    r.programMean = double(p - p0) * 100 / ns;
    r.serverMean = double(s - s0) * 100 / ns;
    if (w0 >= 0 && w1 >= 0)
        r.feederWakeups = double(w1 - w0) * 1e9 / ns;
    r.serverWakeups = double(v1 - v0) * 1e9 / ns;
    return r;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int seconds =
        argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : kDefaultSeconds;
    NullSink sink;
    if (const QString why = sink.start(nullptr, false); !why.isEmpty()) {
        std::printf("bench_sidetone_idle: %s\n", qPrintable(why));
        return 1;
    }
    const qint64 server = sink.serverPid();
    const Stretch alone = measure(server, seconds);

    auto tone = std::make_unique<platform::AudioTone>();
    if (!QTest::qWaitFor([&] { return tone->running(); }, 10000)) {
        std::printf("bench_sidetone_idle: no stream: %s\n", qPrintable(tone->status()));
        return 1;
    }
    // A null sink nothing reads has run ahead by up to its longest block (2
    // s) before the stream came, and stands still while the stream starts
    // (the stream then drops what that made late): measured once that is
    // over.
    QTest::qWait(3000);
    for (qint64 dropped = -1; dropped != tone->health().droppedSamples;) {
        dropped = tone->health().droppedSamples;
        QTest::qWait(1000);
    }
    const Stretch silent = measure(server, seconds);
    tone->toneOn(800);
    const Stretch sounding = measure(server, seconds);
    tone->toneOff();
    const auto health = tone->health();
    tone.reset();

    std::printf("bench_sidetone_idle: the sidetone's stream on a null sink, %d s each, buffer "
                "%d ms asked\n",
                seconds, platform::AudioTone::kDepthMs);
    std::printf("  processor time in %% of one core, the median second (the whole stretch)\n");
    std::printf("  server alone: server %.2f %% (%.2f %%), %.0f wake-ups a second; this program "
                "%.2f %% (%.2f %%)\n",
                alone.server, alone.serverMean, alone.serverWakeups, alone.program,
                alone.programMean);
    const auto print = [&](const char *what, const Stretch &s) {
        std::printf("  %s: this program %.2f %% (%.2f %%), feeding thread %.0f wake-ups a "
                    "second; server %.2f %% (%.2f %%), %.0f wake-ups a second\n",
                    what, s.program, s.programMean, s.feederWakeups, s.server, s.serverMean,
                    s.serverWakeups);
    };
    print("silent", silent);
    print("sounding", sounding);
    std::printf("  stream: %d underruns, top-ups at most %d ms apart, %lld samples dropped\n",
                health.underruns, health.longestFeedGapMs, qlonglong(health.droppedSamples));
    const bool ok = silent.feederWakeups >= 0 && silent.feederWakeups <= kIdleWakeupTarget;
    std::printf("  target (the feeding thread wakes at most %.0f times a second while silent): "
                "%s\n",
                kIdleWakeupTarget, ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}
