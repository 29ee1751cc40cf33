#include "platform/tonegen.h"

#include <QtTest>

#include <cmath>
#include <vector>

using platform::ToneGenerator;
using std::chrono::milliseconds;

namespace {

constexpr int kRate = 48000;

std::vector<float> render(ToneGenerator &g, qint64 frames) {
    std::vector<float> out(static_cast<size_t>(frames));
    g.render(out.data(), frames);
    return out;
}

// The frequency of the samples [from, to): whole periods between the first
// and the last upward zero crossing (interpolated between samples).
double measuredHz(const std::vector<float> &s, size_t from, size_t to, int rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double t = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0 : (crossings - 1) * rate / (last - first);
}

// Runs of non-silent samples: [first, last] sample indexes.
std::vector<std::pair<qint64, qint64>> bursts(const std::vector<float> &s) {
    std::vector<std::pair<qint64, qint64>> out;
    qint64 start = -1, lastLoud = -1;
    for (qint64 i = 0; i < qint64(s.size()); ++i) {
        if (s[size_t(i)] != 0.0f) {
            if (start < 0)
                start = i;
            lastLoud = i;
        } else if (start >= 0 && i - lastLoud > 4) {
            // A sine crosses zero now and then; a silence is longer.
            out.push_back({start, lastLoud});
            start = -1;
        }
    }
    if (start >= 0)
        out.push_back({start, lastLoud});
    return out;
}

// A burst keyed for n samples is loud from one sample after its key-down to
// one sample before the end of its fall.
qint64 keyedLength(const std::pair<qint64, qint64> &b, int ramp) {
    return b.second - b.first + 2 - ramp;
}

} // namespace

class TestToneGenerator : public QObject {
    Q_OBJECT
private slots:
    void frequency_data() {
        QTest::addColumn<int>("hz");
        QTest::newRow("sidetone 800") << 800;
        QTest::newRow("lowest 20") << 20;
        QTest::newRow("highest 20000") << 20000;
        QTest::newRow("A4 440") << 440;
    }
    void frequency() {
        QFETCH(int, hz);
        ToneGenerator g(kRate);
        g.keyAtSample(true, hz, 0);
        const auto s = render(g, 2 * kRate);
        const double f = measuredHz(s, g.rampSamples() + 1, s.size(), kRate);
        QVERIFY2(std::abs(f - hz) < 0.01 * hz, qPrintable(QString::number(f)));
        // Full amplitude once risen, never above it.
        float peak = 0;
        for (float v : s)
            peak = std::max(peak, std::abs(v));
        QVERIFY(peak <= ToneGenerator::kAmplitude + 1e-6);
        QVERIFY(peak > ToneGenerator::kAmplitude * 0.95);
    }

    void elementLengthsOnTheClock() {
        // The keyer's edges at 150 characters per minute ("P": .--.) arrive
        // between the sink's pulls of 10 ms; every element sounds for its
        // time to within one period of the tone, and the gaps are silent.
        ToneGenerator g(kRate);
        const std::vector<std::pair<int, int>> keyed = {{0, 33}, {66, 182}, {215, 331}, {364, 397}};
        struct Edge {
            milliseconds at;
            bool on;
        };
        std::vector<Edge> edges;
        const milliseconds t0(1'000'000); // the clock does not start at 0
        for (auto [on, off] : keyed) {
            edges.push_back({t0 + milliseconds(on), true});
            edges.push_back({t0 + milliseconds(off), false});
        }
        std::vector<float> s;
        size_t next = 0;
        const int chunk = kRate / 100;
        render(g, chunk); // the stream runs before the keying starts
        for (int i = 0; i < 60; ++i) {
            // The edges of this 10 ms reach the generator before the next pull.
            while (next < edges.size() && edges[next].at <= t0 + milliseconds(10 * i))
                g.key(edges[next].on, 800, edges[next].at), ++next;
            const auto part = render(g, chunk);
            s.insert(s.end(), part.begin(), part.end());
        }
        const auto b = bursts(s);
        QCOMPARE(b.size(), keyed.size());
        const double period = double(kRate) / 800;
        for (size_t i = 0; i < b.size(); ++i) {
            const qint64 want = qint64(keyed[i].second - keyed[i].first) * kRate / 1000;
            QVERIFY2(std::abs(keyedLength(b[i], g.rampSamples()) - want) <= period,
                     qPrintable(QStringLiteral("element %1: %2 samples, want %3")
                                    .arg(i)
                                    .arg(keyedLength(b[i], g.rampSamples()))
                                    .arg(want)));
            if (i > 0) {
                // The gap between key-up and key-down is kept too.
                const qint64 gap = b[i].first - (b[i - 1].second + 2 - g.rampSamples());
                const qint64 wantGap = qint64(keyed[i].first - keyed[i - 1].second) * kRate / 1000;
                QVERIFY(std::abs(gap - wantGap) <= period);
                for (qint64 k = b[i - 1].second + 1; k < b[i].first; ++k)
                    QCOMPARE(s[size_t(k)], 0.0f);
            }
        }
    }

