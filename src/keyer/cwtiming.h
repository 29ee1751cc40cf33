#pragma once
// Morse element timing shared by every keyer: the speed factor and the five
// element durations derived from it.
//
// Threading contract: one CwTiming lives for the whole run (owned by the
// main window's keyer facade). The main thread sets the speed from the speed
// box; keyer threads apply speed marks and read the durations at the start
// of each wait. Every member is safe to call from any thread: the factor and
// the durations change together under one lock, so a reader never sees a
// factor with the durations of another.

#include <QLocale>
#include <QString>

#include <array>
#include <mutex>

namespace keyer {

// Durations in milliseconds, in the order of kCwBaseTimes.
struct CwTimes {
    int dash = 0;
    int dot = 0;
    int elementGap = 0;
    int letterGap = 0;
    int wordGap = 0; // computed with the others; a word space is formed by the blank's letter gap
    friend bool operator==(const CwTimes &, const CwTimes &) = default;
};

// Durations at factor 1 (50 characters per minute):
// dash 350, dot 100, element gap 100, letter gap 300, word gap 400 ms.
inline constexpr std::array<int, 5> kCwBaseTimes{350, 100, 100, 300, 400};

// Speed box text (characters per minute) times this gives the speed factor.
inline constexpr long double kCpmToFactor = 0.02L;
inline constexpr double kInitialSpeedFactor = 3.0; // 150 characters per minute
inline constexpr double kMinSpeedCpm = 20.0;       // the speed box's range
inline constexpr double kMaxSpeedCpm = 400.0;
inline constexpr double kMarkFloorCpm = 10.0;       // speed marks never take the speed lower
inline constexpr long double kSpeedMarkStep = 0.4L; // one ">" or "<": 20 characters per minute
inline constexpr const char *kFallbackSpeedText = "150";

// Reads the speed box text as a decimal number with the locale's decimal
// separator (surrounding blanks allowed, no group separators). False for an
// empty text, letters, another decimal notation, or a value that is not finite.
bool parseSpeedText(const QString &text, double *cpm, const QLocale &locale = QLocale());

// The speed kept within the speed box's range.
double clampSpeedCpm(double cpm);

// The five durations for a factor: each base time divided by the factor in
// extended precision and truncated toward zero (never rounded), so that
// speed 10 (factor 0.2 as a double, just above 0.2) gives 1749 ms, not 1750.
// A factor of zero or below gives all zeros.
CwTimes timesForFactor(double factor);

// The factor for a speed: cpm x 0.02 formed in extended precision, stored as a double.
double factorForCpm(double cpm);

struct SpeedApplied {
    bool valid = true;    // false: the text did not convert; the fallback speed was applied
    bool clamped = false; // the number lay outside 20..400; the bound was applied
    double cpm = 0;       // the speed now in force
    // When not empty, the text the speed box should show instead of its own:
    // "150" for a text that does not convert. An out-of-range number is left
    // in the box while it is being typed; boundText gives its bound for when
    // editing ends.
    QString replacementText;
    QString boundText;
};

class CwTiming {
public:
    CwTiming();

    void setSpeedFactor(double factor); // sets the factor and recomputes the durations
    double speedFactor() const;
    CwTimes times() const;

    // RecomputeCwTimes from the speed box: the text's speed (kept within
    // 20..400, or 150 when it does not convert) times 0.02 becomes the factor,
    // and becomes the speed box speed that restoreBoxSpeed() returns to.
    SpeedApplied recomputeFromSpeedText(const QString &text, const QLocale &locale = QLocale());

    // A speed mark of a macro text: ">" raises, "<" lowers the factor by 0.4,
    // never below the factor of 10 characters per minute; durations follow.
    // Any other character changes nothing. Returns true for a mark.
    bool applySpeedMark(QChar mark);

    // The keyer's finish step: back to the last speed set from the speed box,
    // undoing speed marks.
    void restoreBoxSpeed();
    double boxSpeedCpm() const;

private:
    void setFactorLocked(double factor);

    mutable std::mutex mutex_;
    double factor_ = kInitialSpeedFactor;
    double boxCpm_ = 150.0;
    CwTimes times_;
};

} // namespace keyer
