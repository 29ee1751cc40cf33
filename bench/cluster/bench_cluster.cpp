// The cluster window under a stream of spots: 10,000 spot lines arrive in
// bursts (as a node sends them after a band opening or a "sh/dx"), each
// burst going the whole way from the telnet layer to a painted display. The
// window must stay responsive (each burst handled in under 5 ms, median)
// and its memory bounded (the display keeps only its last lines).

#include "cluster/ui/terminalview.h"
#include "cluster/ui/tfclust.h"
#include "clusterbench.h"
#include "timing.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Runs the event loop until done() holds or the time is up.
bool waitFor(const std::function<bool()> &done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

constexpr int kSpots = 10000;
constexpr double kMedianTargetMs = 5.0;
constexpr double kGrowthLimitMb = 16.0;

using benchcluster::residentMb;
using benchcluster::spotLine;

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TFClust w;
    w.setShippedDirs({});
    w.setContext({[] { return QString(); }, [] { return QStringLiteral("N0CALL"); }});
    w.show();

    // A real connection to a node on this machine, so the window is in its
    // working state; the bursts are then handed to the telnet layer as the
    // socket hands them over.
    QTcpServer node;
    if (!node.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    w.ComboBox1->setEditText(QStringLiteral("127.0.0.1:%1").arg(node.serverPort()));
    w.Button2->click();
    if (!waitFor([&] { return node.hasPendingConnections() && w.session().isOpen(); }, 5000)) {
        std::fprintf(stderr, "no connection to the local node\n");
        return 1;
    }
    QTcpSocket *peer = node.nextPendingConnection();

    // Bursts of 5, 20 and 50 lines in turn.
    const int sizes[] = {5, 20, 50};
    std::vector<QByteArray> bursts;
    for (int i = 0, k = 0; i < kSpots; ++k) {
        QByteArray b;
        for (int n = 0; n < sizes[k % 3] && i < kSpots; ++n)
            b += spotLine(i++);
        bursts.push_back(b);
    }

    std::vector<double> ms;
    ms.reserve(bursts.size());
    double fullMb = 0;
    int lines = 0;
    for (const QByteArray &b : bursts) {
        QElapsedTimer t;
        t.start();
        w.session().client().receive(b);
        w.RichEdit1->flush();
        w.RichEdit1->viewport()->repaint();
        ms.push_back(bench::elapsedMs(t));
        lines += int(b.count('\n'));
        // Memory once the display holds its full history.
        if (fullMb == 0 && lines >= cluster::ui::TerminalView::kHistoryLines + 500)
            fullMb = residentMb();
    }
    const double endMb = residentMb();

    const double median = bench::rankAt(ms, 50);
    const double p95 = bench::rankAt(ms, 95);
    const int blocks = w.RichEdit1->document()->blockCount();
    const double growth = endMb - fullMb;
    std::printf("cluster spots: %d lines in %zu bursts; per burst median %.3f ms, 95%% %.3f ms, "
                "max %.3f ms (target median < %.1f ms)\n",
                kSpots, bursts.size(), median, p95, bench::rankAt(ms, 100), kMedianTargetMs);
    std::printf("display lines kept: %d (limit %d); resident memory %.1f MB when full, %.1f MB at "
                "end, growth %.1f MB (limit %.1f MB)\n",
                blocks, cluster::ui::TerminalView::kHistoryLines, fullMb, endMb, growth,
                kGrowthLimitMb);

    bool ok = true;
    if (median >= kMedianTargetMs) {
        std::printf("MISS: median burst time\n");
        ok = false;
    }
    if (blocks > cluster::ui::TerminalView::kHistoryLines) {
        std::printf("MISS: display history not bounded\n");
        ok = false;
    }
    if (growth > kGrowthLimitMb) {
        std::printf("MISS: memory grows with the spots\n");
        ok = false;
    }
    delete peer;
    return ok ? 0 : 1;
}
