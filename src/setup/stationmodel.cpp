/*
 * Keeps the own station and the contest header in step with the settings registry, writing every
 * value through it and syncing. A call or locator commit first records the settings values it is
 * about to overwrite, then writes them and updates its own fields. It updates the header and emits
 * headerValueChanged through setCommitted, and lets commitWrites sync; if the sync fails, the old
 * values go back and the exception is rethrown. The header is loaded once. saveHeader sets a mark
 * in "Contest" before the EDI headers are rewritten and clears it after, so payOwedEdiHeaders can
 * finish an interrupted rewrite at the next start.
 */
#include "setup/stationmodel.h"

#include "platform/settings.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace setup {

namespace {

using Key = platform::SettingsRegistry::Key;

// Set by the newest constructor; a destructor clears it only while it still points at that object.
StationModel *gInstance = nullptr;

// The mark "Зберегти" leaves in the "Contest" key until the seven EDI
// headers hold the stored values.
const QString kEdiOwed = QStringLiteral("EdiHeaderOwed");

// The index must be a valid position in kHeaderFields.
QString valueName(int index) {
    return QLatin1String(kHeaderFields[index].name);
}

} // namespace

StationModel::StationModel(platform::SettingsRegistry &settings, const QString &startDir,
                           const QString &ownCall, const QString &callName,
                           const QString &ownLocator, QObject *parent)
    : QObject(parent), settings_(settings), startDir_(startDir), ownCall_(ownCall),
      callName_(callName), ownLocator_(ownLocator) {
    gInstance = this;
}

StationModel::~StationModel() {
    if (gInstance == this)
        gInstance = nullptr;
}

StationModel *StationModel::instance() {
    return gInstance;
}

// Turns a failed sync into std::runtime_error with the registry's text, so storeHeader, saveHeader
// and writeEdiHeaders can all throw.
void StationModel::sync() {
    QString error;
    if (!settings_.sync(&error))
        throw std::runtime_error(error.toStdString());
}

// Unlike storeValue, this also emits headerValueChanged, so an open station data window gets the
// committed value.
void StationModel::setCommitted(int index, const QString &value) {
    settings_.writeString(Key::Contest, valueName(index), value);
    header_[index] = value;
    emit headerValueChanged(index, value);
}

namespace {

// Settings values as they stand before a commit writes them, to be put back
// when its write fails: a value that was missing goes again.
using Stored = std::vector<std::pair<std::pair<Key, QString>, std::optional<QString>>>;

// An absent value is kept as nullopt, so putBack removes it again instead of leaving an empty
// string behind.
Stored storedValues(const platform::SettingsRegistry &s,
                    const std::vector<std::pair<Key, QString>> &names) {
    Stored out;
    for (const auto &[key, name] : names)
        out.push_back(
            {{key, name},
             s.valueExists(key, name) ? std::optional(s.readString(key, name)) : std::nullopt});
    return out;
}

void putBack(platform::SettingsRegistry &s, const Stored &values) {
    for (const auto &[value, text] : values) {
        if (text)
            s.writeString(value.first, value.second, *text);
        else
            s.removeValue(value.first, value.second);
    }
}

} // namespace

// The exception is caught whatever its type and rethrown unchanged after the rollback.
void StationModel::commitWrites(const Stored &before, const std::vector<int> &headerFields,
                                const std::function<void()> &undo) {
    try {
        sync();
    } catch (...) {
        // Not on disk: what is in use stays, here and in what a later write stores.
        putBack(settings_, before);
        // undo runs after putBack. The header fields are then read back from the restored
        // settings, and each one is re-emitted.
        undo();
        for (const int f : headerFields) {
            header_[f] = settings_.readString(Key::Contest, valueName(f));
            emit headerValueChanged(f, header_[f]);
        }
        throw;
    }
}

