/*
 * Checks the own call and own locator: each check returns an empty string when the value may be
 * committed and a message to show otherwise.
 */
#include "setup/ownstation.h"

#include "entry/locator.h"
#include "setup/logfileset.h"

namespace setup {

bool isValidOwnCall(const QString &call) {
    if (call.isEmpty() || call.size() > kOwnCallMaxLength)
        return false;
    for (const QChar c : call) {
        const char16_t u = c.unicode();
        // Only ASCII upper-case letters, digits and "/" pass, so a lower-case call such as
        // "ur5abc" is refused at its first letter.
        if (!((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'/'))
            return false;
    }
    return true;
}

QString ownCallProblem(const QString &call, const QString &committedCall) {
    // The placeholder is refused here unless it is still the committed call, before the character
    // check, which it would pass.
    if (call == QLatin1String(kPlaceholderCall) && committedCall == call)
        return {};
    if (call == QLatin1String(kPlaceholderCall))
        return QStringLiteral("\"%1\" — лише приклад позивного. Введіть свій позивний.").arg(call);
    if (!isValidOwnCall(call))
        return QStringLiteral("Невірний позивний \"%1\": до %2 символів, лише латинські "
                              "літери A-Z, цифри 0-9 та \"/\".")
            .arg(call)
            .arg(kOwnCallMaxLength);
    return {};
}

QString ownLocatorProblem(const QString &locator, const QString &committedLocator) {
    // The placeholder locator passes only while it is still the committed one; anything else goes
    // to the locator check.
    if (locator == QLatin1String(kPlaceholderLocator) && committedLocator == locator)
        return {};
    if (!quill::locator::isValid(locator))
        return QStringLiteral("Невірний локатор \"%1\": потрібні шість знаків, дві літери A-R, "
                              "дві цифри, дві літери A-X (наприклад KO50HK).")
            .arg(locator);
    return {};
}

} // namespace setup
