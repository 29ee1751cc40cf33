#pragma once
// The main window's settings, kept under the "Main" key. Each value is read
// with its own default, so a missing or mistyped value never stops start-up.

#include <QString>
#include <array>

namespace platform {
class SettingsRegistry;
}

namespace app {

struct MainSettings {
    int left = 200;
    int top = 120;
    QString terminal = QStringLiteral("CQ CQ DE N0CALL N0CALL PSE K");
    QString cwSpeed = QStringLiteral("99");
    int gmtOffset = 0; // the system clock is UTC already
    QString ownCall = QStringLiteral("URCALL");
    std::array<QString, 6> ownLoc{QStringLiteral("U"), QStringLiteral("R"), QStringLiteral("G"),
                                  QStringLiteral("R"), QStringLiteral("I"), QStringLiteral("D")};
    bool pcSpeaker = false;
    bool edi = true;
    bool lochk = false;
    QString clQrb = QStringLiteral("CALL");
    QString wlQrb = QStringLiteral("WWL");
    QString dsQrb = QStringLiteral("000");

    QString ownLocator() const;
};

// A first run is recognised by the absence of the key itself.
bool isFirstRun(const platform::SettingsRegistry &reg);

MainSettings readMainSettings(const platform::SettingsRegistry &reg);

// First run: all nineteen values, "OwnCall" (the file-name form) included.
void writeFirstRunSettings(platform::SettingsRegistry &reg, const MainSettings &s);

// Close: every value but "OwnCall", which only the own-call commit changes.
// Written only: storeAtClose stores them with what the other windows wrote
// at their end.
void writeCloseSettings(platform::SettingsRegistry &reg, const MainSettings &s);

// The program's one closing write of the settings: every value the windows
// wrote at their end, stored together. Empty when the file holds them all;
// else the one message for the operator, naming the settings not kept (as
// the window names them, with their names in the file) and why.
QString storeAtClose(platform::SettingsRegistry &reg);

// The speed box's text with a decimal comma taken as the point: what the
// keyer's timing reads and what "CWSpeed" keeps, so that the next start
// reads the speed typed whatever the desktop's language ("120,5" is kept as
// "120.5"). A text that is no number stays as it is and gets the fallback
// speed when it is read.
QString speedBoxNumber(const QString &boxText);

// "OwnCall", the own call's file-name form; empty when the stored form is unusable.
QString storedCallName(const platform::SettingsRegistry &reg);

} // namespace app
