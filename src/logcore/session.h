#pragma once
// The contest session: what the operator has set up and is typing, held
// below the windows so that a QSO goes down the layers once. The window
// pushes every change into it (band and mode selectors, own station, time
// corrector, entry row); the writer and the macros read it from here.
//
// Main thread only.

#include "common/bands.h"
#include "logging/saveqso.h"
#include "setup/logfileset.h"

#include <QDateTime>
#include <QString>

namespace platform {
class Clock;
}

namespace logcore {

class Session {
public:
    // Band: an index into quill::kBands (the start band until set).
    int band() const { return band_; }
    void setBand(int bandIndex);
    QString bandValue() const;

    // Mode: an index into quill::kModes (CW until set).
    int mode() const { return mode_; }
    void setMode(int modeIndex);
    QString modeName() const; // "CW", "SSB", "FM"
    QString report() const;   // "599" or "59": sent and received alike

    // Own station: call text and file-name form (as committed), locator.
    const setup::OwnStation &own() const { return own_; }
    void setOwnStation(const setup::OwnStation &own) { own_ = own; }
    void setOwnLocator(const QString &locator) { own_.locator = locator; }

    // The contest clock: the PC's local time moved by whole hours.
    void setClock(const platform::Clock *clock) { clock_ = clock; }
    void setHourOffset(int hours) { hourOffset_ = hours; }
    int hourOffset() const { return hourOffset_; }
    QDateTime now() const;
    QString dateText() const; // "dd.mm.yy" of now()
    QString timeText() const; // "hh:mm" of now()

    // The entry row as typed, with the serial to send.
    const logging::EntryRow &entry() const { return entry_; }
    logging::EntryRow &entry() { return entry_; }
    void setCall(const QString &call) { entry_.call = call; }
    void setSerialReceived(const QString &s) { entry_.serialReceived = s; }
    void setLocatorBox(int i, const QString &c);
    void setNextSerial(const QString &s) { entry_.serialSent = s; }
    QString nextSerial() const { return entry_.serialSent; }

    // What the macros put for their placeholders: ~[MYCALL], ~[CALL],
    // ~[MYGRID], ~[GRID], ~[MYNUM].
    QString myCall() const { return own_.callText; }
    QString call() const { return entry_.call; }
    QString myGrid() const { return own_.locator; }
    QString grid() const; // the six locator boxes joined
    // As the save stores it: "7" is sent as "007".
    QString serialSent() const {
        return logging::storedSerialSent(entry_.serialSent).value_or(entry_.serialSent);
    }

private:
    int band_ = quill::kStartBandIndex;
    int mode_ = 0;
    setup::OwnStation own_;
    const platform::Clock *clock_ = nullptr;
    int hourOffset_ = 0;
    logging::EntryRow entry_;
};

} // namespace logcore
