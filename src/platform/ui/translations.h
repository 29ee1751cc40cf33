#pragma once
// The toolkit's own words in Ukrainian: the texts Qt itself puts before the
// operator (the file dialogs, the edit boxes' context menu, standard buttons,
// the serial port's error texts) come from the system's Qt translations.

class QCoreApplication;

namespace platform {

// Installs the Ukrainian translations of Qt's base and serial-port modules
// on app, whatever the system's language. False when one of them is not
// installed (Debian package qt6-translations-l10n); Qt's English stays then.
bool installToolkitTranslations(QCoreApplication *app);

} // namespace platform
