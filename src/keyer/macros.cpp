/*
 * Holds the built-in macros, fills in their placeholders, stores the set under the Macros settings
 * key and parses the automatic CQ pause. Settings names follow the index: function keys use
 * FnCaption and FnStr, while the TU and B4 texts have names of their own. readMacros and
 * writeMacros walk the same indices, so each value returns under the name it was written to.
 * expandMacro runs one replaceAll pass per placeholder in a fixed order, passing the serial
 * through cutSerial first.
 */
#include "keyer/macros.h"

#include "platform/settings.h"

#include <QLocale>

#include <climits>
#include <cmath>

namespace keyer {

namespace {

using Key = platform::SettingsRegistry::Key;

// Default captions, one per function key, in F1 to F12 order.
constexpr std::array<const char *, kFunctionKeys> kDefaultCaptions{
    "::CQ", "::UR",  "::TU",  "::QRZ",  "::CL",  "::UR",
    "::NR", "::LOC", "::NR?", "::QTH?", "::AGN", "::?"};

// Default texts indexed like MacroSet::texts: the twelve function keys, then TU and B4.
constexpr std::array<const char *, kMacroKeys> kDefaultTexts{
    "~[MYCALL] ~[MYCALL] >>>TEST",
    "~[CALL] >>>5NN<<< ~[MYNUM]",
    "~[SAVE] TU ~[MYCALL] TEST",
    "QRZ? ~[MYCALL] >>>TEST",
    "DE ~[MYCALL]",
    "~[SAVE] R UR 5NN ~[MYNUM] ~[MYNUM]  ~[MYGRID] ~[MYGRID]",
    "* <<~[MYNUM] ~[MYNUM] >>+",
    "* <<~[MYGRID] ~[MYGRID] >>+",
    "/? /?",
    "QTH? QTH?",
    "AGN?",
    "??",
    "TU ~[MYCALL] TEST",
    "~[CALL] QSO B4",
};

const QString kSave = QStringLiteral("~[SAVE]");

QString captionName(int i) {
    return QStringLiteral("F%1Caption").arg(i + 1);
}

// Example: index 0 gives F1Str, index 11 gives F12Str and index 12 gives TUStr.
QString textName(int i) {
    if (i == kMacroTU)
        return QStringLiteral("TUStr");
    if (i == kMacroB4)
        return QStringLiteral("B4Str");
    return QStringLiteral("F%1Str").arg(i + 1);
}

// Every occurrence replaced, searching on after each inserted value.
void replaceAll(QString &text, const QString &placeholder, const QString &value) {
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(placeholder, from, Qt::CaseSensitive);
        if (at < 0)
            return;
        text.replace(at, placeholder.size(), value);
        // Going on past the inserted value stops a value that contains the placeholder from
        // looping; replacing "~[CALL]" with "~[CALL]" moves on by seven characters.
        from = at + value.size();
    }
}

// A switch as stored (0 off, any other whole number on); anything else
// gives the default.
bool readSwitch(const platform::SettingsRegistry &s, const QString &name, bool def) {
    const auto v = s.tryReadInteger(Key::Macros, name);
    return v ? *v != 0 : def;
}

} // namespace

MacroSet defaultMacros() {
    MacroSet m;
    for (int i = 0; i < kFunctionKeys; ++i)
        m.captions[std::size_t(i)] = QString::fromLatin1(kDefaultCaptions[std::size_t(i)]);
    for (int i = 0; i < kMacroKeys; ++i)
        m.texts[std::size_t(i)] = QString::fromLatin1(kDefaultTexts[std::size_t(i)]);
    return m;
}

QString cutSerial(const QString &serial, CutDigits cut) {
    QString s = serial;
    // T, N and A are not digits, so no step undoes another; "109" with all three on becomes "ATN".
    if (cut.zeroT)
        s.replace(QLatin1Char('0'), QLatin1Char('T'));
    if (cut.nineN)
        s.replace(QLatin1Char('9'), QLatin1Char('N'));
    if (cut.oneA)
        s.replace(QLatin1Char('1'), QLatin1Char('A'));
    return s;
}