    void riseAndFall() {
        ToneGenerator g(kRate);
        const int ramp = g.rampSamples();
        QCOMPARE(ramp, kRate * 4 / 1000);
        g.keyAtSample(true, 800, 100);
        g.keyAtSample(false, 800, 100 + kRate / 10);
        const auto s = render(g, kRate / 5);
        // Silent before the key-down and after the fall.
        for (int i = 0; i <= 100; ++i)
            QCOMPARE(s[size_t(i)], 0.0f);
        for (size_t i = 100 + kRate / 10 + ramp; i < s.size(); ++i)
            QCOMPARE(s[i], 0.0f);
        // No click: no step between samples is larger than the full tone's
        // own steepest step.
        const double maxStep = 2 * M_PI * 800 / kRate * ToneGenerator::kAmplitude;
        for (size_t i = 1; i < s.size(); ++i)
            QVERIFY2(std::abs(s[i] - s[i - 1]) <= maxStep * 1.01, qPrintable(QString::number(i)));
        // The rise takes the ramp: quiet in its first tenth, full after it.
        const int period = kRate / 800;
        auto peak = [&](size_t from, size_t n) {
            float p = 0;
            for (size_t i = from; i < from + n; ++i)
                p = std::max(p, std::abs(s[i]));
            return p;
        };
        QVERIFY(peak(100, ramp / 10) < 0.05 * ToneGenerator::kAmplitude);
        QVERIFY(peak(100 + ramp / 2 - period / 2, period) > 0.3 * ToneGenerator::kAmplitude);
        QVERIFY(peak(100 + ramp / 2 - period / 2, period) < 0.7 * ToneGenerator::kAmplitude);
        QVERIFY(peak(100 + ramp, period) > 0.99 * ToneGenerator::kAmplitude);
        // The fall mirrors it.
        const size_t off = 100 + kRate / 10;
        QVERIFY(peak(off - period, period) > 0.99 * ToneGenerator::kAmplitude);
        QVERIFY(peak(off + ramp / 2 - period / 2, period) < 0.7 * ToneGenerator::kAmplitude);
        QVERIFY(peak(off + ramp - ramp / 10, ramp / 10) < 0.05 * ToneGenerator::kAmplitude);
    }

    void shortElementAndLateEdges() {
        // A key-up before the rise is complete falls from where it was; a
        // key-down whose time has passed sounds from the render position on.
        ToneGenerator g(kRate);
        render(g, 1000);
        g.keyAtSample(true, 800, 10);    // in the past
        g.keyAtSample(false, 800, 1050); // 50 samples on, within the rise
        const auto s = render(g, 2000);
        const auto b = bursts(s);
        QCOMPARE(b.size(), size_t(1));
        QVERIFY(b[0].first <= 1);
        float peak = 0;
        for (float v : s)
            peak = std::max(peak, std::abs(v));
        QVERIFY(peak < 0.5f * ToneGenerator::kAmplitude);
    }

    void aNewStreamTiesTheClockAnew() {
        // Keyed while no stream played (the server was gone): on the old
        // mapping those changes lie far ahead. The new stream's anchor keeps
        // only the gate they end with, from the render position on, and the
        // next edge falls where the new mapping puts it.
        using std::chrono::seconds;
        ToneGenerator g(kRate);
        g.anchor(seconds(1), 480);
        render(g, 480);
        g.key(true, 800, seconds(10));
        g.key(false, 0, seconds(10) + milliseconds(50));
        g.key(true, 800, seconds(11));
        g.anchor(seconds(20), 480);
        g.key(false, 0, seconds(20) + milliseconds(5));
        const auto s = render(g, 4 * 480);
        const auto b = bursts(s);
        QCOMPARE(b.size(), size_t(1));
        QVERIFY(b[0].first <= 1); // sounding at once
        // Keyed until 5 ms after the anchor's time, which maps to the
        // render position plus 480 samples and the guard.
        const qint64 guard = kRate * qint64(ToneGenerator::kGuardMs) / 1000;
        QCOMPARE(keyedLength(b[0], g.rampSamples()), 480 + guard + kRate * 5 / 1000);
    }

    void aboveHalfTheRateIsSilent() {
        ToneGenerator g(8000);
        g.keyAtSample(true, 5000, 0);
        for (float v : render(g, 800))
            QCOMPARE(v, 0.0f);
    }
};

QTEST_GUILESS_MAIN(TestToneGenerator)
#include "test_tonegen.moc"
