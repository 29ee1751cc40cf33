// The sound-card sidetone under load: keyboard CW "PARIS" at 100
// characters per minute, keyed by the keyer on recording lines, sounded by
// the sidetone into a null sink of a private PulseAudio server, recorded
// from the sink's monitor, while 8 threads keep every core busy. Every
// keyed element must be in the recording, each the generated tone of its
// keyed length, within 2 ms of the length keyed on the line, and every
// onset must follow its key-down by the same delay within 2 ms. The words
// are keyed in three parts; after the first and the second the sound server
// is held up, 1 s and then 10 s (as a server starved of the processor is,
// far longer than the buffer's depth), and the next part is typed the
// moment it goes on: the words after each stall must keep the delay of
// those before. Inside the first part it is also held up for 100 ms in a
// word space while keying goes on. Prints the scheduling the keyer and the
// feeding thread got, the buffer's depth, the stream's underruns, longest
// gap between top-ups and samples dropped, the length errors, the spread of
// the onset delay, and the delay after each stall against the one before.
//
// An argument sets the buffer asked of the server in ms (to choose its
// depth by measurement; 0 or none: the sidetone's own); a second one sends
// the text that many times over (a long evening's keying in a few minutes).

#include "busyload.h"
#include "keyer/cwtiming.h"
#include "keyer/keyer.h"
#include "keyer/keyerclock.h"
#include "keyer/keylines.h"
#include "keyer/morse.h"
#include "keyer/priority.h"
#include "keyer/realtimekit.h"
#include "keyer/sidetone.h"
#include "platform/audio/audiotone.h"
#include "platform/audio/nullsink.h"
#include "platform/audio/toneshape.h"
#include "timing.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace keyer;

