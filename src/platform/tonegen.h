#pragma once
// The samples of the sidetone: a sine at the keyed frequency, gated on and
// off with a raised-cosine rise and fall so the tone does not click.
//
// A gate change takes effect at a sample position. The rise starts at the
// key-down sample and the fall at the key-up sample, both of the same shape,
// so the tone is at half amplitude for exactly the keyed length.
//
// Keying times on the monotonic clock are mapped to sample positions with
// one fixed offset. The stream that plays the samples ties the clock to its
// position once (anchor) and renders only the samples whose time has come
// (due): an edge reaches the generator before its sample is rendered, and
// every element sounds for its keyed length after one constant delay, the
// depth of the stream's buffer. The stream may move the mapping (shift,
// realign) when its device's clock has run off from the monotonic clock or
// the device stood still: the gate changes already queued move with it, so
// the keying keeps its rhythm from the render position on.
//
// Without an anchor (a caller that renders in its own rhythm) the first
// key-down sets the offset so that it falls a little ahead of the render
// position; a key-down that would fall into the past or far ahead sets it
// anew.
//
// Threading contract: key()/keyAtSample() are called from keyer threads and
// return at once; render(), anchor(), due(), shift(), realign() and quiet()
// from the one thread that feeds the stream. One internal lock guards the queue
// of gate changes and the offset, held only for the bookkeeping of a call;
// the samples are computed outside it.

#include <QtGlobal>

#include <chrono>
#include <deque>
#include <mutex>
#include <vector>

namespace platform {

class ToneGenerator {
public:
    static constexpr double kRampMs = 4.0;    // rise and fall
    static constexpr double kAmplitude = 0.5; // of full scale
    // Without an anchor: a key-down is placed this far ahead of the render
    // position, or one render call's length where the sink pulls more at a
    // time, so that an edge between two pulls does not fall into the past.
    static constexpr double kLeadMs = 2.0;
    static constexpr double kMaxAheadMs = 60.0; // further ahead: the offset is taken anew
    // With an anchor: samples are due this long after their time, so that
    // an edge the keyer reports a moment late still finds its sample ahead.
    static constexpr double kGuardMs = 2.0;

    explicit ToneGenerator(int sampleRate, double rampMs = kRampMs);

    int sampleRate() const { return rate_; }
    int rampSamples() const { return ramp_; }

    // Gate change at an absolute sample position (earlier than a queued
    // change or the render position: at the later of those).
    void keyAtSample(bool on, int hz, qint64 sample);
    // Gate change at a time of the monotonic clock.
    void key(bool on, int hz, std::chrono::nanoseconds at);

    // Ties the clock to the stream: the time `now` (less the guard) maps to
    // the render position plus `ahead` samples, which are then due at once.
    // Again for a new stream: the gate changes still queued collapse into
    // the last one, at the render position.
    void anchor(std::chrono::nanoseconds now, qint64 ahead);
    // The samples whose time has come at `now` and are not yet rendered;
    // negative while the render position is ahead of the clock (the mapping
    // was moved earlier). 0 without an anchor.
    qint64 due(std::chrono::nanoseconds now) const;
    // Moves the mapping by `samples` (later when positive, earlier when
    // negative), and the queued gate changes with it; a change moved before
    // the render position takes effect there. A tone under way is
    // lengthened or shortened by as much.
    void shift(qint64 samples);
    // The same, only while the tone is silent at the render position, and
    // no further back than the first queued change: every element keeps its
    // length. Returns how far it moved.
    qint64 realign(qint64 samples);

    // The next `frames` mono samples in -1..1.
    void render(float *out, qint64 frames);
    qint64 position() const; // samples rendered so far
    // Silent at the render position with no gate change queued: what is
    // rendered stays silence until the next key().
    bool quiet() const;

private:
    struct Change {
        qint64 sample;
        bool on;
        int hz;
    };
    void queue(bool on, int hz, qint64 sample); // under m_
    qint64 toSamples(std::chrono::nanoseconds t) const;
    void move(qint64 samples); // under m_

    const int rate_;
    const int ramp_;
    const qint64 guard_;

    mutable std::mutex m_;
    // Shared under m_.
    std::deque<Change> pending_;
    qint64 pos_ = 0;      // the render position
    qint64 maxChunk_ = 0; // the longest render call so far
    bool anchored_ = false;
    bool fixed_ = false; // anchored by the stream: the offset stays
    qint64 offset_ = 0;
    bool silent_ = true; // at the end of the last render

    // The render thread's own.
    std::vector<Change> changes_;
    bool gate_ = false;
    int hz_ = 0;
    int level_ = 0;    // 0..ramp_: where on the rise the envelope is
    double phase_ = 0; // in cycles
};

} // namespace platform
