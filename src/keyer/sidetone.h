#pragma once
// The keyer's sidetone behind the speaker box: the tone module over the
// chosen output (sound card, PC speaker or none), switched by the box.
// Unticking the box silences a tone under way at once; ticking it sounds
// the tone from the next element on.
//
// Threading contract: owned by the station and outliving its keyer.
// toneOn/toneOff run on keyer threads; setEnabled and setDevice on the main
// thread. All of them take one lock for the length of a gate change, which
// never waits for audio. The lock lends its holder the priority of a keyer
// waiting for it, so a window thread preempted while it holds the lock does
// not hold a real-time keyer up.

#include "keyer/bleeper.h"
#include "keyer/keyer.h"
#include "platform/tone.h"

#include <memory>
#include <mutex>

#include <pthread.h>

namespace keyer {

// A mutex with priority inheritance.
class InheritingMutex {
public:
    InheritingMutex();
    ~InheritingMutex();
    InheritingMutex(const InheritingMutex &) = delete;
    InheritingMutex &operator=(const InheritingMutex &) = delete;
    void lock() { pthread_mutex_lock(&m_); }
    void unlock() { pthread_mutex_unlock(&m_); }

private:
    pthread_mutex_t m_;
};

class ToneSidetone final : public Sidetone {
public:
    ToneSidetone() = default;
    ~ToneSidetone() override;

    // The output; the one before is silenced and freed. Null: silent.
    void setDevice(std::unique_ptr<platform::ToneDevice> device);
    platform::ToneDevice *device() const;
    void setEnabled(bool on);
    bool enabled() const;

    void toneOn(int hz) override;
    void toneOff() override;

private:
    mutable InheritingMutex m_;
    std::unique_ptr<platform::ToneDevice> device_;
    Bleeper bleeper_;
    bool enabled_ = false;
};

} // namespace keyer