void StationModel::commitOwnCall(const QString &call, const QString &callName) {
    // The snapshot is taken before any write, so it holds the values on disk before this commit.
    const Stored before = storedValues(settings_, {{Key::Main, QStringLiteral("Own_Call")},
                                                   {Key::Main, QStringLiteral("OwnCall")},
                                                   {Key::Contest, valueName(kPCall)},
                                                   {Key::Contest, valueName(kRCall)}});
    const QString wasCall = ownCall_, wasName = callName_;
    settings_.openKey(Key::Main);
    settings_.writeString(Key::Main, QStringLiteral("Own_Call"), call);
    settings_.writeString(Key::Main, QStringLiteral("OwnCall"), callName);
    ownCall_ = call;
    callName_ = callName;
    settings_.openKey(Key::Contest);
    setCommitted(kPCall, call);
    // PCall and RCall both get the call as typed, not its file-name form.
    setCommitted(kRCall, call);
    // The lambda captures wasCall and wasName by reference; it runs only inside commitWrites,
    // while they are still in scope.
    commitWrites(before, {kPCall, kRCall}, [&] {
        ownCall_ = wasCall;
        callName_ = wasName;
    });
}

void StationModel::commitOwnLocator(const QString &locator) {
    std::vector<std::pair<Key, QString>> names{{Key::Contest, valueName(kPWWLo)}};
    for (int i = 0; i < 6; ++i)
        names.push_back({Key::Main, QStringLiteral("OwnLoc%1").arg(i + 1)});
    const Stored before = storedValues(settings_, names);
    const QString was = ownLocator_;
    settings_.openKey(Key::Main);
    for (int i = 0; i < 6; ++i)
        settings_.writeString(Key::Main, QStringLiteral("OwnLoc%1").arg(i + 1), locator.mid(i, 1));
    ownLocator_ = locator;
    setCommitted(kPWWLo, locator);
    // The file set reads "OwnCall" from "Main" next.
    settings_.openKey(Key::Main);
    commitWrites(before, {kPWWLo}, [&] { ownLocator_ = was; });
}

void StationModel::loadHeader(QDate localToday) {
    if (headerLoaded_)
        return;
    // Set before reading, so a throw from storeHeader's sync still leaves the header marked as
    // loaded.
    headerLoaded_ = true;
    if (settings_.keyExists(Key::Contest)) {
        for (int i = 0; i < kHeaderFieldCount; ++i)
            header_[i] = settings_.readString(Key::Contest, valueName(i));
        return;
    }
    // With no "Contest" key, the built-in values are written and synced at once.
    storeHeader(defaultHeader(ownCall_, ownLocator_, localToday));
}

void StationModel::storeValue(int index, const QString &value) {
    settings_.writeString(Key::Contest, valueName(index), value);
    header_[index] = value;
}

// All values are written first, then a single sync.
void StationModel::storeHeader(const HeaderValues &values) {
    for (int i = 0; i < kHeaderFieldCount; ++i)
        storeValue(i, values[i]);
    sync();
}

bool StationModel::ediHeadersOwed() const {
    return settings_.readBool(Key::Contest, kEdiOwed, false);
}

// Uses the cached callName_ and header_. The mark is cleared and synced only after the rewrite
// succeeds.
bool StationModel::writeEdiHeaders(QString *error) {
    if (!rewriteEdiHeaders(startDir_, callName_, header_, error))
        return false;
    settings_.writeBool(Key::Contest, kEdiOwed, false);
    sync();
    return true;
}

// Order: values, mark, sync, rewrite. A kill after the sync leaves the new values on disk together
// with the mark.
bool StationModel::saveHeader(const HeaderValues &values, QString *error) {
    for (int i = 0; i < kHeaderFieldCount; ++i)
        storeValue(i, values[i]);
    settings_.writeBool(Key::Contest, kEdiOwed, true);
    sync();
    return writeEdiHeaders(error);
}

bool StationModel::payOwedEdiHeaders(QDate localToday, QString *error) {
    if (!ediHeadersOwed())
        return true;
    // Makes header_ hold the stored values before the rewrite; it does nothing if the header is
    // already loaded.
    loadHeader(localToday);
    return writeEdiHeaders(error);
}

// Compares with header_, which the commits keep current. It writes without syncing.
int StationModel::storeChangedHeader(const HeaderValues &values) {
    int stored = 0;
    for (int i = 0; i < kHeaderFieldCount; ++i)
        if (values[i] != header_[i]) {
            storeValue(i, values[i]);
            ++stored;
        }
    return stored;
}

} // namespace setup
