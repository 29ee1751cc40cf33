/*
 * Carries out the top-up arithmetic for one stream at a time: start ties the generator to the new
 * stream and hands out its first buffer, played folds each server reading into the estimate of K
 * (k_), and topUp compares the delay that estimate gives against target(), then drops, shifts or
 * realigns the generator before saying how much to write. restInterval and delay read the same
 * state. The feeding thread calls start once per stream, then played and topUp in any mix.
 */
#include "platform/audio/streamfeed.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
using Millis = std::chrono::duration<double, std::milli>;

double ms(StreamFeed::Nanos d) {
    return Millis(d).count();
}
} // namespace

StreamFeed::StreamFeed(ToneGenerator &generator) : gen_(generator), rate_(generator.sampleRate()) {}

qint64 StreamFeed::samples(double ms) const {
    // At 48000 Hz, kStallMs (10) gives 480 samples and kDriftMs (2) gives 96.
    return qint64(std::llround(ms * rate_ / 1000.0));
}

qint64 StreamFeed::toSamples(Nanos t) const {
    // As the generator counts: split, so that a long uptime does not overflow.
    const qint64 ns = t.count();
    // Rounds to the nearest sample. For 2.5 s: 2 * 48000 + (500000000 * 48000 + 500000000) / 1e9 =
    // 96000 + 24000 = 120000. The remainder term stays below 4.8e13, while ns * rate in one
    // product would pass the qint64 range after about two days.
    return ns / 1000000000 * rate_ + (ns % 1000000000 * rate_ + 500000000) / 1000000000;
}

qint64 StreamFeed::start(Nanos now, qint64 room) {
    gen_.anchor(now, room);
    depth_ = room;
    written_ = 0;
    hasK_ = suspect_ = waiting_ = false;
    lead_ = leadBefore_ = 0;
    leadSpan_ = now;
    // Whatever the generator has due already, but never more than the buffer holds.
    const qint64 n = std::clamp<qint64>(gen_.due(now), 0, room);
    written_ = n;
    return n;
}

void StreamFeed::played(qint64 sample, qint64 lead, Nanos asked, Nanos answered) {
    // A reading answered before it was asked bounds nothing.
    if (answered < asked)
        return;
    // The lead is tracked in spans, and target() uses the larger of the current and previous span,
    // so a peak hold counts for two to four seconds.
    if (ms(answered - leadSpan_) >= kLeadSpanMs) {
        leadBefore_ = lead_;
        lead_ = 0;
        leadSpan_ = answered;
    }
    lead_ = std::max(lead_, lead);

    // K lies between these two: the reading was taken somewhere between
    // asking and hearing back.
    const double lo = double(sample - toSamples(answered));
    const double hi = double(sample - toSamples(asked));
    const double mid = (lo + hi) / 2;
    const double took = ms(answered - asked);
    const double tol = double(samples(kToleranceMs));
    // K is first set only from a reading precise enough to refine it. Vaguer ones are ignored
    // until then.
    if (!hasK_) {
        if (took <= kFineReadingMs) {
            k_ = mid;
            hasK_ = true;
            freshAt_ = answered;
        }
        return;
    }
    if (took <= kStepReadingMs)
        freshAt_ = answered;
    // A reading that agrees with the estimate clears any suspicion, even without confirmation.
    if (k_ >= lo - tol && k_ <= hi + tol) {
        suspect_ = false;
        if (took <= kFineReadingMs)
            k_ += (mid - k_) / 8; // smooths the readings, follows a drifting clock
        return;
    }
    if (took > kStepReadingMs)
        return; // too vague to tell
    // A second suspect whose window overlaps the first replaces K only once kConfirmMs has passed
    // since the first answered. Earlier overlapping ones keep the first's timer running, and a
    // non-overlapping one restarts the suspicion below.
    if (suspect_ && lo - tol <= suspectHi_ && hi + tol >= suspectLo_) {
        if (ms(asked - suspectAnswered_) >= kConfirmMs) {
            k_ = mid;
            suspect_ = false;
        }
        return;
    }
    suspect_ = true;
    suspectLo_ = lo;
    suspectHi_ = hi;
    suspectAnswered_ = answered;
}

qint64 StreamFeed::target() const {
    // With depth 3840 samples (80 ms) and a lead of 3600, the target is 3600 + 960 = 4560.
    return std::max(depth_, std::max(lead_, leadBefore_) + samples(kLeadMarginMs));
}

bool StreamFeed::wantsReading(Nanos now, Nanos asked) const {
    return !hasK_ || waiting_ || suspect_ || ms(now - asked) >= kReadingMs;
}

void StreamFeed::drop(qint64 n) {
    dropped_ += n;
    // Dropped samples are still rendered, in bounded chunks, so the generator's position and gates
    // advance as if played.
    constexpr qint64 kChunk = 4096;
    while (n > 0) {
        const qint64 k = std::min(n, kChunk);
        scratch_.resize(size_t(k));
        gen_.render(scratch_.data(), k); // the gate changes among them still take effect
        n -= k;
    }
}

qint64 StreamFeed::topUp(Nanos now, qint64 room) {
    qint64 due = gen_.due(now);
    if (hasK_ && !suspect_) {
        // error is the estimated delay beyond target. For example, error 600 with stall 480 and
        // 200 due drops all 200. The other 400 go to gen_.shift(-400) and come off due, leaving
        // due at -400, so nothing is written.
        const qint64 error =
            qint64(std::llround(double(written_ + due - toSamples(now)) - k_)) - target();
        const qint64 stall = samples(kStallMs);
        if (error > stall) {
            // The device stood still: what is due would play late.
            const qint64 d = std::min(error, std::max<qint64>(due, 0));
            drop(d);
            due -= d;
            if (error > d) {
                gen_.shift(d - error);
                due += d - error;
            }
        } else if (error < -stall) {
            gen_.shift(-error);
            due -= error;
        } else if (std::abs(error) > samples(kDriftMs)) {
            due += gen_.realign(-error);
        }
    }
    // Marks where a run of top-ups short of room began. freshAt_ must be later than this before
    // such samples are written.
    if (due > room && !waiting_)
        waitingSince_ = now;
    if (due > room && hasK_ && (suspect_ || freshAt_ < waitingSince_)) {
        waiting_ = true;
        return 0;
    }
    // A negative due writes nothing.
    const qint64 n = std::max<qint64>(0, std::min(due, room));
    waiting_ = due > n;
    written_ += n;
    return n;
}

StreamFeed::Nanos StreamFeed::restInterval() const {
    if (!hasK_ || waiting_ || suspect_ || !gen_.quiet())
        return Nanos(0);
    const qint64 spare = target() - std::max(lead_, leadBefore_);
    // Two thirds of the spare samples, in ns. A spare of 1920 samples at 48000 Hz gives about 26.7
    // ms.
    return Nanos(spare * 2000000000 / 3 / rate_);
}

bool StreamFeed::delay(Nanos now, qint64 *samples) const {
    if (!hasK_)
        return false;
    *samples = qint64(std::llround(double(written_ + gen_.due(now) - toSamples(now)) - k_));
    return true;
}

} // namespace platform
