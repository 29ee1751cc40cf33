#pragma once
// The tone module: tones of a frequency for a time, a tone without end and
// its stop, pauses, three fixed signals and a player of tune texts (notes,
// lengths, octaves, pauses and articulation written as letters and numbers,
// see TunePlayer). Tones go to a ToneDevice (the sound card, the PC
// speaker, or none); the module times them itself on a keyer clock, so the
// same calls work whatever the output.
//
// Every error is a BleeperError carrying its message; a range error comes
// before any tone is switched on.
//
// Threading contract: a Bleeper and a TunePlayer belong to one caller at a
// time. DoBleep, BleepPause and the players block their caller for the
// tone's time; Sound and ShutUp return at once.

#include "keyer/keyerclock.h"
#include "platform/tone.h"

#include <QString>

#include <array>
#include <atomic>
#include <stdexcept>

namespace keyer {

class BleeperError : public std::runtime_error {
public:
    explicit BleeperError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

class Bleeper {
public:
    // The output takes any audible tone; 20 Hz is the lowest a PC
    // speaker's interval timer makes.
    static constexpr int kMinHz = 20;
    static constexpr int kMaxHz = 20000;

    // Null device: silent (times are kept all the same). Null clock: the
    // monotonic clock.
    explicit Bleeper(platform::ToneDevice *device = nullptr, KeyerClock *clock = nullptr);

    void setDevice(platform::ToneDevice *device);

    // One tone; returns when it is over. msecs -1: a tone without end
    // (returns at once; ShutUp ends it). Checks, in this order: msecs
    // below -1, frequency below kMinHz, above kMaxHz.
    void DoBleep(int freq, int msecs);
    void BleepPause(int msecs); // waits; 0 or less returns at once
    void Sound(int freq) { DoBleep(freq, -1); }
    void ShutUp();
    void NoSound() { ShutUp(); }
    void Delay(int msecs) { BleepPause(msecs); }

private:
    platform::ToneDevice *device_;
    KeyerClock *clock_;
    std::atomic<bool> never_{false};
};

// The three fixed signals.
enum class TBleepType { bOK = 0, bInterrupt = 1, bError = 2 };
void Bleep(Bleeper &bleeper, TBleepType type);

// The tune table: equal temperament, A of octave 4 at 440 Hz, whole hertz.
// Semitone 0 (C) to 11 (B), octave 1 to 7; 0 outside.
int tuneFrequency(int semitone, int octave);

// The tune player. Its octave and lengths persist from one text to the
// next; the articulation starts normal with every text.
//
// A text is read left to right: notes "A" to "G" with "#"/"+" (sharp) or
// "-" (flat) and an optional length; "L" length, "O" octave, ">" and "<"
// (the next note an octave up or down), "P" pause, "ML"/"MN"/"MS" legato,
// normal, staccato. Every other character is skipped. A length is 1 for a
// whole note, 4 for a quarter (held in 8 bits); a whole note lasts 1024 ms.
class TunePlayer {
public:
    explicit TunePlayer(Bleeper &bleeper) : b_(bleeper) {}

    // Plays the text; throws BleeperError at the first fault, after the
    // notes before it have played.
    void PlayBleep(const QString &text);

    int octave() const { return octave_; }
    int length() const { return length_; }
    int defaultLength() const { return defaultLength_; }

private:
    int durationMs() const { return 1024 / length_; }
    void setLength(qint64 number, QChar command);

    Bleeper &b_;
    int octave_ = 4;
    int returnOctave_ = 4;
    int length_ = 1;
    int defaultLength_ = 1;
};

} // namespace keyer
