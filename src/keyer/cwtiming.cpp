/*
 * Turns speed box text into a speed factor and the factor into element durations. A CwTiming keeps
 * the factor, the durations and the speed box speed together under its mutex. Every setter goes
 * through setFactorLocked, so the durations are always recomputed from the factor they are stored
 * with.
 */
#include "keyer/cwtiming.h"

#include <climits>
#include <cmath>

namespace keyer {

bool parseSpeedText(const QString &text, double *cpm, const QLocale &locale) {
    QLocale l = locale;
    // Group separators are refused, so in an English locale "1,000" fails instead of reading as
    // 1000.
    l.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = l.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return false;
    if (cpm)
        *cpm = v;
    return true;
}

double clampSpeedCpm(double cpm) {
    if (cpm < kMinSpeedCpm)
        return kMinSpeedCpm;
    if (cpm > kMaxSpeedCpm)
        return kMaxSpeedCpm;
    return cpm;
}

double factorForCpm(double cpm) {
    // Example: 150 × 0.02 gives factor 3.0, so the dash is 350 / 3 = 116.67, truncated to 116 ms,
    // and the dot is 33 ms.
    return double(static_cast<long double>(cpm) * kCpmToFactor);
}

CwTimes timesForFactor(double factor) {
    // Written as a negation so that a NaN factor also gives all zeros.
    if (!(factor > 0))
        return {};
    std::array<int, 5> t{};
    for (size_t k = 0; k < t.size(); ++k) {
        const long double q = static_cast<long double>(kCwBaseTimes[k]) / factor;
        // A tiny positive factor, such as 1e-300, gives a quotient beyond int; it is held at
        // INT_MAX.
        t[k] = q >= static_cast<long double>(INT_MAX) ? INT_MAX : int(q); // int() truncates
    }
    return {t[0], t[1], t[2], t[3], t[4]};
}

CwTiming::CwTiming() {
    // The factor already holds kInitialSpeedFactor here, so the durations match it from the start.
    times_ = timesForFactor(factor_);
}

// The caller must hold mutex_.
void CwTiming::setFactorLocked(double factor) {
    factor_ = factor;
    times_ = timesForFactor(factor);
}

void CwTiming::setSpeedFactor(double factor) {
    std::lock_guard lock(mutex_);
    setFactorLocked(factor);
}

double CwTiming::speedFactor() const {
    std::lock_guard lock(mutex_);
    return factor_;
}

CwTimes CwTiming::times() const {
    std::lock_guard lock(mutex_);
    return times_;
}

SpeedApplied CwTiming::recomputeFromSpeedText(const QString &text, const QLocale &locale) {
    SpeedApplied r;
    double cpm = 0;
    // The fallback of 150 still goes through the clamp below, and replacementText tells the box to
    // show it.
    if (!parseSpeedText(text, &cpm, locale)) {
        r.valid = false;
        r.replacementText = QString::fromLatin1(kFallbackSpeedText);
        cpm = 150.0;
    }
    const double bounded = clampSpeedCpm(cpm);
    // Example: a text of 500 is applied as 400, with clamped set and boundText "400".
    if (bounded != cpm) {
        r.clamped = true;
        r.boundText = QString::number(bounded);
    }
    r.cpm = bounded;
    std::lock_guard lock(mutex_);
    // The speed box speed is stored here, including the fallback speed, so restoreBoxSpeed returns
    // to what was applied.
    boxCpm_ = bounded;
    setFactorLocked(factorForCpm(bounded));
    return r;
}

bool CwTiming::applySpeedMark(QChar mark) {
    long double step = 0;
    if (mark == QLatin1Char('>'))
        step = kSpeedMarkStep;
    else if (mark == QLatin1Char('<'))
        step = -kSpeedMarkStep;
    else
        return false;
    std::lock_guard lock(mutex_);
    double f = double(static_cast<long double>(factor_) + step);
    // Example: factor 3.0 becomes 3.4 (170 characters per minute) after ">". The floor is factor
    // 0.2, so a "<" at 0.5 gives 0.1, which is raised to 0.2.
    const double floor = factorForCpm(kMarkFloorCpm);
    if (f < floor)
        f = floor;
    setFactorLocked(f);
    return true;
}

void CwTiming::restoreBoxSpeed() {
    std::lock_guard lock(mutex_);
    // Recomputed from the stored speed, so every speed mark applied since is undone.
    setFactorLocked(factorForCpm(boxCpm_));
}

double CwTiming::boxSpeedCpm() const {
    std::lock_guard lock(mutex_);
    return boxCpm_;
}

} // namespace keyer
