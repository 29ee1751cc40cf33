/*
 * Holds the operator's current band, mode, clock offset and entry row. It turns the stored indexes
 * into text from quill::kBands and quill::kModes.
 */
#include "logcore/session.h"

#include "common/bands.h"
#include "common/qtext.h"
#include "platform/clock.h"

namespace logcore {

namespace {

bool validBand(int i) {
    return i >= 0 && i < int(quill::kBands.size());
}

} // namespace

// An out-of-range index is ignored, so band_ stays a valid index and bandValue() can index without
// a check.
void Session::setBand(int bandIndex) {
    if (validBand(bandIndex))
        band_ = bandIndex;
}

QString Session::bandValue() const {
    return quill::qs(quill::kBands[std::size_t(band_)].value);
}

// Like setBand, this keeps mode_ in range for modeName() and report().
void Session::setMode(int modeIndex) {
    if (modeIndex >= 0 && modeIndex < int(quill::kModes.size()))
        mode_ = modeIndex;
}

QString Session::modeName() const {
    return quill::qs(quill::kModes[std::size_t(mode_)].name);
}

QString Session::report() const {
    return quill::qs(quill::kModes[std::size_t(mode_)].report);
}

QDateTime Session::now() const {
    // Uses the injected clock when one is set, otherwise system UTC. The result is moved by whole
    // hours: an offset of 2 turns 10:00 UTC into 12:00.
    const QDateTime utc = clock_ ? clock_->utcNow() : QDateTime::currentDateTimeUtc();
    return utc.addSecs(qint64(hourOffset_) * 3600);
}

QString Session::dateText() const {
    return now().toString(QStringLiteral("dd.MM.yy"));
}

QString Session::timeText() const {
    return now().toString(QStringLiteral("HH:mm"));
}

void Session::setLocatorBox(int i, const QString &c) {
    // An index outside the locator boxes is ignored.
    if (i >= 0 && i < int(entry_.locator.size()))
        entry_.locator[std::size_t(i)] = c;
}

QString Session::grid() const {
    QString g;
    // Empty boxes add nothing, so the result can be shorter than the number of boxes.
    for (const QString &c : entry_.locator)
        g += c;
    return g;
}

} // namespace logcore
