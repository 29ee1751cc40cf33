#include "platform/settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// An empty group does not survive in an INI file, but an opened key must go on
// existing (a key that exists but is empty is not a first run). The marker's
// name holds a character that no value name of the program uses, and every
// reader treats it as absent.
const QString kKeyMarker = QStringLiteral("~key");

QString fullName(SettingsRegistry::Key k, const QString &name) {
    return SettingsRegistry::groupName(k) + QLatin1Char('/') + name;
}

bool isMarker(const QString &name) {
    return name == kKeyMarker;
}

std::optional<int> parseInteger(const QString &text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace

SettingsRegistry::SettingsRegistry()
    : SettingsRegistry(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                       QStringLiteral("/N0CALL/Quillborovance.conf")) {}

SettingsRegistry::SettingsRegistry(const QString &iniPath)
    : s_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {
    rememberFile();
}

SettingsRegistry::~SettingsRegistry() = default;

QString SettingsRegistry::groupName(Key k) {
    switch (k) {
    case Key::Main:
        return QStringLiteral("Main");
    case Key::Contest:
        return QStringLiteral("Contest");
    case Key::Ports:
        return QStringLiteral("Ports");
    case Key::Macros:
        return QStringLiteral("Macros");
    }
    return {};
}

QString SettingsRegistry::fileName() const {
    return s_->fileName();
}

bool SettingsRegistry::keyExists(Key k) const {
    s_->beginGroup(groupName(k));
    const bool any = !s_->childKeys().isEmpty() || !s_->childGroups().isEmpty();
    s_->endGroup();
    return any;
}

void SettingsRegistry::openKey(Key k) {
    if (!keyExists(k))
        s_->setValue(fullName(k, kKeyMarker), 1);
    current_ = k;
}

bool SettingsRegistry::valueExists(Key k, const QString &name) const {
    return !isMarker(name) && s_->contains(fullName(k, name));
}

std::optional<QString> SettingsRegistry::rawText(Key k, const QString &name) const {
    if (isMarker(name))
        return std::nullopt;
    const QVariant v = s_->value(fullName(k, name));
    if (!v.isValid())
        return std::nullopt;
    // A hand-edited value with an unquoted comma reads back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    if (!v.canConvert<QString>())
        return std::nullopt;
    return v.toString();
}

std::optional<int> SettingsRegistry::tryReadInteger(Key k, const QString &name) const {
    const auto t = rawText(k, name);
    if (!t)
        return std::nullopt;
    return parseInteger(*t);
}

int SettingsRegistry::readInteger(Key k, const QString &name, int def) const {
    return tryReadInteger(k, name).value_or(def);
}

bool SettingsRegistry::readBool(Key k, const QString &name, bool def) const {
    const auto t = rawText(k, name);
    if (!t)
        return def;
    // Registry Booleans are integers: any non-zero value is true. The words
    // are what a hand edit or QSettings itself would write.
    if (const auto i = parseInteger(*t))
        return *i != 0;
    const QString w = t->trimmed().toLower();
    if (w == QLatin1String("true"))
        return true;
    if (w == QLatin1String("false"))
        return false;
    return def;
}

QString SettingsRegistry::readString(Key k, const QString &name, const QString &def) const {
    return rawText(k, name).value_or(def);
}

void SettingsRegistry::writeInteger(Key k, const QString &name, int v) {
    s_->setValue(fullName(k, name), QString::number(v));
}

void SettingsRegistry::writeBool(Key k, const QString &name, bool v) {
    s_->setValue(fullName(k, name), QString::number(v ? 1 : 0));
}

void SettingsRegistry::writeString(Key k, const QString &name, const QString &v) {
    s_->setValue(fullName(k, name), v);
}

void SettingsRegistry::removeValue(Key k, const QString &name) {
    if (!isMarker(name))
        s_->remove(fullName(k, name));
}

void SettingsRegistry::rememberFile() {
    onDisk_.clear();
    for (const QString &k : s_->allKeys())
        onDisk_.insert(k, s_->value(k));
}

QStringList SettingsRegistry::unsavedValues(Key k) const {
    const QString prefix = groupName(k) + QLatin1Char('/');
    QStringList names;
    for (const QString &full : s_->allKeys()) {
        const QString name = full.mid(prefix.size());
        if (full.startsWith(prefix) && !isMarker(name) && onDisk_.value(full) != s_->value(full))
            names << name;
    }
    for (auto it = onDisk_.cbegin(); it != onDisk_.cend(); ++it) {
        const QString name = it.key().mid(prefix.size());
        if (it.key().startsWith(prefix) && !isMarker(name) && !s_->contains(it.key()))
            names << name;
    }
    return names;
}

void SettingsRegistry::renew() {
    // A new object over the same file, holding every value of the old one
    // (those not yet written included), with no error of its own yet.
    auto fresh = std::make_unique<QSettings>(s_->fileName(), QSettings::IniFormat);
    const QStringList keys = s_->allKeys();
    for (const QString &k : fresh->allKeys())
        if (!keys.contains(k))
            fresh->remove(k);
    for (const QString &k : keys)
        fresh->setValue(k, s_->value(k));
    s_ = std::move(fresh);
}

bool SettingsRegistry::sync(QString *error) {
    // QSettings keeps the first error it met for good: after a failed write
    // every later one would read as failed too, however it went.
    if (failed_)
        renew();
    // QSettings creates the folder and writes the file safely (a temporary
    // file renamed over it); what the system said of a failed write is left
    // in errno.
    errno = 0;
    s_->sync();
    const int err = errno;
    // A format error tells of a file that did not parse when it was read
    // (a hand edit): its values read as defaults and the write still
    // replaces it, so only a failed write is a failure here.
    failed_ = s_->status() == QSettings::AccessError;
    if (!failed_) {
        rememberFile();
        return true;
    }
    if (error) {
        *error = QStringLiteral("Не вдалося записати файл налаштувань \"%1\"")
                     .arg(QDir::toNativeSeparators(s_->fileName()));
        if (err == ENOSPC || err == EDQUOT)
            *error += QStringLiteral(": Недостатньо місця на диску (%1)")
                          .arg(QString::fromLocal8Bit(std::strerror(err)));
        *error += QLatin1Char('.');
    }
    return false;
}

bool SettingsRegistry::store(Key k, const QString &name, const QString &v, QString *error) {
    const QString key = fullName(k, name);
    const QVariant before = s_->value(key);
    s_->setValue(key, v);
    if (sync(error))
        return true;
    if (before.isValid())
        s_->setValue(key, before);
    else
        s_->remove(key);
    return false;
}

} // namespace platform
