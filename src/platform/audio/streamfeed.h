#pragma once
// What the sidetone's feeding thread does at each top-up, apart from the
// sound server it feeds: which samples it writes, which it drops because
// their place has passed, and when it moves the generator's mapping of the
// monotonic clock to sample positions.
//
// The delay the operator hears is set by three positions: the samples
// written so far (W), the samples due and not yet written, and the sample
// the device plays now. The server reports the last one now and then (its
// read position less what its sink holds ahead), taken at a moment the
// feeding thread knows only to lie between asking and hearing back. A
// device that plays on its own clock keeps
//
//     K = played - now * rate
//
// constant: an underrun does not change it (the server's read runs on, and
// what lands behind it the server throws away), nor does a server held up
// whose sink catches up afterwards. K moves only when the device stands
// still (a suspended sink, a server stalled whose sink does not catch up),
// and slowly when its clock runs off from the monotonic one. So the delay,
//
//     L = W + due - played = W + due - K - now * rate,
//
// is known at every top-up from the estimate of K, and it is corrected
// only when K moves:
//  - a delay longer than the depth by more than kStallMs (the device stood
//    still): the samples due that would play late are dropped at once;
//  - shorter by more than kStallMs (the device ran ahead): the mapping is
//    moved later at once, so that a keyed tone is not lost behind the
//    server's read;
//  - off by more than kDriftMs (the device's clock ran off): the mapping is
//    moved while the tone is silent, so that no element changes its length.
// Samples the server gives no room for are written as room comes; they are
// never dropped for that alone, so a server that is merely late to ask for
// samples does not shorten the delay. Where the sink holds more ahead of
// its device than the buffer's depth allows for, the delay kept grows to
// what the sink holds and kLeadMarginMs, so that its reads find samples.
//
// A reading that puts K elsewhere is believed once a second one, taken
// kConfirmMs later, agrees: a server that has just woken from a stall may
// answer before its sink has caught up. Meanwhile, and until a reading
// answered since the server last gave too little room (a server held up
// answers nothing), the samples due beyond the room wait, neither written
// (they might play late) nor dropped (they might be on time).
//
// Threading contract: the feeding thread's own; no lock.

#include "platform/tonegen.h"

#include <QtGlobal>

#include <chrono>
#include <vector>

namespace platform {

class StreamFeed {
public:
    using Nanos = std::chrono::nanoseconds;

    static constexpr double kStallMs = 10.0;
    static constexpr double kDriftMs = 2.0;
    // A reading this far (beyond its own uncertainty) from the estimate of K
    // says that K moved.
    static constexpr double kToleranceMs = 3.0;
    static constexpr double kConfirmMs = 30.0;
    // Readings answered within this refine the estimate; within
    // kStepReadingMs they can tell that K moved.
    static constexpr double kFineReadingMs = 2.0;
    static constexpr double kStepReadingMs = 10.0;
    // How often the server is asked for its play position while nothing
    // is amiss; with samples waiting for room, at every top-up.
    static constexpr double kReadingMs = 100.0;
    static constexpr double kLeadMarginMs = 20.0;
    static constexpr double kLeadSpanMs = 2000.0; // the sink's largest hold is kept that long

    explicit StreamFeed(ToneGenerator &generator);

    // The stream starts with `room` samples of room, its buffer's depth: the
    // generator's clock is tied to it, and that many samples are due at
    // once; returns them (the caller renders and writes them). The depth is
    // the delay kept from then on.
    qint64 start(Nanos now, qint64 room);

    // The server's reading: `sample` (of the stream, counted from its start)
    // was playing at a moment between `asked` and `answered`, with `lead`
    // samples taken by the sink ahead of it.
    void played(qint64 sample, qint64 lead, Nanos asked, Nanos answered);
    // Whether to ask the server for a reading now, last asked at `asked`.
    bool wantsReading(Nanos now, Nanos asked) const;

    // A top-up: the server gives `room` samples of room. Drops or moves as
    // told above; returns how many samples to write now, which the caller
    // renders from the generator and writes.
    qint64 topUp(Nanos now, qint64 room);

    // How long a top-up may wait while nothing sounds: two thirds of what
    // the buffer holds beyond the sink's largest read, so that a top-up
    // late by half as much again still comes before the sink reads past
    // the write. (Half would fall about on the server's own requests for
    // samples, and wake the thread twice for each.) 0 while every top-up
    // counts: while the tone sounds or a gate change is queued, before the
    // first reading, while samples wait for room, and while a reading is
    // in doubt.
    Nanos restInterval() const;

    qint64 depth() const { return depth_; }
    qint64 dropped() const { return dropped_; } // by every stream fed so far
    // The delay of a sample written now, less the generator's guard, by
    // the estimate (false before the first reading).
    bool delay(Nanos now, qint64 *samples) const;

private:
    qint64 samples(double ms) const;
    qint64 toSamples(Nanos t) const;
    qint64 target() const;
    void drop(qint64 n);

    ToneGenerator &gen_;
    const int rate_;
    qint64 depth_ = 0;
    qint64 written_ = 0;
    qint64 dropped_ = 0;
    bool waiting_ = false; // samples due beyond the room at the last top-up
    Nanos waitingSince_{0};
    bool hasK_ = false;
    double k_ = 0;
    Nanos freshAt_{0}; // answered, the last reading that could tell
    // A reading that put K elsewhere, not yet confirmed.
    bool suspect_ = false;
    double suspectLo_ = 0, suspectHi_ = 0;
    Nanos suspectAnswered_{0};
    // The most the sink held ahead, in this span and the one before.
    qint64 lead_ = 0, leadBefore_ = 0;
    Nanos leadSpan_{0};
    std::vector<float> scratch_;
};

} // namespace platform
