/*
 * Builds the priority-inheritance mutex and ToneSidetone's locked gate over the Bleeper. Every
 * ToneSidetone method takes m_, so device swaps and enable changes from the main thread are
 * serialized with the keyer threads' toneOn and toneOff. The bleeper is silenced before its device
 * changes and before it is destroyed.
 */
#include "keyer/sidetone.h"

namespace keyer {

// The attribute object is needed only to initialise the mutex, so it is destroyed right after.
InheritingMutex::InheritingMutex() {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setprotocol(&a, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&m_, &a);
    pthread_mutexattr_destroy(&a);
}

InheritingMutex::~InheritingMutex() {
    pthread_mutex_destroy(&m_);
}

// Silences under the lock before the members go. bleeper_ is destroyed before device_, since it is
// declared after it.
ToneSidetone::~ToneSidetone() {
    std::lock_guard lock(m_);
    bleeper_.ShutUp();
}

// The old device leaves the bleeper while locked but is destroyed only when old goes out of scope,
// after the lock is released, so its teardown never holds a keyer waiting.
void ToneSidetone::setDevice(std::unique_ptr<platform::ToneDevice> device) {
    std::unique_ptr<platform::ToneDevice> old;
    {
        std::lock_guard lock(m_);
        bleeper_.ShutUp();
        old = std::move(device_);
        device_ = std::move(device);
        bleeper_.setDevice(device_.get());
    }
}

platform::ToneDevice *ToneSidetone::device() const {
    std::lock_guard lock(m_);
    return device_.get();
}

// Disabling silences at once. Enabling sounds nothing until the next toneOn.
void ToneSidetone::setEnabled(bool on) {
    std::lock_guard lock(m_);
    enabled_ = on;
    if (!on)
        bleeper_.ShutUp();
}

bool ToneSidetone::enabled() const {
    std::lock_guard lock(m_);
    return enabled_;
}

void ToneSidetone::toneOn(int hz) {
    std::lock_guard lock(m_);
    if (!enabled_)
        return;
    try {
        bleeper_.Sound(hz);
    } catch (const BleeperError &) {
        // A frequency no output can make stays silent; the keying goes on.
    }
}

// There is no enabled test here, so the off edge always reaches the bleeper.
void ToneSidetone::toneOff() {
    std::lock_guard lock(m_);
    bleeper_.ShutUp();
}

} // namespace keyer
