#pragma once
// Text-to-number conversions with the run-time library's errors. A handler
// that converts a box's text lets the error end it; the form's error
// boundary (platform/ui/errors.h) then shows the message.
#include <QString>
#include <stdexcept>

namespace platform {

class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Decimal whole number with an optional sign; leading blanks are skipped,
// trailing ones are not (as the Pascal Val routine reads numbers). Out of the
// 32-bit range, empty or anything else: "'<text>' не є цілим числом".
int strToInt(const QString &text);

// Decimal number with an optional sign, fraction and exponent; blanks around
// it are skipped. The separator is '.' unless another is named. Otherwise:
// "'<text>' не є дійсним числом".
double strToFloat(const QString &text, QChar decimalSeparator = QLatin1Char('.'));

} // namespace platform
