// Keying accuracy under load: 200 characters at 200 characters per minute
// keyed through the serial back-end (Qt SerialPort on a pseudo-terminal,
// whose modem-line calls are recorded with their times) while other threads
// keep every core busy. Prints the 50th and 99th percentile and the largest
// error of the element durations and of the edge times against the ideal
// schedule; fails when a 99th percentile exceeds 1 ms.

#include "keyer/cwtiming.h"
#include "keyer/keyer.h"
#include "keyer/keyerclock.h"
#include "keyer/morse.h"
#include "keyer/priority.h"
#include "keyer/stationlines.h"
#include "platform/serialline.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <pty.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace keyer;

namespace {

struct ModemCall {
    Nanos time;
    unsigned long request;
    int bits;
};

QString benchText(int length) {
    const char *words[] = {"CQ", "TEST", "DL1ABC", "5NN", "001", "KN29XX", "TU", "UR5ZZ",
                           "73", "QRZ?", "R",      "599", "/P",  "OK1KHL", "=",  "EE"};
    QString t;
    for (int i = 0; t.size() < length; i = (i * 7 + 3) % 16)
        t += QString::fromLatin1(words[i]) + QLatin1Char(' ');
    return t.left(length);
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t k = size_t(std::ceil(p / 100.0 * double(v.size()))) - 1;
    return v[std::min(k, v.size() - 1)];
}

void report(const char *what, const std::vector<double> &errorsMs) {
    std::printf("  %-18s p50 %7.3f ms   p99 %7.3f ms   max %7.3f ms   (%zu values)\n", what,
                percentile(errorsMs, 50), percentile(errorsMs, 99),
                errorsMs.empty() ? 0.0 : *std::max_element(errorsMs.begin(), errorsMs.end()),
                errorsMs.size());
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int kChars = 200;
    const QString speed = QStringLiteral("200");
    const int leadMs = 50;

    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    ::close(slave); // Qt SerialPort opens the slave by its name

    PreciseClock clock;
    std::mutex callsMutex;
    std::vector<ModemCall> calls;
    calls.reserve(4096);
    platform::SerialLine serial([&](int, unsigned long request, int *bits) {
        const Nanos t = clock.now();
        std::lock_guard lock(callsMutex);
        calls.push_back({t, request, *bits});
        return 0;
    });
    platform::SerialSetup setup;
    setup.portName = QString::fromLocal8Bit(name);
    serial.setSetup(setup);
    QString error;
    if (!serial.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    StationLines lines(serial);
    KeyingSettings ks;
    ks.com = true;
    ks.dtrRole = QStringLiteral("PTT");
    ks.rtsRole = QStringLiteral("CW");
    lines.setSettings(ks);

    CwTiming timing;
    timing.recomputeFromSpeedText(speed, QLocale::c());
    const CwTimes ct = timing.times();
    Keyer keyer(lines, timing, clock);
    keyer.setPttLeadMs(leadMs);
    keyer.setThreadPriority(kDefaultKeyerPriority); // as the ports dialog starts

    // Load every core.
    std::atomic<bool> stopLoad{false};
    std::vector<std::thread> load;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
        load.emplace_back([&stopLoad] {
            volatile double x = 1.0;
            while (!stopLoad.load(std::memory_order_relaxed))
                x = x * 1.0000001 + 0.5;
        });

    {
        std::lock_guard lock(callsMutex);
        calls.clear(); // the idle setting of open()
    }
    const QString text = benchText(kChars);
    QObject::connect(&keyer, &Keyer::keyerFinished, &app, &QCoreApplication::quit);
    QObject::connect(&keyer, &Keyer::keyerError, &app, [](const QString &e) {
        std::fprintf(stderr, "keyer error: %s\n", qPrintable(e));
    });
    keyer.sendMacro(text);
    app.exec();
    stopLoad = true;
    for (auto &t : load)
        t.join();

    // The recorded edges.
    std::vector<Nanos> cw;
    Nanos pttOn{-1}, pttOff{-1};
    for (const ModemCall &c : calls) {
        if (c.bits == TIOCM_RTS)
            cw.push_back(c.time);
        else if (c.bits == TIOCM_DTR)
            (c.request == TIOCMBIS ? pttOn : pttOff) = c.time;
    }
    // The ideal schedule, anchored at PTT on plus the lead time.
    std::vector<Nanos> ideal;
    Nanos t = pttOn + std::chrono::milliseconds(leadMs);
    for (const QChar ch : text) {
        for (const char e : MorseCode(ch)) {
            ideal.push_back(t);
            t += std::chrono::milliseconds(e == '.' ? ct.dot : ct.dash);
            ideal.push_back(t);
            t += std::chrono::milliseconds(ct.elementGap);
        }
        t += std::chrono::milliseconds(ct.letterGap);
    }
    const Nanos idealPttOff = t;
    if (pttOn.count() < 0 || pttOff.count() < 0 || cw.size() != ideal.size()) {
        std::fprintf(stderr, "edges: %zu keyed, %zu expected; PTT %s\n", cw.size(), ideal.size(),
                     pttOff.count() < 0 ? "not released" : "released");
        return 1;
    }
    auto ms = [](Nanos d) {
        return std::abs(std::chrono::duration<double, std::milli>(d).count());
    };
    std::vector<double> edgeErr, durErr;
    for (size_t i = 0; i < cw.size(); ++i) {
        edgeErr.push_back(ms(cw[i] - ideal[i]));
        if (i + 1 < cw.size())
            durErr.push_back(ms((cw[i + 1] - cw[i]) - (ideal[i + 1] - ideal[i])));
    }
    edgeErr.push_back(ms(pttOff - idealPttOff));

    std::printf("bench_keyer: %d characters at %s characters per minute, %zu CW edges, "
                "%u load threads, lead %d ms, %.1f s\n",
                kChars, qPrintable(speed), cw.size(), cores, leadMs,
                std::chrono::duration<double>(pttOff - pttOn).count());
    report("element durations", durErr);
    report("edge times", edgeErr);
    const bool ok = percentile(durErr, 99) <= 1.0 && percentile(edgeErr, 99) <= 1.0;
    std::printf("  99th percentiles within 1 ms: %s\n", ok ? "yes" : "NO");
    ::close(master);
    return ok ? 0 : 1;
}
