/*
 * Turns a box's text into int or double under stricter rules than QString's own conversions. Any
 * refusal throws ConversionError quoting the text as given.
 */
#include "platform/convert.h"

#include <QRegularExpression>
#include <cmath>

namespace platform {

ConversionError::ConversionError(const QString &message)
    : std::runtime_error(message.toUtf8().toStdString()) {}

int strToInt(const QString &text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    const QStringView rest = QStringView(text).mid(i);
    // QString::toInt would also take trailing blanks; a number followed by
    // blanks is no number here.
    static const QRegularExpression digits(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    bool ok = false;
    int v = 0;
    // The pattern only checks shape. toInt's ok then refuses values out of range, such as
    // "2147483648".
    if (digits.match(rest).hasMatch())
        v = rest.toInt(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' не є цілим числом").arg(text));
    return v;
}

double strToFloat(const QString &text, QChar decimalSeparator) {
    QString t = text.trimmed();
    static const QRegularExpression shape(
        QStringLiteral("\\A[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?\\z"));
    // With ',' named, "1,5" becomes "1.5", while "1.5" becomes "x" and fails the shape.
    if (decimalSeparator != QLatin1Char('.')) {
        // Only the named separator counts; a '.' then is no number.
        if (t.contains(QLatin1Char('.')))
            t = QStringLiteral("x");
        t.replace(decimalSeparator, QLatin1Char('.'));
    }
    bool ok = false;
    double v = 0;
    if (shape.match(t).hasMatch())
        v = t.toDouble(&ok);
    // An exponent such as "1e999" can give an infinite result, which is refused here.
    if (!ok || !std::isfinite(v))
        throw ConversionError(QStringLiteral("'%1' не є дійсним числом").arg(text));
    return v;
}

} // namespace platform
