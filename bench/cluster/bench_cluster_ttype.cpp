// The cluster window against a node that asks for the terminal type over and
// over (IAC SB TTYPE SEND IAC SE, RFC 1091) as fast as the window reads, and
// never reads a byte of the answers. For the given seconds (20 unless the
// first argument says otherwise) the resident memory of the process is read
// from /proc: it must not grow with the flood (at most 8 MB over the whole
// run, the peak included), and what waits to be sent must stay within the
// client's bound.

#include "cluster/telnetclient.h"
#include "cluster/ui/tfclust.h"
#include "clusterbench.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kDefaultSeconds = 20;
constexpr double kGrowthLimitMb = 8.0;
// The node's receive buffer: it takes next to nothing.
constexpr int kNodeReceiveBuffer = 4096;

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : kDefaultSeconds;

    benchcluster::FloodNode node;
    if (!node.listen(kNodeReceiveBuffer)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    // IAC SB TTYPE SEND IAC SE, after IAC DO TTYPE.
    const QByteArray request = QByteArray::fromHex("fffa1801fff0");
    node.start("Welcome\r\n" + QByteArray::fromHex("fffd18"),
               request.repeated(64 * 1024 / int(request.size())));

    TFClust w;
    w.setShippedDirs({});
    w.setContext({[] { return QString(); }, [] { return QStringLiteral("N0CALL"); }});
    w.show();
    QCoreApplication::processEvents();
    const double startMb = benchcluster::statusMb(false);

    w.ComboBox1->setEditText(QStringLiteral("127.0.0.1:%1").arg(node.port()));
    w.Button2->click();
    qint64 mostWaiting = 0;
    QTimer sample;
    sample.setInterval(10);
    QObject::connect(&sample, &QTimer::timeout, [&] {
        mostWaiting = std::max(mostWaiting, w.session().client().bytesToWrite());
    });
    sample.start();
    QElapsedTimer clock;
    clock.start();
    int nextReport = 10;
    while (clock.elapsed() < seconds * 1000LL) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (clock.elapsed() >= nextReport * 1000LL) {
            std::printf("  %3d s: resident %.1f MB, %lld requests sent\n", nextReport,
                        benchcluster::statusMb(false),
                        static_cast<long long>(node.bytesSent() / request.size()));
            std::fflush(stdout);
            nextReport += 10;
        }
    }
    const double endMb = benchcluster::statusMb(false);
    const double peakMb = benchcluster::statusMb(true);
    const bool open = w.session().isOpen();
    node.stop();

    std::printf("cluster terminal-type flood, %d s, the node never reading: %lld requests sent; "
                "resident memory %.1f MB before, %.1f MB after (VmRSS), peak %.1f MB (VmHWM), "
                "growth %.1f MB (limit %.0f MB); most waiting to be sent %lld bytes (bound %lld)\n",
                seconds, static_cast<long long>(node.bytesSent() / request.size()), startMb, endMb,
                peakMb, peakMb - startMb, kGrowthLimitMb, static_cast<long long>(mostWaiting),
                static_cast<long long>(cluster::kMaxPendingOutput));

    bool ok = true;
    if (!open) {
        std::printf("MISS: the session ended under the flood\n");
        ok = false;
    }
    if (peakMb - startMb > kGrowthLimitMb) {
        std::printf("MISS: memory grows with the flood\n");
        ok = false;
    }
    if (mostWaiting > cluster::kMaxPendingOutput) {
        std::printf("MISS: what waits to be sent passed the bound\n");
        ok = false;
    }
    w.session().close();
    QElapsedTimer closing;
    closing.start();
    while (w.session().state() != cluster::ClusterSession::State::Closed &&
           closing.elapsed() < cluster::kCloseGraceMs + 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return ok ? 0 : 1;
}
