// Keying accuracy under load: 200 characters at 200 characters per minute
// keyed through the serial back-end (Qt SerialPort on a pseudo-terminal,
// whose modem-line calls are recorded with their times) while other threads
// keep every core busy; once by the macro keyer, once by the keyboard keyer
// with the text typed ahead word by word. Prints the scheduling the keyer
// threads got and, per keyer, the 50th and 99th percentile and the largest
// error of the element and gap lengths, the shortest against its length and
// the drift at the end. Fails when a 99th percentile exceeds 1 ms or an
// element or gap is keyed shorter than its length.

#include "keyer/cwtiming.h"
#include "keyer/keyer.h"
#include "keyer/keyerclock.h"
#include "keyer/morse.h"
#include "keyer/priority.h"
#include "keyer/realtimekit.h"
#include "keyer/stationlines.h"
#include "platform/serialline.h"

#include <QCoreApplication>
#include <QTimer>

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

constexpr int kChars = 200;
constexpr int kLeadMs = 50;
constexpr double kP99TargetMs = 1.0;
// The recorded times are taken inside the modem-line call, a few
// microseconds after the keyer's edge: a length may look this much short.
constexpr double kShortToleranceMs = 0.05;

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

double ms(Nanos d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The ideal key-down and key-up offsets of the text, from its first edge.
std::vector<Nanos> idealEdges(const QString &text, const CwTimes &ct) {
    std::vector<Nanos> ideal;
    Nanos t{0};
    for (const QChar ch : text) {
        for (const char e : MorseCode(ch)) {
            ideal.push_back(t);
            t += std::chrono::milliseconds(e == '.' ? ct.dot : ct.dash);
            ideal.push_back(t);
            t += std::chrono::milliseconds(ct.elementGap);
        }
        t += std::chrono::milliseconds(ct.letterGap);
    }
    return ideal;
}

// Compares the recorded CW edges with the ideal lengths; true when on target.
bool report(const char *keyerName, const std::vector<Nanos> &cw, const std::vector<Nanos> &ideal) {
    if (cw.size() != ideal.size() || cw.size() < 2) {
        std::printf("  %-9s %zu CW edges keyed, %zu expected: FAILED\n", keyerName, cw.size(),
                    ideal.size());
        return false;
    }
    std::vector<double> err;
    double shortest = 1e9;
    for (size_t i = 0; i + 1 < cw.size(); ++i) {
        const double e = ms(cw[i + 1] - cw[i]) - ms(ideal[i + 1] - ideal[i]);
        err.push_back(std::abs(e));
        shortest = std::min(shortest, e);
    }
    const double drift = ms(cw.back() - cw.front()) - ms(ideal.back() - ideal.front());
    const double p99 = percentile(err, 99);
    const bool ok = p99 <= kP99TargetMs && shortest >= -kShortToleranceMs;
    std::printf("  %-9s lengths: p50 %7.3f ms   p99 %7.3f ms   max %7.3f ms   "
                "shortest %+7.3f ms   drift %+8.3f ms   (%zu lengths)  %s\n",
                keyerName, percentile(err, 50), p99, *std::max_element(err.begin(), err.end()),
                shortest, drift, err.size(), ok ? "ok" : "MISSED");
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString speed = QStringLiteral("200");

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
    calls.reserve(8192);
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
    RealtimeKit realtimeKit; // as the program: asked where the user may not raise himself
    KeyerScheduler scheduler(&realtimeKit);
    Keyer keyer(lines, timing, clock);
    keyer.setScheduler(&scheduler);
    keyer.setPttLeadMs(kLeadMs);
    keyer.setThreadPriority(kDefaultKeyerPriority); // as the ports dialog starts
    QObject::connect(&keyer, &Keyer::keyerError, &app, [](const QString &e) {
        std::fprintf(stderr, "keyer error: %s\n", qPrintable(e));
    });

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

    const QString text = benchText(kChars);
    const std::vector<Nanos> ideal = idealEdges(text, ct);
    auto takeCw = [&] {
        std::vector<Nanos> cw;
        std::lock_guard lock(callsMutex);
        for (const ModemCall &c : calls)
            if (c.bits == TIOCM_RTS)
                cw.push_back(c.time);
        calls.clear();
        return cw;
    };
    {
        std::lock_guard lock(callsMutex);
        calls.clear(); // the idle setting of open()
    }

    // The macro keyer: the whole text as one macro.
    QMetaObject::Connection done =
        QObject::connect(&keyer, &Keyer::keyerFinished, &app, &QCoreApplication::quit);
    keyer.sendMacro(text);
    app.exec();
    QObject::disconnect(done);
    const std::vector<Nanos> macroCw = takeCw();

    // The keyboard keyer: the operator types a word every half second, well
    // ahead of the keying, so the type-ahead is never empty.
    keyer.startKeyboard();
    const QStringList words = text.split(QLatin1Char(' '));
    int next = 0;
    QTimer typing;
    const auto typeNext = [&] {
        if (next < words.size()) {
            QString w = words.at(next);
            if (++next < words.size())
                w += QLatin1Char(' ');
            for (const QChar c : w)
                keyer.typeAhead(c);
            return;
        }
        std::lock_guard lock(callsMutex);
        size_t cwEdges = 0;
        for (const ModemCall &c : calls)
            cwEdges += c.bits == TIOCM_RTS;
        if (keyer.typeAheadText().isEmpty() && cwEdges >= ideal.size())
            app.quit();
    };
    QObject::connect(&typing, &QTimer::timeout, &app, typeNext);
    typing.start(500);
    QTimer::singleShot(0, &app, typeNext);
    app.exec();
    typing.stop();
    keyer.stopKeyboard();
    done = QObject::connect(&keyer, &Keyer::keyerFinished, &app, &QCoreApplication::quit);
    app.exec();
    const std::vector<Nanos> keyboardCw = takeCw();

    stopLoad = true;
    for (auto &t : load)
        t.join();

    SchedulingReport sched;
    const QString schedText =
        keyer.scheduling(&sched) ? sched.describe() : QStringLiteral("unknown");
    std::printf("bench_keyer: %d characters at %s characters per minute, %u load threads, "
                "lead %d ms\n",
                kChars, qPrintable(speed), cores, kLeadMs);
    std::printf("  keyer scheduling: %s%s\n", qPrintable(schedText),
                sched.fellShort ? " (less than the chosen priority)" : "");
    if (sched.fellShort && !sched.reason.isEmpty())
        std::printf("    %s\n", qPrintable(sched.reason));
    bool ok = report("macro", macroCw, ideal);
    ok = report("keyboard", keyboardCw, ideal) && ok;
    std::printf("  target (p99 within %.1f ms, none shorter than its length): %s\n", kP99TargetMs,
                ok ? "met" : "MISSED");
    ::close(master);
    return ok ? 0 : 1;
}