namespace {

constexpr int kLoadThreads = 8;
constexpr double kLengthTargetMs = 2.0;
constexpr double kDelayTargetMs = 2.0; // either side of the median delay
const QString kText = QStringLiteral("PARIS PARIS PARIS PARIS PARIS");
// Typed in parts; after each, the server is held up this long.
struct Part {
    int words;
    int stallMs;
};
constexpr Part kParts[] = {{2, 1000}, {2, 10000}, {1, 0}};
// In the first part, after its first word, while keying goes on.
constexpr int kWordStallMs = 100;

int elementsOf(const QString &text) {
    int n = 0;
    for (const QChar ch : text)
        for (const char e : MorseCode(ch))
            n += e == '.' || e == '-';
    return n;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    NullSink sink;
    bool noServer = false;
    if (const QString why = sink.start(&noServer); !why.isEmpty()) {
        std::printf("bench_sidetone: %s\n", qPrintable(why));
        return 1;
    }

    CwTiming timing;
    timing.recomputeFromSpeedText(QStringLiteral("100"), QLocale::c());
    PreciseClock clock;
    RecordingLines lines([&] { return clock.now(); });
    RealtimeKit realtimeKit;
    KeyerScheduler scheduler(&realtimeKit);
    ToneSidetone sidetone; // outlives the keyer
    SchedulingReport feeder;
    const int askedArg = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    const int asked = askedArg > 0 ? askedArg : platform::AudioTone::kDepthMs;
    const int repeats = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 1;
    // The parts' texts, the whole text `repeats` times over.
    QStringList words;
    for (int i = 0; i < repeats; ++i)
        words += kText.split(QLatin1Char(' '));
    std::vector<QString> parts;
    for (size_t p = 0, from = 0; p < std::size(kParts); ++p) {
        const size_t n = p + 1 < std::size(kParts) ? size_t(kParts[p].words) * size_t(repeats)
                                                   : size_t(words.size()) - from;
        parts.push_back(QStringList(words.mid(qsizetype(from), qsizetype(n))).join(' '));
        from += n;
    }
    const QString text = QStringList(parts.begin(), parts.end()).join(QLatin1Char(' '));
    auto audio = std::make_unique<platform::AudioTone>(
        [&](const auto &) {
            feeder = scheduler.apply(kDefaultKeyerPriority);
            return feeder.describe();
        },
        asked);
    if (!QTest::qWaitFor([&] { return audio->running(); }, 10000)) {
        std::printf("bench_sidetone: no stream: %s\n", qPrintable(audio->status()));
        return 1;
    }
    const int depthMs = audio->depthMs();
    const platform::AudioTone *stream = audio.get();
    sidetone.setDevice(std::move(audio));
    sidetone.setEnabled(true);

    Keyer keyer(lines, timing, clock);
    keyer.setScheduler(&scheduler);
    keyer.setThreadPriority(kDefaultKeyerPriority);
    keyer.setPttLeadMs(50);
    keyer.setSpeaker(true);
    keyer.setSidetone(&sidetone);

    bench::BusyLoad load(kLoadThreads);

    const size_t from = sink.samples().size();
    const int elements = elementsOf(text);
    auto keyedCw = [&] {
        std::vector<std::pair<Nanos, Nanos>> out;
        for (const LineEdge &e : lines.edges())
            if (e.line == Line::Cw) {
                if (e.level)
                    out.push_back({e.time, Nanos(-1)});
                else if (!out.empty())
                    out.back().second = e.time;
            }
        return out;
    };
    // Each part typed at once, keyed, and followed by its stall; the first
    // element of each part after a stall is keyed the moment the server
    // goes on.
    const size_t wordStallAfter = size_t(elementsOf(parts[0].section(' ', 0, 0)));
    bool wordStalled = false;
    std::vector<size_t> partStarts; // the index of each part's first element
    bool keyed = true;
    keyer.startKeyboard();
    for (size_t p = 0; p < parts.size() && keyed; ++p) {
        partStarts.push_back(keyedCw().size());
        if (p > 0)
            keyer.typeAhead(QLatin1Char(' '));
        for (const QChar c : parts[p])
            keyer.typeAhead(c);
        const int want = elementsOf(
            QStringList(parts.begin(), parts.begin() + qsizetype(p) + 1).join(QLatin1Char(' ')));
        keyed = QTest::qWaitFor(
            [&] {
                const auto k = keyedCw();
                if (!wordStalled && k.size() >= wordStallAfter &&
                    k[wordStallAfter - 1].second.count() >= 0) {
                    // The first word's last key-up: the server stops in the
                    // word space that follows.
                    sink.hold(kWordStallMs);
                    wordStalled = true;
                }
                sink.samples(); // the recorder never waits on its pipe
                return keyer.typeAheadText().isEmpty() && int(k.size()) >= want &&
                       k.back().second.count() >= 0;
            },
            60000 * repeats);
        if (kParts[p].stallMs > 0 && keyed) {
            // Let the last element play out first.
            QTest::qWait(300);
            sink.samples();
            sink.hold(kParts[p].stallMs);
        }
    }
    keyer.stopKeyboard();
    const bool stopped = QTest::qWaitFor([&] { return keyer.keyboardIdle(); }, 10000);
    const bool recorded = QTest::qWaitFor(
        [&] {
            const auto &s = sink.samples();
            const auto b = toneshape::bursts(s, qint64(from));
            return int(b.size()) >= elements &&
                   qint64(s.size()) - b.back().last > NullSink::kRate / 5;
        },
        10000);
    load.stop();

    const auto cw = keyedCw();
    const auto &s = sink.samples();
    const auto b = toneshape::bursts(s, qint64(from));
    SchedulingReport keyerGot;
    const QString keyerText =
        keyer.scheduling(&keyerGot) ? keyerGot.describe() : QStringLiteral("unknown");
    std::printf("bench_sidetone: keyboard CW %s at 100 characters per minute, %d load "
                "threads, buffer asked %d ms, got %d ms\n",
                qPrintable(repeats > 1 ? QStringLiteral("%1 times \"%2\"").arg(repeats).arg(kText)
                                       : QStringLiteral("\"%1\"").arg(kText)),
                kLoadThreads, asked, depthMs);
    std::printf("  keyer scheduling: %s; feeding thread: %s\n", qPrintable(keyerText),
                qPrintable(feeder.describe()));
    std::printf("  elements keyed %zu, sounded %zu (of %d)\n", cw.size(), b.size(), elements);
    std::printf("  stream: %d underruns, top-ups at most %d ms apart, %.1f ms of samples "
                "dropped\n",
                stream->health().underruns, stream->health().longestFeedGapMs,
                double(stream->health().droppedSamples) * 1000 / NullSink::kRate);

    bool ok = keyed && stopped && recorded && int(cw.size()) == elements && b.size() == cw.size();
    const double rate = NullSink::kRate;
    std::vector<double> lengthErr, delays;
    int shapeErr = 0;
    for (size_t i = 0; i < std::min(cw.size(), b.size()); ++i) {
        const double keyedMs = bench::ms(cw[i].second - cw[i].first);
        const auto e =
            toneshape::match(s, b[i], NullSink::kRate, kSidetoneHz, qint64(keyedMs * rate / 1000));
        shapeErr = std::max(shapeErr, e.maxError);
        lengthErr.push_back(std::abs(double(e.length) * 1000 / rate - keyedMs));
        delays.push_back(double(e.keyDown) * 1000 / rate - bench::ms(cw[i].first));
    }
    const double median = bench::rankAt(delays, 50);
    double spread = 0;
    for (double d : delays)
        spread = std::max(spread, std::abs(d - median));
    const double lengthMax = bench::rankAt(lengthErr, 100);
    std::printf("  length error: median %.3f ms, largest %.3f ms (target %.1f)\n",
                bench::rankAt(lengthErr, 50), lengthMax, kLengthTargetMs);
    std::printf("  onset delay: largest departure from the median %.3f ms (target %.1f), "
                "from %.3f to %.3f ms about it\n",
                spread, kDelayTargetMs, bench::rankAt(delays, 0) - median,
                bench::rankAt(delays, 100) - median);
    std::printf("  largest difference from the generated tone: %d of 32767\n", shapeErr);
    // Against the words before the first stall: the delay of those after
    // each stall, and of the first element keyed after it.
    const double before =
        bench::rankAt(std::vector<double>(
                          delays.begin(),
                          delays.begin() + qsizetype(std::min(partStarts.size() > 1 ? partStarts[1]
                                                                                    : delays.size(),
                                                              delays.size()))),
                      50);
    std::printf("  server held %d ms in a word space after element %zu (%s)\n", kWordStallMs,
                wordStallAfter, wordStalled ? "done" : "NOT DONE");
    for (size_t p = 1; p < partStarts.size(); ++p) {
        const size_t from = partStarts[p];
        const size_t to = p + 1 < partStarts.size() ? partStarts[p + 1] : delays.size();
        if (from >= std::min(to, delays.size()))
            continue;
        const std::vector<double> after(delays.begin() + qsizetype(from),
                                        delays.begin() + qsizetype(std::min(to, delays.size())));
        double furthest = 0;
        for (double d : after)
            furthest = std::max(furthest, std::abs(d - before));
        std::printf("  server held %d ms: onset delay after it %+.3f ms (median), first element "
                    "%+.3f ms, at most %.3f ms off, against before\n",
                    kParts[p - 1].stallMs, bench::rankAt(after, 50) - before, after[0] - before,
                    furthest);
    }
    ok = ok && wordStalled && lengthMax <= kLengthTargetMs && spread <= kDelayTargetMs &&
         shapeErr <= 2;
    if (!ok || qEnvironmentVariableIsSet("BENCH_VERBOSE")) {
        // What went wrong, element by element.
        for (size_t i = 0; i < std::max(cw.size(), b.size()); ++i)
            std::printf(
                "    %3zu keyed %s sounded %s, length error %s\n", i,
                i < cw.size() ? qPrintable(QString::asprintf("%9.3f..%9.3f",
                                                             bench::ms(cw[i].first - cw[0].first),
                                                             bench::ms(cw[i].second - cw[0].first)))
                              : "-",
                i < b.size() ? qPrintable(QString::asprintf("%9.3f..%9.3f",
                                                            (b[i].first - b[0].first) * 1000 / rate,
                                                            (b[i].last - b[0].first) * 1000 / rate))
                             : "-",
                i < lengthErr.size() ? qPrintable(QString::asprintf("%.3f ms", lengthErr[i]))
                                     : "-");
    }
    std::printf("  target (every element, lengths within %.0f ms, onset delay within ±%.0f ms, "
                "also after the stalls): "
                "%s\n",
                kLengthTargetMs, kDelayTargetMs, ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}
