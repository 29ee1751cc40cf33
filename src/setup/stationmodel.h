#pragma once
// The own station and the contest header as one settings model, shared by
// the main window (its own-call and own-locator commits, its close) and the
// station data window. The settings are written through it only, so a commit
// made while the station data window is open reaches that window's boxes, and
// the window's close never writes a stale box over a newer commit.
//
// Ownership and threads: the main window makes the one model at its creation
// and frees it at its destruction; windows made later find it by instance().
// Main thread only. The settings object must outlive the model.

#include "setup/contestheader.h"

#include "platform/settings.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace setup {

class StationModel : public QObject {
    Q_OBJECT
public:
    // `ownCall`, `callName` and `ownLocator` are the own station as start-up
    // read it from the "Main" key.
    StationModel(platform::SettingsRegistry &settings, const QString &startDir,
                 const QString &ownCall, const QString &callName, const QString &ownLocator,
                 QObject *parent = nullptr);
    ~StationModel() override;

    // The model of the running program (the last one made and not yet freed).
    static StationModel *instance();

    const QString &startDir() const { return startDir_; }
    // The committed own station: the call as typed, its file-name form, the locator.
    const QString &ownCall() const { return ownCall_; }
    const QString &callName() const { return callName_; }
    const QString &ownLocator() const { return ownLocator_; }

    // The own-call commit: "Own_Call" and "OwnCall" in "Main", "PCall" and
    // "RCall" in "Contest"; the header's two values follow. When the
    // settings cannot be written it throws with the reason, and the call in
    // use (and the header's values) stay as they were.
    void commitOwnCall(const QString &call, const QString &callName);
    // The own-locator commit: "OwnLoc1".."OwnLoc6" in "Main", "PWWLo" in
    // "Contest"; the header's value follows. A failed write throws and
    // changes nothing, as for the call.
    void commitOwnLocator(const QString &locator);

    // The contest header as last stored or committed, read once: the stored
    // values when the "Contest" key exists (a missing value reads empty),
    // else the built-in values, which are stored at once. Later calls change
    // nothing.
    void loadHeader(QDate localToday);
    bool headerLoaded() const { return headerLoaded_; }
    const HeaderValues &header() const { return header_; }
    // All 26 values stored.
    void storeHeader(const HeaderValues &values);
    // "Зберегти": all 26 values stored together with a mark that the seven
    // EDI headers owe them, then the headers rewritten and the mark cleared.
    // A kill in between leaves the mark, and payOwedEdiHeaders at the next
    // start rewrites the headers from the stored values. False with the
    // reason when the headers could not be written (they stay owed).
    bool saveHeader(const HeaderValues &values, QString *error);
    // Start-up: the header rewrite a kill left owed, done now. True when
    // nothing was owed or it is paid; false with the reason (still owed).
    bool payOwedEdiHeaders(QDate localToday, QString *error);
    bool ediHeadersOwed() const;
    // The program's end: only the values that differ from the stored or
    // committed ones, so a box the operator left alone never overwrites a
    // value a commit wrote. Returns how many were written; the program's
    // closing write stores them with the other settings.
    int storeChangedHeader(const HeaderValues &values);

    // The station data window found no log files: the main window opens its
    // own-position group for the own call and locator.
    void askForOwnStation() { emit ownStationWanted(); }

signals:
    // A commit changed a header value (PCall, RCall or PWWLo).
    void headerValueChanged(int index, const QString &value);
    void ownStationWanted();

private:
    void storeValue(int index, const QString &value);
    // Syncs a commit's writes; when that fails, `before` (the values as they
    // stood) goes back into the settings, `undo` runs, the header's
    // `headerFields` follow the settings again, and the error is rethrown.
    using Stored = std::vector<
        std::pair<std::pair<platform::SettingsRegistry::Key, QString>, std::optional<QString>>>;
    void commitWrites(const Stored &before, const std::vector<int> &headerFields,
                      const std::function<void()> &undo);
    bool writeEdiHeaders(QString *error);
    void sync();
    void setCommitted(int index, const QString &value);

    platform::SettingsRegistry &settings_;
    QString startDir_;
    QString ownCall_, callName_, ownLocator_;
    HeaderValues header_;
    bool headerLoaded_ = false;
};

} // namespace setup
