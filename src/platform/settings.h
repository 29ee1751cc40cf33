#pragma once
// The program's settings store: four keys ("Main", "Contest", "Ports",
// "Macros"), each one group of an INI file, so that an operator can read and
// back up the settings with any text editor.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class QSettings;

namespace platform {

// The one settings object of the program, shared by the main window, the
// ports dialog and the macro editor. Main thread only.
class SettingsRegistry {
public:
    enum class Key { Main, Contest, Ports, Macros };

    // $XDG_CONFIG_HOME/N0CALL/Quillborovance.conf (~/.config when unset).
    SettingsRegistry();
    // Tests and tools name the INI file themselves.
    explicit SettingsRegistry(const QString &iniPath);
    ~SettingsRegistry();
    SettingsRegistry(const SettingsRegistry &) = delete;
    SettingsRegistry &operator=(const SettingsRegistry &) = delete;

    // The group name in the INI file: "Main", "Contest", "Ports", "Macros".
    static QString groupName(Key k);
    QString fileName() const;

    // True once the key holds a value or was created by openKey.
    bool keyExists(Key k) const;
    // Creates the key when missing and makes it the current key. Every read
    // and write names its key, so the current key only tells who opened last.
    void openKey(Key k);
    Key currentKey() const { return current_; }

    bool valueExists(Key k, const QString &name) const;

    // A missing value, or one that does not read as the type asked for,
    // gives the default.
    int readInteger(Key k, const QString &name, int def) const;
    bool readBool(Key k, const QString &name, bool def) const; // stored as 0/1
    QString readString(Key k, const QString &name, const QString &def = {}) const;
    std::optional<int> tryReadInteger(Key k, const QString &name) const;

    void writeInteger(Key k, const QString &name, int v);
    void writeBool(Key k, const QString &name, bool v); // writes 0 or 1
    void writeString(Key k, const QString &name, const QString &v);
    void removeValue(Key k, const QString &name);

    // Flushes to disk; false with a message naming the file (and a full
    // disk as such) on failure. Each call tells its own write's result: a
    // write after a failed one that reaches the disk is no failure. Values
    // not written stay to be written by the next call.
    bool sync(QString *error = nullptr);

    // One value written and flushed at once (a switch the operator toggles):
    // true once the file holds it. When the write fails the value reads as
    // before again, so no later sync writes what the operator was told was
    // not stored, and `error` says why, as sync() does.
    bool store(Key k, const QString &name, const QString &v, QString *error = nullptr);

    // The values of `k` the file does not hold as they read now: written or
    // removed since the last sync that reached the disk (or since the file
    // was read).
    QStringList unsavedValues(Key k) const;

private:
    std::optional<QString> rawText(Key k, const QString &name) const;
    void renew();
    void rememberFile();

    std::unique_ptr<QSettings> s_;
    QHash<QString, QVariant> onDisk_; // every value as the file holds it
    bool failed_ = false;             // the last sync() failed
    Key current_ = Key::Main;
};

} // namespace platform
