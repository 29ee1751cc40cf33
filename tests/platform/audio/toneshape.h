#pragma once
// The recorded sidetone set against the generated one: the bursts of tone
// in a recording of 16-bit samples, and for each the keyed length whose
// rendering by a fresh ToneGenerator matches it, sample for sample.

#include "platform/tonegen.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace toneshape {

// First and last sounding sample of a run of tone.
struct Burst {
    qint64 first;
    qint64 last;
};

// A sine passes zero now and then, and the first samples of a rise round
// to zero: a silence is longer than this.
constexpr qint64 kMinSilence = 24;

template <typename Sample>
std::vector<Burst> bursts(const std::vector<Sample> &s, qint64 from = 0) {
    std::vector<Burst> out;
    qint64 first = -1, last = -1;
    for (qint64 i = from; i < qint64(s.size()); ++i) {
        if (s[size_t(i)] == Sample(0)) {
            if (first >= 0 && i - last > kMinSilence) {
                out.push_back({first, last});
                first = -1;
            }
            continue;
        }
        if (first < 0)
            first = i;
        last = i;
    }
    // A burst still sounding at the end of the recording is not whole yet.
    return out;
}

// One element rendered as the stream renders it: `pad` silent samples, the
// key-down, `length` samples keyed, the fall, `pad` silent samples.
inline std::vector<qint16> rendered(int rate, int hz, qint64 length, qint64 pad) {
    platform::ToneGenerator g(rate);
    g.keyAtSample(true, hz, pad);
    g.keyAtSample(false, hz, pad + length);
    std::vector<float> f(size_t(2 * pad + length + g.rampSamples()));
    g.render(f.data(), qint64(f.size()));
    std::vector<qint16> out(f.size());
    for (size_t i = 0; i < f.size(); ++i)
        out[i] = qint16(std::lround(f[i] * 32767.0f));
    return out;
}

// What a recorded burst was keyed as.
struct Element {
    qint64 keyDown = 0; // sample of the recording
    qint64 length = 0;  // keyed length in samples
    int maxError = 0;   // largest difference from the rendering, in steps of 16 bits
};

// The keyed length (near `nominal` samples) whose rendering matches the
// burst best, with the key-down sample that puts it there.
inline Element match(const std::vector<qint16> &s, const Burst &b, int rate, int hz,
                     qint64 nominal) {
    constexpr qint64 pad = 64;
    auto span = [](const std::vector<qint16> &r) {
        qint64 a = 0, z = qint64(r.size()) - 1;
        while (a < z && r[size_t(a)] == 0)
            ++a;
        while (z > a && r[size_t(z)] == 0)
            --z;
        return std::pair{a, z};
    };
    // The rendering's sounding span grows with the keyed length one for one.
    const auto [n0, n1] = span(rendered(rate, hz, std::max<qint64>(1, nominal), pad));
    const qint64 guess = std::max<qint64>(1, nominal + (b.last - b.first) - (n1 - n0));
    Element best;
    best.maxError = std::numeric_limits<int>::max();
    for (qint64 length = std::max<qint64>(1, guess - 3); length <= guess + 3; ++length) {
        const auto r = rendered(rate, hz, length, pad);
        const auto [g0, g1] = span(r);
        if (g1 - g0 != b.last - b.first)
            continue;
        int err = 0;
        for (qint64 i = g0; i <= g1; ++i)
            err = std::max(err, std::abs(int(s[size_t(b.first + i - g0)]) - int(r[size_t(i)])));
        if (err < best.maxError)
            best = {b.first - (g0 - pad), length, err};
    }
    return best;
}

} // namespace toneshape
