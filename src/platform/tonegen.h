#pragma once
// The samples of the sidetone: a sine at the keyed frequency, gated on and
// off with a raised-cosine rise and fall so the tone does not click.
//
// A gate change takes effect at a sample position. The rise starts at the
// key-down sample and the fall at the key-up sample, both of the same shape,
// so the tone is at half amplitude for exactly the keyed length. Keying
// times on the monotonic clock are mapped to sample positions with a fixed
// offset, taken anew only at a key-down that would otherwise fall into the
// past or too far ahead (after a pause of the stream or clock drift); a
// key-up keeps its key-down's offset, so every element sounds for its time
// whatever the size and timing of the render calls.
//
// The sink's buffer adds its own delay; the generator adds at most one
// pull's length to it.
//
// Threading contract: key()/keyAtSample() are called from keyer threads,
// render() from the audio thread; one internal lock guards the queue and
// the state and is held only for the bookkeeping of one call.

#include <QtGlobal>

#include <chrono>
#include <deque>
#include <mutex>

namespace platform {

class ToneGenerator {
public:
    static constexpr double kRampMs = 4.0;    // rise and fall
    static constexpr double kAmplitude = 0.5; // of full scale
    // A key-down is placed this far ahead of the render position, or one
    // render call's length where the sink pulls more at a time: an edge
    // that arrives between two pulls must not fall into the past.
    static constexpr double kLeadMs = 2.0;
    static constexpr double kMaxAheadMs = 60.0; // further ahead: the offset is taken anew

    explicit ToneGenerator(int sampleRate, double rampMs = kRampMs);

    int sampleRate() const { return rate_; }
    int rampSamples() const { return ramp_; }

    // Gate change at an absolute sample position (earlier than a queued
    // change or the render position: at the later of those).
    void keyAtSample(bool on, int hz, qint64 sample);
    // Gate change at a time of the monotonic clock.
    void key(bool on, int hz, std::chrono::nanoseconds at);

    // The next `frames` mono samples in -1..1.
    void render(float *out, qint64 frames);
    qint64 position() const; // samples rendered so far

private:
    struct Change {
        qint64 sample;
        bool on;
        int hz;
    };
    void queue(bool on, int hz, qint64 sample); // under m_
    qint64 toSamples(std::chrono::nanoseconds t) const;

    const int rate_;
    const int ramp_;
    mutable std::mutex m_;
    std::deque<Change> pending_;
    qint64 pos_ = 0;
    qint64 maxChunk_ = 0; // the longest render call so far
    bool anchored_ = false;
    qint64 offset_ = 0;
    bool gate_ = false;
    int hz_ = 0;
    int level_ = 0;    // 0..ramp_: where on the rise the envelope is
    double phase_ = 0; // in cycles
};

} // namespace platform
