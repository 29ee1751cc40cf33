/*
 * Builds the captions and missing-map texts of the statistics views. A field caption is the shared
 * prefix, the field, a blank and the band; the paint variants add a unit to a bare band value.
 */
#include "stats/captions.h"

#include "common/qtext.h"

namespace stats {

QString fieldCaption(const QString &field, const QString &bandText) {
    return quill::qs(kFieldCaptionPrefix) + field + QLatin1Char(' ') + bandText;
}

QString fieldPaintCaption(const QString &field, const QString &bandValue) {
    return fieldCaption(field, bandValue + QStringLiteral("МГц"));
}

QString europeCaption(const QString &bandText) {
    return quill::qs(kEuropeCaptionPrefix) + bandText;
}

QString europePaintCaption(const QString &bandValue) {
    return europeCaption(bandValue + QStringLiteral("MHz"));
}

// Reads back the two characters right after the prefix, which fieldCaption filled with the field.
QString fieldOfCaption(const QString &caption) {
    return caption.mid(int(quill::qs(kFieldCaptionPrefix).size()), 2);
}

QString europeMapMissingText() {
    return QStringLiteral(" Мапу локаторів Європи не знайдено.");
}

QString fieldMapMissingText(const QString &field) {
    return QStringLiteral(" Мапу локатора  ") + field + QStringLiteral("  не знайдено.");
}

} // namespace stats