QString expandMacro(const QString &text, const MacroValues &v, CutDigits cut, bool withSave) {
    QString s = text;
    // "~[SAVE]" goes first, so the same text inside a call or grid value is sent as typed.
    if (withSave)
        replaceAll(s, kSave, QString());
    replaceAll(s, QStringLiteral("~[MYCALL]"), v.myCall);
    replaceAll(s, QStringLiteral("~[CALL]"), v.call);
    replaceAll(s, QStringLiteral("~[MYGRID]"), v.myGrid);
    replaceAll(s, QStringLiteral("~[GRID]"), v.grid);
    // The cut digits change only the serial, never digits in calls or grids.
    replaceAll(s, QStringLiteral("~[MYNUM]"), cutSerial(v.serial, cut));
    return s;
}

bool macroSaves(const QString &text) {
    return text.contains(kSave, Qt::CaseSensitive);
}

MacroSet readMacros(const platform::SettingsRegistry &s, bool *firstRun) {
    const MacroSet d = defaultMacros();
    // firstRun is set before the early return, so it is reported on the defaults path too.
    if (firstRun)
        *firstRun = !s.keyExists(Key::Macros);
    MacroSet m = d;
    // Without the key every field keeps its default, the editor position included.
    if (!s.keyExists(Key::Macros))
        return m;
    m.left = s.readInteger(Key::Macros, QStringLiteral("Left"), d.left);
    m.top = s.readInteger(Key::Macros, QStringLiteral("Top"), d.top);
    // A value written empty stays empty; only a missing one takes its default.
    for (int i = 0; i < kFunctionKeys; ++i)
        m.captions[std::size_t(i)] =
            s.readString(Key::Macros, captionName(i), d.captions[std::size_t(i)]);
    for (int i = 0; i < kMacroKeys; ++i)
        m.texts[std::size_t(i)] = s.readString(Key::Macros, textName(i), d.texts[std::size_t(i)]);
    m.zeroT = readSwitch(s, QStringLiteral("0T"), d.zeroT);
    m.oneA = readSwitch(s, QStringLiteral("1A"), d.oneA);
    m.nineN = readSwitch(s, QStringLiteral("9N"), d.nineN);
    return m;
}

void writeMacros(platform::SettingsRegistry &s, const MacroSet &m, bool withPosition) {
    s.openKey(Key::Macros);
    if (withPosition) {
        s.writeInteger(Key::Macros, QStringLiteral("Left"), m.left);
        s.writeInteger(Key::Macros, QStringLiteral("Top"), m.top);
    }
    for (int i = 0; i < kFunctionKeys; ++i)
        s.writeString(Key::Macros, captionName(i), m.captions[std::size_t(i)]);
    for (int i = 0; i < kMacroKeys; ++i)
        s.writeString(Key::Macros, textName(i), m.texts[std::size_t(i)]);
    // readSwitch reads these back through tryReadInteger and takes any nonzero value as on.
    s.writeBool(Key::Macros, QStringLiteral("0T"), m.zeroT);
    s.writeBool(Key::Macros, QStringLiteral("1A"), m.oneA);
    s.writeBool(Key::Macros, QStringLiteral("9N"), m.nineN);
}

std::optional<int> autoCqIntervalMs(const QString &pauseText) {
    // The pause box's default "10.0" has to work under a Ukrainian locale
    // too, so both separators are read; no group separators, no sign games.
    QString t = pauseText.trimmed();
    // Commas become points before parsing in the C locale, so "10,5" and "10.5" both read as 10.5
    // seconds.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    QLocale c = QLocale::c();
    // Group separators are refused, and after the comma swap "1,000" reads as 1 second, not a
    // thousand.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double seconds = c.toDouble(t, &ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    // Computed in long double so a large pause is compared with INT_MAX before becoming an int;
    // "10.0" gives 10 × 1000 + 5000 = 15000 ms and "0" gives 5000.
    const long double ms = static_cast<long double>(seconds) * 1000.0L + 5000.0L;
    if (ms > static_cast<long double>(INT_MAX))
        return std::nullopt;
    return int(ms); // truncated toward zero
}

} // namespace keyer
