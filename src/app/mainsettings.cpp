/*
 * Reads and writes the operator's main-window values under the settings registry's Main key, and
 * reports at close which settings could not be stored. readMainSettings falls back to a default
 * MainSettings for each value. Both write paths share writeCommon: the first-run path also stores
 * the call's file-name form and syncs at once, while the close path leaves syncing to
 * storeAtClose. When that sync fails, notKept groups the unsaved Main names under operator labels
 * and adds other keys as single items, for a Ukrainian message.
 */
#include "app/mainsettings.h"

#include "app/utcclock.h"
#include "platform/settings.h"
#include "setup/logfileset.h"

#include <array>
#include <utility>

namespace app {

using platform::SettingsRegistry;
using Key = platform::SettingsRegistry::Key;

// Joins the six locator parts in order; an empty part adds nothing.
QString MainSettings::ownLocator() const {
    QString s;
    for (const auto &c : ownLoc)
        s += c;
    return s;
}

// Only turns every comma into a point, for example "12,5" into "12.5"; the text is not otherwise
// checked.
QString speedBoxNumber(const QString &boxText) {
    QString text = boxText;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

// A first run is decided by the Main key alone; other keys may already exist.
bool isFirstRun(const SettingsRegistry &reg) {
    return !reg.keyExists(Key::Main);
}

MainSettings readMainSettings(const SettingsRegistry &reg) {
    // d is a default MainSettings whose members serve as the fallback for every read below.
    const MainSettings d;
    MainSettings s;
    s.left = reg.readInteger(Key::Main, QStringLiteral("Left"), d.left);
    s.top = reg.readInteger(Key::Main, QStringLiteral("Top"), d.top);
    s.terminal = reg.readString(Key::Main, QStringLiteral("Terminal"), d.terminal);
    s.cwSpeed = reg.readString(Key::Main, QStringLiteral("CWSpeed"), d.cwSpeed);
    // Stored as text holding an integer.
    bool ok = false;
    // No default is passed; a missing, non-numeric or out-of-range text falls back to d.gmtOffset.
    // For example, " 3 " trims to 3 and is kept when it lies within kMinGmtOffset..kMaxGmtOffset.
    const int off = reg.readString(Key::Main, QStringLiteral("GMToffset")).trimmed().toInt(&ok);
    s.gmtOffset = ok && off >= kMinGmtOffset && off <= kMaxGmtOffset ? off : d.gmtOffset;
    s.ownCall = reg.readString(Key::Main, QStringLiteral("Own_Call"), d.ownCall);
    for (int i = 0; i < 6; ++i)
        s.ownLoc[i] = reg.readString(Key::Main, QStringLiteral("OwnLoc%1").arg(i + 1), d.ownLoc[i]);
    s.pcSpeaker = reg.readBool(Key::Main, QStringLiteral("PCSpeaker"), d.pcSpeaker);
    s.edi = reg.readBool(Key::Main, QStringLiteral("EDI"), d.edi);
    s.lochk = reg.readBool(Key::Main, QStringLiteral("LOCHK"), d.lochk);
    s.clQrb = reg.readString(Key::Main, QStringLiteral("CL_QRB"), d.clQrb);
    s.wlQrb = reg.readString(Key::Main, QStringLiteral("WL_QRB"), d.wlQrb);
    s.dsQrb = reg.readString(Key::Main, QStringLiteral("DS_QRB"), d.dsQrb);
    return s;
}

namespace {

// withCallName adds OwnCall, the name that callNameFromCall derives from Own_Call; its success
// result is not checked here.
void writeCommon(SettingsRegistry &reg, const MainSettings &s, bool withCallName) {
    reg.writeInteger(Key::Main, QStringLiteral("Left"), s.left);
    reg.writeInteger(Key::Main, QStringLiteral("Top"), s.top);
    reg.writeString(Key::Main, QStringLiteral("Terminal"), s.terminal);
    reg.writeString(Key::Main, QStringLiteral("CWSpeed"), s.cwSpeed);
    reg.writeString(Key::Main, QStringLiteral("GMToffset"), QString::number(s.gmtOffset));
    reg.writeString(Key::Main, QStringLiteral("Own_Call"), s.ownCall);
    if (withCallName) {
        QString name;
        setup::callNameFromCall(s.ownCall, &name);
        reg.writeString(Key::Main, QStringLiteral("OwnCall"), name);
    }
    for (int i = 0; i < 6; ++i)
        reg.writeString(Key::Main, QStringLiteral("OwnLoc%1").arg(i + 1), s.ownLoc[i]);
    reg.writeBool(Key::Main, QStringLiteral("PCSpeaker"), s.pcSpeaker);
    reg.writeBool(Key::Main, QStringLiteral("EDI"), s.edi);
    reg.writeBool(Key::Main, QStringLiteral("LOCHK"), s.lochk);
    reg.writeString(Key::Main, QStringLiteral("CL_QRB"), s.clQrb);
    reg.writeString(Key::Main, QStringLiteral("WL_QRB"), s.wlQrb);
    reg.writeString(Key::Main, QStringLiteral("DS_QRB"), s.dsQrb);
}

} // namespace

void writeFirstRunSettings(SettingsRegistry &reg, const MainSettings &s) {
    reg.openKey(Key::Main);
    writeCommon(reg, s, true);
    // Syncs at once on the first run; the close path leaves syncing to storeAtClose, which reports
    // what failed.
    reg.sync();
}

void writeCloseSettings(SettingsRegistry &reg, const MainSettings &s) {
    reg.openKey(Key::Main);
    writeCommon(reg, s, false);
}

namespace {

// The "Main" values as the operator knows them: the window's caption or
// what the value holds.
struct MainLabel {
    const char *label;
    std::array<const char *, 6> names; // the unused ones null
};
// Each entry gathers value names under one label; an unsaved name missing from this table is
// listed by its own name in notKept.
const MainLabel kMainLabels[] = {
    {"положення вікна", {"Left", "Top"}},
    {"рядок CW", {"Terminal"}},
    {"швидкість CW", {"CWSpeed"}},
    {"поправка часу", {"GMToffset"}},
    {"власний позивний", {"Own_Call", "OwnCall"}},
    {"власний локатор", {"OwnLoc1", "OwnLoc2", "OwnLoc3", "OwnLoc4", "OwnLoc5", "OwnLoc6"}},
    {"\"Спікер\"", {"PCSpeaker"}},
    {"вихід самоконтролю", {"SidetoneOutput"}},
    {"EDI", {"EDI"}},
    {"\"Перевірка локатора\"", {"LOCHK"}},
    {"найдальше QSO", {"CL_QRB", "WL_QRB", "DS_QRB"}},
};

// The other windows' keys, each told as one setting.
const std::pair<Key, const char *> kKeyLabels[] = {
    {Key::Macros, "макроси"},
    {Key::Ports, "порти"},
    {Key::Contest, "дані змагання"},
};

// Shows the label alone when it equals the joined names, for example "EDI", and otherwise the
// label with the names in brackets.
QString labelled(const QString &label, const QStringList &names) {
    return label == names.join(QStringLiteral(", "))
               ? label
               : label + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// main starts as every unsaved Main name. removeAll takes each labelled name out and returns
// nonzero only when that name was unsaved, so what remains after the loop has no label.
QStringList notKept(const SettingsRegistry &reg) {
    QStringList items;
    QStringList main = reg.unsavedValues(Key::Main);
    for (const MainLabel &l : kMainLabels) {
        QStringList names;
        for (const char *n : l.names)
            if (n && main.removeAll(QLatin1String(n)))
                names << QLatin1String(n);
        if (!names.isEmpty())
            items << labelled(QString::fromUtf8(l.label), names);
    }
    items << main; // a value no label names: by its name
    // Each other key counts as one item, named by its group, when any of its values is unsaved.
    for (const auto &[key, label] : kKeyLabels)
        if (!reg.unsavedValues(key).isEmpty())
            items << labelled(QString::fromUtf8(label), {SettingsRegistry::groupName(key)});
    return items;
}

} // namespace

QString storeAtClose(SettingsRegistry &reg) {
    QString error;
    // A successful sync loses nothing, so the empty message means there is nothing to report.
    if (reg.sync(&error))
        return {};
    const QStringList lost = notKept(reg);
    if (lost.isEmpty()) // the file holds every value already
        return {};
    // Lists the lost items, then puts the sync's error text on the next line.
    return QStringLiteral("Налаштування не збережено: ") + lost.join(QStringLiteral(", ")) +
           QStringLiteral(".\n") + error;
}

QString storedCallName(const SettingsRegistry &reg) {
    // The stored file-name form is used as it is only when it could have come
    // from a valid call; anything else would put odd characters into paths.
    const QString stored = reg.readString(Key::Main, QStringLiteral("OwnCall"));
    QString name;
    // Underscores are turned back into slashes before the check, for example "DL1ABC_P" is tested
    // as "DL1ABC/P". The name returned is the one callNameFromCall produces, not the stored text.
    if (!setup::callNameFromCall(QString(stored).replace(QLatin1Char('_'), QLatin1Char('/')),
                                 &name))
        return {};
    return name;
}

} // namespace app
