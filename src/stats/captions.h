#pragma once
// Captions of the worked-square grid windows and the texts of the band-locator
// dialog. A field window's caption keeps its two field letters as characters
// 21 and 22, after the 20-character prefix, so they can be read back from it.

#include <QString>
#include <string_view>

namespace stats {

inline constexpr std::string_view kFieldCaptionPrefix = "Зв'язки з локатором ";
inline constexpr std::string_view kEuropeCaptionPrefix =
    " Зв'язки з локаторами IM-P, JM-P, KM-P, LM-P ";
// What the dialog's field box shows while its Europe view is chosen.
inline constexpr std::string_view kEuropeFieldText = "IM-P, JM-P, KM-P, LM-P";

// "Зв'язки з локатором KN 432MHz": prefix, field, a blank, the band text.
QString fieldCaption(const QString &field, const QString &bandText);
// The caption a field window draws itself: the band value in MHz, "МГц".
QString fieldPaintCaption(const QString &field, const QString &bandValue);
// " Зв'язки з локаторами IM-P, JM-P, KM-P, LM-P 432MHz".
QString europeCaption(const QString &bandText);
// The Europe window's own: the band value followed by the Latin "MHz".
QString europePaintCaption(const QString &bandValue);
// Characters 21 and 22 of a field caption.
QString fieldOfCaption(const QString &caption);

// The reports of missing map pictures.
QString europeMapMissingText(); // " Мапу локаторів Європи не знайдено."
QString fieldMapMissingText(const QString &field); // " Мапу локатора  KN  не знайдено."

} // namespace stats
