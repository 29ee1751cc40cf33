#pragma once
// The checks the own-station commits make before anything is stored: the own
// call names files and goes into every log, the own locator scores every QSO.

#include <QString>

namespace setup {

// The first-run placeholder locator, stored with the placeholder call "URCALL".
inline constexpr char kPlaceholderLocator[] = "URGRID";
inline constexpr int kOwnCallMaxLength = 12; // the CALL field of the log is 12 wide

// Letters A-Z, digits and "/" only, 1 to 12 characters (upper case expected).
bool isValidOwnCall(const QString &call);

// Empty when the own-call commit may take `call`; otherwise the message to
// show. The placeholder "URCALL" passes only while `committedCall` is still it.
QString ownCallProblem(const QString &call, const QString &committedCall);

// Empty when the own-locator commit may take `locator` (a whole valid
// locator: field letters A-R, square digits, sub-square letters A-X);
// otherwise the message. The placeholder "URGRID" passes only while
// `committedLocator` is still it.
QString ownLocatorProblem(const QString &locator, const QString &committedLocator);

} // namespace setup
