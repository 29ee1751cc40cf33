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
// word space while keying goes on. Every stall begins only once the
// recording holds the element before it whole: an element's last samples
// reach the server a few ms after its key-up (the guard, the fall, the next
// top-up), and a stall longer than the buffer that begins before they are
// in cuts the element's fall on any server; the stall is meant to fall
// where the tone is silent. Prints the scheduling the keyer and the feeding
// thread got, the buffer's depth, the stream's underruns, longest gap
// between top-ups and samples dropped, the length errors, the spread of the
// onset delay, where the word-space stall fell, and the delay after each
// stall against the one before; every figure that missed its target is
// named with its value.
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
// The recording is the generated tone sample for sample, give or take rounding.
constexpr int kShapeTarget = 2;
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
    // The first `n` elements have sounded whole: the server has had all
    // their samples.
    auto soundedWhole = [&](size_t n) {
        return toneshape::bursts(sink.samples(), qint64(from)).size() >= n;
    };
    // Each part typed at once, keyed, and followed by its stall; the first
    // element of each part after a stall is keyed the moment the server
    // goes on.
    const size_t wordStallAfter = size_t(elementsOf(parts[0].section(' ', 0, 0)));
    bool wordStalled = false;
    Nanos wordStallFrom{0}, wordStallTo{0};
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
                if (!wordStalled && k.size() == wordStallAfter && k.back().second.count() >= 0 &&
                    soundedWhole(wordStallAfter)) {
                    // The first word has sounded whole and the next is not
                    // keyed yet: the server stops in the word space.
                    wordStallFrom = clock.now();
                    sink.hold(kWordStallMs);
                    wordStallTo = clock.now();
                    wordStalled = true;
                }
                sink.samples(); // the recorder never waits on its pipe
                return keyer.typeAheadText().isEmpty() && int(k.size()) >= want &&
                       k.back().second.count() >= 0;
            },
            60000 * repeats);
        if (kParts[p].stallMs > 0 && keyed) {
            // Once the part has sounded whole (an element that never does
            // is named below, with the figures).
            if (!QTest::qWaitFor([&] { return soundedWhole(size_t(want)); }, 5000))
                std::printf("  part %zu had not sounded whole 5 s after its keying\n", p + 1);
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
    // Begun after the word's last element sounded whole (so after its
    // key-up), ended before the next element's key-down.
    const bool inWordSpace =
        wordStalled && cw.size() > wordStallAfter && wordStallTo < cw[wordStallAfter].first;
    if (wordStalled)
        std::printf(
            "  server held %d ms in a word space after element %zu: from %.1f ms after "
            "its key-up to %.1f ms before the next key-down\n",
            kWordStallMs, wordStallAfter, bench::ms(wordStallFrom - cw[wordStallAfter - 1].second),
            cw.size() > wordStallAfter ? bench::ms(cw[wordStallAfter].first - wordStallTo) : 0.0);
    else
        std::printf("  server held %d ms in a word space after element %zu: NOT DONE\n",
                    kWordStallMs, wordStallAfter);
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
    // Each figure held against its target: every one that missed is named,
    // with its value, so that a miss says what went wrong.
    struct Figure {
        const char *name;
        double value;
        double target;
        bool met;
    };
    const Figure figures[] = {
        {"keying finished within its time (1 yes)", double(keyed && stopped), 1, keyed && stopped},
        {"recording finished within its time (1 yes)", double(recorded), 1, recorded},
        {"elements keyed", double(cw.size()), double(elements), int(cw.size()) == elements},
        {"elements sounded", double(b.size()), double(cw.size()), b.size() == cw.size()},
        {"server held in a word space (1 yes)", double(inWordSpace), 1, inWordSpace},
        {"largest length error, ms", lengthMax, kLengthTargetMs, lengthMax <= kLengthTargetMs},
        {"largest onset delay departure from the median, ms", spread, kDelayTargetMs,
         spread <= kDelayTargetMs},
        {"largest difference from the generated tone, of 32767", double(shapeErr), kShapeTarget,
         shapeErr <= kShapeTarget},
    };
    bool ok = true;
    for (const Figure &f : figures) {
        ok = ok && f.met;
        if (!f.met)
            std::printf("  MISSED: %s %.3f (target %.3f)\n", f.name, f.value, f.target);
    }
    if (!ok || qEnvironmentVariableIsSet("BENCH_VERBOSE")) {
        // What went wrong, element by element.
        for (size_t i = 0; i < std::max(cw.size(), b.size()); ++i)
            std::printf(
                "    %3zu keyed %s sounded %s, length error %s, onset delay %s\n", i,
                i < cw.size() ? qPrintable(QString::asprintf("%9.3f..%9.3f",
                                                             bench::ms(cw[i].first - cw[0].first),
                                                             bench::ms(cw[i].second - cw[0].first)))
                              : "-",
                i < b.size() ? qPrintable(QString::asprintf("%9.3f..%9.3f",
                                                            (b[i].first - b[0].first) * 1000 / rate,
                                                            (b[i].last - b[0].first) * 1000 / rate))
                             : "-",
                i < lengthErr.size() ? qPrintable(QString::asprintf("%.3f ms", lengthErr[i])) : "-",
                i < delays.size() ? qPrintable(QString::asprintf("%+.3f ms", delays[i] - median))
                                  : "-");
    }
    std::printf("  target (every element, lengths within %.0f ms, onset delay within ±%.0f ms, "
                "also after the stalls): "
                "%s\n",
                kLengthTargetMs, kDelayTargetMs, ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}
