// The cluster window against a node that floods it: a scripted node on
// 127.0.0.1 (its own thread, blocking writes, as fast as the window takes
// them) sends 10 MB without a line end, then 100,000 short spot lines. A
// timer on the window's thread, due every 10 ms, measures how long the
// thread is held: the gap between its events must stay under 20 ms at the
// 99th percentile and under 100 ms at worst. The figures and the growth of
// resident memory are printed; a miss ends with a non-zero exit code.
//
// Then, still connected, the operator pastes a 32,000-character command into
// the command line and presses Enter, 30 times over: while the command is
// taken, sent and echoed, the same timer's gaps must stay under the flood's
// limits (a command echoed as one line held the thread 60-100 ms each time).

#include "cluster/ui/terminalview.h"
#include "cluster/ui/tfclust.h"
#include "clusterbench.h"
#include "timing.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>

#include <time.h>

#include <cstdio>
#include <vector>

namespace {

constexpr qsizetype kEndlessBytes = 10 * 1024 * 1024;
constexpr int kLines = 100000;
constexpr int kTickMs = 10;
constexpr int kIdleMs = 1000;
constexpr double kP99LimitMs = 20.0;
constexpr double kWorstLimitMs = 100.0;
constexpr double kGrowthLimitMb = 64.0;
constexpr int kTimeLimitMs = 600000;
const QByteArray kEndMark = "END OF FLOOD";
constexpr int kCommandChars = 32000;
constexpr int kCommands = 30;
constexpr int kCommandEveryMs = 200;

// CPU time this thread has used, in ms.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A key as the operator types it into the focused line, through the event
// loop.
void postKey(QWidget *to, int key, Qt::KeyboardModifiers mods, const QString &text = {}) {
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, mods, text));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, mods, text));
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    benchcluster::FloodNode node;
    if (!node.listen()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    QByteArray script(kEndlessBytes, 'x');
    script += "\r\n";
    for (int i = 0; i < kLines; ++i)
        script += benchcluster::spotLine(i);
    script += kEndMark + "\r\n";
    const qsizetype scriptBytes = script.size();
    node.start(std::move(script));

    TFClust w;
    w.setShippedDirs({});
    w.setContext({[] { return QString(); }, [] { return QStringLiteral("N0CALL"); }});
    w.show();
    QCoreApplication::processEvents();
    const double startMb = benchcluster::residentMb();

    std::vector<double> gaps;
    gaps.reserve(size_t(kTimeLimitMs / kTickMs));
    std::vector<double> idleGaps;
    std::vector<double> busy; // the thread's own CPU time between the events
    double cpuAtTick = threadCpuMs();
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTickMs);
    bool done = false;
    // Where the figures go: the flood's, then the pasted commands'.
    std::vector<double> *gapsNow = &gaps;
    std::vector<double> *busyNow = &busy;
    // First a second with nothing to do: what the machine itself adds to the
    // gaps, printed beside the figures under the flood.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double gap = bench::elapsedMs(sinceTick);
        sinceTick.start();
        if (!node.started()) {
            idleGaps.push_back(gap);
            cpuAtTick = threadCpuMs();
            return;
        }
        gapsNow->push_back(gap);
        const double cpu = threadCpuMs();
        busyNow->push_back(cpu - cpuAtTick);
        cpuAtTick = cpu;
        const QTextBlock last = w.RichEdit1->document()->lastBlock();
        done = last.previous().text() == QLatin1String(kEndMark) ||
               clock.elapsed() > kTimeLimitMs ||
               w.session().state() == cluster::ClusterSession::State::Closed;
    });
    sinceTick.start();
    tick.start();
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < kIdleMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    w.ComboBox1->setEditText(QStringLiteral("127.0.0.1:%1").arg(node.port()));
    w.Button2->click();
    clock.start();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = clock.elapsed() / 1000.0;
    const double endMb = benchcluster::residentMb();
    const bool arrived =
        w.RichEdit1->document()->lastBlock().previous().text() == QLatin1String(kEndMark);

    // The pasted command, Enter after each paste, one every kCommandEveryMs.
    std::vector<double> cmdGaps;
    std::vector<double> cmdBusy;
    gapsNow = &cmdGaps;
    busyNow = &cmdBusy;
    QGuiApplication::clipboard()->setText(QString(kCommandChars, u'x'));
    w.activateWindow();
    w.Edit3->setFocus();
    int commandsGiven = 0;
    QTimer give;
    give.setInterval(kCommandEveryMs);
    QObject::connect(&give, &QTimer::timeout, [&] {
        if (commandsGiven == kCommands) {
            give.stop();
            return;
        }
        ++commandsGiven;
        postKey(w.Edit3, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
        postKey(w.Edit3, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        postKey(w.Edit3, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    });
    give.start();
    QElapsedTimer commandClock;
    commandClock.start();
    while (give.isActive() || w.RichEdit1->backlog() > 0 ||
           commandClock.elapsed() < (kCommands + 1) * kCommandEveryMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tick.stop();
    const qsizetype commandHeld = w.Edit3->text().size();
    int longestShown = 0;
    int echoes = 0;
    for (QTextBlock b = w.RichEdit1->document()->firstBlock(); b.isValid(); b = b.next()) {
        longestShown = std::max(longestShown, b.length() - 1);
        echoes += b.text().startsWith(QLatin1String("Command: x")) ? 1 : 0;
    }

    w.Button1->click(); // "bye" and the close, so the node's thread ends

    const double p50 = bench::rankAt(gaps, 50);
    const double p99 = bench::rankAt(gaps, 99);
    const double worst = bench::rankAt(gaps, 100);
    std::printf("cluster flood: %.1f MB (10 MB without a line end, then %d lines) in %.1f s, "
                "%.1f MB/s\n",
                double(scriptBytes) / (1024.0 * 1024.0), kLines, seconds,
                double(scriptBytes) / (1024.0 * 1024.0) / seconds);
    std::printf("window thread, %zu timer events due every %d ms: gap median %.1f ms, 99%% %.1f ms "
                "(limit %.0f), worst %.1f ms (limit %.0f)\n",
                gaps.size(), kTickMs, p50, p99, kP99LimitMs, worst, kWorstLimitMs);
    std::printf("the window thread's own CPU time between the events: median %.1f ms, 99%% %.1f "
                "ms, worst %.1f ms (the rest of a gap is the machine's)\n",
                bench::rankAt(busy, 50), bench::rankAt(busy, 99), bench::rankAt(busy, 100));
    std::printf("the same timer with the window idle: gap median %.1f ms, 99%% %.1f ms, worst %.1f "
                "ms\n",
                bench::rankAt(idleGaps, 50), bench::rankAt(idleGaps, 99),
                bench::rankAt(idleGaps, 100));
    std::printf("display lines kept: %d; resident memory %.1f MB before, %.1f MB after, growth "
                "%.1f MB (limit %.0f MB)\n",
                w.RichEdit1->document()->blockCount(), startMb, endMb, endMb - startMb,
                kGrowthLimitMb);

    const double cmdP99 = bench::rankAt(cmdGaps, 99);
    const double cmdWorst = bench::rankAt(cmdGaps, 100);
    std::printf("%d pasted commands of %d characters, Enter after each: command line holds %lld "
                "characters; gap median %.1f ms, 99%% %.1f ms (limit %.0f), worst %.1f ms (limit "
                "%.0f), own CPU time between the events worst %.1f ms; longest display line %d "
                "characters\n",
                kCommands, kCommandChars, static_cast<long long>(commandHeld),
                bench::rankAt(cmdGaps, 50), cmdP99, kP99LimitMs, cmdWorst, kWorstLimitMs,
                bench::rankAt(cmdBusy, 100), longestShown);

    bool ok = true;
    if (cmdP99 >= kP99LimitMs || cmdWorst >= kWorstLimitMs) {
        std::printf("MISS: a pasted command held the window's thread too long\n");
        ok = false;
    }
    if (echoes != kCommands) {
        std::printf("MISS: %d of the %d commands were echoed\n", echoes, kCommands);
        ok = false;
    }
    if (!arrived) {
        std::printf("MISS: the flood did not arrive whole\n");
        ok = false;
    }
    if (p99 >= kP99LimitMs || worst >= kWorstLimitMs) {
        std::printf("MISS: the window's thread was held too long\n");
        ok = false;
    }
    if (endMb - startMb > kGrowthLimitMb) {
        std::printf("MISS: memory grows with the flood\n");
        ok = false;
    }
    QElapsedTimer closing;
    closing.start();
    while (w.session().state() != cluster::ClusterSession::State::Closed &&
           closing.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return ok ? 0 : 1;
}
