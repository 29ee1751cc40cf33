/*
 * Drives a ToneDevice with range-checked tones and pauses timed on a KeyerClock, plays the three
 * fixed signals, and interprets tune texts. DoBleep checks its arguments, switches the tone on,
 * waits through BleepPause and switches it off. Bleep and TunePlayer::PlayBleep are both built on
 * DoBleep and BleepPause. The player keeps its octave, return octave, note length and default
 * length across texts, while the articulation is reset at the start of each text.
 */
#include "keyer/bleeper.h"

#include <QCoreApplication>
#include <QThread>

#include <optional>

namespace keyer {

namespace {
using std::chrono::milliseconds;

// The default clock, shared by every Bleeper built without a clock and created on first use.
PreciseClock &monotonic() {
    static PreciseClock clock;
    return clock;
}

// False before a QCoreApplication exists, so no events are processed then.
bool onMainThread() {
    const auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Equal temperament from A4 = 440 Hz, rounded to whole hertz, as tune
// players have always had it (A#1, D6 and D7 included).
constexpr std::array<std::array<int, 12>, 7> kTuneTable{{
    {33, 35, 37, 39, 41, 44, 46, 49, 52, 55, 59, 62},
    {65, 69, 73, 78, 82, 87, 92, 98, 104, 110, 117, 123},
    {131, 139, 147, 156, 165, 175, 185, 196, 208, 220, 233, 247},
    {262, 277, 294, 311, 330, 349, 370, 392, 415, 440, 466, 494},
    {523, 554, 587, 622, 659, 698, 740, 784, 831, 880, 932, 988},
    {1047, 1109, 1174, 1245, 1319, 1397, 1480, 1568, 1661, 1760, 1865, 1976},
    {2093, 2217, 2344, 2489, 2637, 2794, 2960, 3136, 3322, 3520, 3729, 3951},
}};

// One step of a fixed signal: frequency in hertz and duration in milliseconds.
struct Tone {
    int hz;
    int ms;
};
// Each signal plays its tones one after another through DoBleep, each call blocking for its own
// duration.
constexpr Tone kOk[] = {{1047, 100}, {1109, 100}, {1175, 100}};
constexpr Tone kInterrupt[] = {{2093, 100}, {1976, 100}, {1857, 100}};
constexpr Tone kError[] = {{40, 500}};

// Semitones of the natural, sharp and flat notes A to G; -1: no such note.
constexpr int kNatural[7] = {9, 11, 0, 2, 4, 5, 7};
// Indexed by note letter minus 'A'; -1 marks B sharp and E sharp, which PlayBleep rejects.
constexpr int kSharp[7] = {10, -1, 1, 3, -1, 6, 8};
// Likewise -1 for C flat and F flat.
constexpr int kFlat[7] = {8, 10, -1, 1, 3, -1, 6};

// The run of digits at `i`, read as a decimal number (held at a bound far
// above any meaningful value, so a long run cannot overflow).
std::optional<qint64> readNumber(const QString &text, qsizetype &i) {
    // Stays empty when no digit is at i, so callers can tell a missing number from an explicit 0.
    std::optional<qint64> n;
    while (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9') {
        // The value before the bound is at most ten times the bound plus 9, well within qint64.
        const qint64 v = n.value_or(0) * 10 + (text.at(i).unicode() - u'0');
        n = std::min<qint64>(v, 1'000'000'000'000LL);
        ++i;
    }
    return n;
}
} // namespace

Bleeper::Bleeper(platform::ToneDevice *device, KeyerClock *clock)
    : device_(device), clock_(clock ? clock : &monotonic()) {}

void Bleeper::setDevice(platform::ToneDevice *device) {
    device_ = device;
}

void Bleeper::DoBleep(int freq, int msecs) {
    // All three checks throw before the device is touched, so a rejected call leaves the output as
    // it was.
    if (msecs < -1)
        throw BleeperError(QStringLiteral("Спікер: тривалість тону %1 мс неприпустима").arg(msecs));
    if (freq < kMinHz)
        throw BleeperError(
            QStringLiteral("Спікер: частота %1 Гц нижча за %2 Гц").arg(freq).arg(kMinHz));
    if (freq > kMaxHz)
        throw BleeperError(
            QStringLiteral("Спікер: частота %1 Гц вища за %2 Гц").arg(freq).arg(kMaxHz));
    // Without a device the call still waits out the full time.
    if (device_)
        device_->toneOn(freq);
    // msecs -1 leaves the tone on. msecs 0 switches it on and at once off again, because
    // BleepPause returns immediately.
    if (msecs < 0)
        return;
    BleepPause(msecs);
    ShutUp();
}

void Bleeper::BleepPause(int msecs) {
    if (msecs <= 0)
        return;
    // The end is fixed once, so time spent processing events does not lengthen the pause.
    const Nanos end = clock_->now() + milliseconds(msecs);
    // A long pause on the main thread keeps the windows alive.
    if (msecs > 1000 && onMainThread()) {
        // Waits in slices of at most 20 ms, handling events between them; each slice is capped at
        // the end, so the pause does not overshoot by a slice.
        while (clock_->now() < end) {
            QCoreApplication::processEvents();
            clock_->waitUntil(std::min(end, clock_->now() + milliseconds(20)), never_);
        }
        return;
    }
    clock_->waitUntil(end, never_);
}

void Bleeper::ShutUp() {
    if (device_)
        device_->toneOff();
}

void Bleep(Bleeper &bleeper, TBleepType type) {
    // A generic lambda, so the signal arrays of different lengths all pass through it.
    auto play = [&](const auto &tones) {
        for (const Tone &t : tones)
            bleeper.DoBleep(t.hz, t.ms);
    };
    switch (type) {
    case TBleepType::bOK:
        play(kOk);
        break;
    case TBleepType::bInterrupt:
        play(kInterrupt);
        break;
    case TBleepType::bError:
        play(kError);
        break;
    }
}

int tuneFrequency(int semitone, int octave) {
    if (semitone < 0 || semitone > 11 || octave < 1 || octave > 7)
        return 0;
    // Example: semitone 9 (A) in octave 4 reads row 3, column 9, which is 440.
    return kTuneTable[size_t(octave - 1)][size_t(semitone)];
}

void TunePlayer::setLength(qint64 number, QChar command) {
    // The length is held in 8 bits: 0 and multiples of 256 would give a
    // note without duration (a division by zero).
    const int len = int(number % 256);
    if (len == 0)
        throw BleeperError(QStringLiteral("Спікер: у мелодії неприпустима тривалість %1%2")
                               .arg(command)
                               .arg(number));
    length_ = len;
}

void TunePlayer::PlayBleep(const QString &text) {
    // The gap after a note is its duration divided by this: 8 normal, 4 staccato, 0 legato (no
    // gap).
    int divisor = 8; // normal: seven eighths tone, one eighth silence
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = i;
        const QChar c = text.at(i++);
        // Any character not handled by one of these branches, such as a blank, a lower-case letter
        // or a stray digit, is skipped.
        if (c >= u'A' && c <= u'G') {
            const int note = c.unicode() - u'A';
            int semitone = kNatural[note];
            if (i < text.size()) {
                const QChar acc = text.at(i);
                if (acc == u'#' || acc == u'+') {
                    semitone = kSharp[note];
                    ++i;
                } else if (acc == u'-') {
                    semitone = kFlat[note];
                    ++i;
                }
            }
            // A length given here applies to this note only; after the note the length returns to
            // the default.
            if (const auto n = readNumber(text, i))
                setLength(*n, c);
            // Checked after the length is read, so in a text with both a bad accidental and a zero
            // length, the length error is reported.
            if (semitone < 0)
                throw BleeperError(QStringLiteral("Спікер: у мелодії неприпустима нота %1")
                                       .arg(text.mid(start, 2)));
            const int duration = durationMs();
            // The divisor-zero guard serves legato, where the whole duration is tone.
            const int gap = divisor ? duration / divisor : 0;
            // Tone and gap always add up to durationMs. Example: length 1 gives 1024 ms, a normal
            // gap of 128 and a tone of 896.
            b_.DoBleep(tuneFrequency(semitone, octave_), duration - gap);
            b_.BleepPause(gap);
            // A shift by ">" or "<" lasts one note. Example: after O4 and ">>", the first ">"
            // stores 4 and moves to 5, the second stores 5 and moves to 6; the note plays in
            // octave 6, and the octave is then 5.
            octave_ = returnOctave_;
            length_ = defaultLength_;
        } else if (c == u'L') {
            if (const auto n = readNumber(text, i))
                setLength(*n, c);
            defaultLength_ = length_;
        } else if (c == u'O') {
            // An "O" without digits changes nothing.
            if (const auto n = readNumber(text, i)) {
                // The tune table has octaves 1 to 7 only.
                if (*n < 1 || *n > 7)
                    throw BleeperError(
                        QStringLiteral("Спікер: у мелодії неприпустима октава O%1 (є 1–7)")
                            .arg(*n));
                // Both are set, so the octave holds for every following note.
                octave_ = returnOctave_ = int(*n);
            }
        } else if (c == u'>') {
            // At octave 7 a ">" is ignored, and the return octave stays as it was.
            if (octave_ < 7) {
                returnOctave_ = octave_;
                ++octave_;
            }
        } else if (c == u'<') {
            if (octave_ > 1) {
                returnOctave_ = octave_;
                --octave_;
            }
        } else if (c == u'P') {
            if (const auto n = readNumber(text, i))
                setLength(*n, c);
            // A pause takes its length the same way a note does, then goes back to the default.
            b_.BleepPause(durationMs());
            length_ = defaultLength_;
        } else if (c == u'M') {
            // An "M" at the end of the text reads a null QChar, which gets its own error.
            const QChar m = i < text.size() ? text.at(i++) : QChar();
            if (m == u'L')
                divisor = 0;
            else if (m == u'N')
                divisor = 8;
            else if (m == u'S')
                divisor = 4;
            else if (m == u'B')
                throw BleeperError(
                    QStringLiteral("Спікер: у мелодії фоновий режим (MB) не підтримується"));
            else if (m == u'F')
                throw BleeperError(QStringLiteral(
                    "Спікер: у мелодії режим переднього плану (MF) не підтримується"));
            else if (m.isNull())
                throw BleeperError(QStringLiteral("Спікер: мелодія закінчується на M без команди"));
            else
                throw BleeperError(QStringLiteral("Спікер: у мелодії невідома команда M%1").arg(m));
        }
    }
}

} // namespace keyer
