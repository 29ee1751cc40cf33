#include "platform/tonegen.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Queued changes beyond this are from a stream that stopped pulling (a
// suspended device): only the gate they end with matters.
constexpr size_t kMaxPending = 512;

qint64 msToSamples(double ms, int rate) {
    return qint64(std::lround(ms * rate / 1000.0));
}
} // namespace

ToneGenerator::ToneGenerator(int sampleRate, double rampMs)
    : rate_(std::max(1, sampleRate)),
      ramp_(std::max(1, int(std::lround(rampMs * std::max(1, sampleRate) / 1000.0)))),
      guard_(msToSamples(kGuardMs, std::max(1, sampleRate))) {}

qint64 ToneGenerator::toSamples(std::chrono::nanoseconds t) const {
    // Split so that a clock running for days does not overflow.
    const qint64 ns = t.count();
    const qint64 sec = ns / 1000000000;
    const qint64 rest = ns % 1000000000;
    return sec * rate_ + (rest * rate_ + 500000000) / 1000000000;
}

void ToneGenerator::queue(bool on, int hz, qint64 sample) {
    sample = std::max(sample, pos_);
    if (!pending_.empty())
        sample = std::max(sample, pending_.back().sample);
    if (pending_.size() >= kMaxPending) {
        pending_.clear();
        sample = pos_;
    }
    pending_.push_back({sample, on, hz});
}

void ToneGenerator::keyAtSample(bool on, int hz, qint64 sample) {
    std::lock_guard lock(m_);
    queue(on, hz, sample);
}

void ToneGenerator::key(bool on, int hz, std::chrono::nanoseconds at) {
    std::lock_guard lock(m_);
    const qint64 s = toSamples(at);
    qint64 target = s + offset_;
    if (!fixed_) {
        const qint64 lead = std::max(msToSamples(kLeadMs, rate_), maxChunk_);
        const qint64 maxAhead = msToSamples(kMaxAheadMs, rate_);
        if (!anchored_ || (on && (target < pos_ || target > pos_ + lead + maxAhead))) {
            offset_ = pos_ + lead - s;
            anchored_ = true;
            target = pos_ + lead;
        }
    }
    // Anchored by the stream, an edge reported late still keeps the offset:
    // the keyer reports its key-up as late, so the element keeps its length.
    queue(on, hz, target);
}

void ToneGenerator::anchor(std::chrono::nanoseconds now, qint64 ahead) {
    std::lock_guard lock(m_);
    offset_ = pos_ + ahead + guard_ - toSamples(now);
    anchored_ = fixed_ = true;
    // Changes queued on the old mapping (while no stream played) would fall
    // far from their place on the new one: only the gate they end with
    // holds, from the render position on.
    if (!pending_.empty()) {
        const Change last = pending_.back();
        pending_.clear();
        pending_.push_back({pos_, last.on, last.hz});
    }
}

qint64 ToneGenerator::due(std::chrono::nanoseconds now) const {
    std::lock_guard lock(m_);
    if (!fixed_)
        return 0;
    return toSamples(now) - guard_ + offset_ - pos_;
}

void ToneGenerator::move(qint64 samples) {
    offset_ += samples;
    qint64 floor = pos_;
    for (Change &c : pending_) {
        c.sample = std::max(c.sample + samples, floor);
        floor = c.sample;
    }
}

void ToneGenerator::shift(qint64 samples) {
    std::lock_guard lock(m_);
    if (fixed_)
        move(samples);
}

qint64 ToneGenerator::realign(qint64 samples) {
    std::lock_guard lock(m_);
    if (!fixed_ || !silent_)
        return 0;
    if (samples < 0 && !pending_.empty())
        samples = std::max(samples, pos_ - pending_.front().sample);
    move(samples);
    return samples;
}

void ToneGenerator::render(float *out, qint64 frames) {
    if (frames <= 0)
        return;
    qint64 start = 0;
    changes_.clear();
    {
        std::lock_guard lock(m_);
        maxChunk_ = std::max(maxChunk_, frames);
        start = pos_;
        while (!pending_.empty() && pending_.front().sample < start + frames) {
            changes_.push_back(pending_.front());
            pending_.pop_front();
        }
        pos_ += frames;
    }
    double inc = double(hz_) / rate_;
    size_t next = 0;
    for (qint64 i = 0; i < frames; ++i) {
        while (next < changes_.size() && changes_[next].sample <= start + i) {
            const Change &c = changes_[next++];
            gate_ = c.on;
            if (c.on && c.hz != hz_) {
                hz_ = c.hz;
                inc = double(hz_) / rate_;
            }
        }
        // The envelope moves one step per sample; the first sample of a
        // rise is silent and the tone is at half amplitude half a ramp on.
        float v = 0.0f;
        if (level_ > 0 || gate_) {
            // Above half the sample rate a tone cannot be made: silence.
            if (2 * hz_ < rate_) {
                const double gain = 0.5 - 0.5 * std::cos(M_PI * double(level_) / ramp_);
                v = float(kAmplitude * gain * std::sin(2.0 * M_PI * phase_));
            }
            phase_ += inc;
            phase_ -= std::floor(phase_);
            if (gate_)
                level_ = std::min(ramp_, level_ + 1);
            else
                level_ = std::max(0, level_ - 1);
            if (level_ == 0 && !gate_)
                phase_ = 0; // each tone starts at the same phase
        }
        out[i] = v;
    }
    std::lock_guard lock(m_);
    silent_ = !gate_ && level_ == 0;
}

bool ToneGenerator::quiet() const {
    std::lock_guard lock(m_);
    return silent_ && pending_.empty();
}

qint64 ToneGenerator::position() const {
    std::lock_guard lock(m_);
    return pos_;
}

} // namespace platform
