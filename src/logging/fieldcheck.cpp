/*
 * Decides whether a value typed into a logged QSO's field in the grid may be stored, and in what
 * form. A table maps each editable field to a check, which returns the text to store or nothing,
 * and to a refusal reason. A field with no table entry is not editable. checkField looks up the
 * rule, runs its check and wraps the result in a FieldCheck whose notice names the field. The
 * date, time and report checks are also exported for other callers.
 */
#include "logging/fieldcheck.h"

#include "common/bands.h"
#include "common/qsofields.h"
#include "common/qtext.h"
#include "entry/callbox.h"
#include "entry/locator.h"
#include "logging/saveqso.h"

#include <QDate>

#include <optional>

namespace logging {

namespace {

// The ASCII digit at `at`, or -1.
int digit(const QString &s, qsizetype at) {
    // s.at needs `at` in range. Every caller checks the text's length before reading digits.
    const QChar c = s.at(at);
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1;
}

// Two ASCII digits from `at` as a number, or -1.
int twoDigits(const QString &s, qsizetype at) {
    const int hi = digit(s, at), lo = digit(s, at + 1);
    // For example, "07" gives 7, while "7x" or "x7" gives -1.
    return hi < 0 || lo < 0 ? -1 : hi * 10 + lo;
}

std::optional<QString> checkedCall(const QString &typed) {
    // The call box's own rule: whatever it would drop or cut makes the
    // text no call; it only upper-cases.
    const quill::callbox::Kept kept = quill::callbox::keep(typed, int(typed.size()));
    // An empty result is refused too, so an empty text is never taken as a call.
    if (kept.text.isEmpty() || kept.text.size() != typed.size())
        return std::nullopt;
    return kept.text;
}

std::optional<QString> checkedMode(const QString &typed) {
    // Matching is done on the upper-cased name, so "cw" is stored as "CW". Modes that exist but
    // are not selectable are refused.
    const QString name = typed.toUpper();
    const int i = quill::modeIndexByName(name.toStdString());
    if (i < 0 || !quill::kModes[std::size_t(i)].selectable)
        return std::nullopt;
    return name;
}

std::optional<QString> checkedLocator(const QString &typed) {
    const QString locator = typed.toUpper();
    if (!quill::locator::isValid(locator))
        return std::nullopt;
    return locator;
}

// A text that is stored as typed when it is valid.
template <bool (*valid)(const QString &)> std::optional<QString> asTyped(const QString &typed) {
    return valid(typed) ? std::optional<QString>(typed) : std::nullopt;
}

bool isBandValue(const QString &text) {
    return quill::bandIndexByValue(text.toStdString()) >= 0;
}

// Each field the operator may change, with its check and the reason a
// refusal gives.
struct FieldRule {
    int field;
    std::optional<QString> (*check)(const QString &typed);
    const char *reason;
};
// ruleOf returns the first entry for a field. The serial rules store the padded form, so "7" is
// kept as "007".
const FieldRule kRules[] = {
    {quill::Date, asTyped<isStoredDate>, "Невірна дата (дд.мм.рр)!"},
    {quill::Time, asTyped<isStoredTime>, "Невірний час (гг:хх)!"},
    {quill::BandF, asTyped<isBandValue>, "Невірний діапазон!"},
    {quill::ModeF, checkedMode, "Невірна мода!"},
    {quill::Call, checkedCall, "Невірний позивний!"},
    {quill::Rsts, asTyped<isReport>, "Невірний рапорт!"},
    {quill::NrS, storedSerialSent, "Невірний номер!"},
    {quill::Rstr, asTyped<isReport>, "Невірний рапорт!"},
    {quill::NrR, storedSerialReceived, "Невірний номер!"},
    {quill::Qra, checkedLocator, "Невірний локатор!"},
};

const FieldRule *ruleOf(int field) {
    for (const FieldRule &r : kRules)
        if (r.field == field)
            return &r;
    return nullptr;
}

} // namespace

bool fieldEditable(int field) {
    return ruleOf(field) != nullptr;
}

// The text must be two or three characters long. The first must be 1 to 5 and every later one 1 to
// 9, since digit() < 1 rejects both '0' and non-digits. So "59" and "599" pass, while "509" and
// "60" are refused.
bool isReport(const QString &text) {
    if (text.size() != 2 && text.size() != 3)
        return false;
    const int readability = digit(text, 0);
    if (readability < 1 || readability > 5)
        return false;
    for (qsizetype i = 1; i < text.size(); ++i)
        if (digit(text, i) < 1)
            return false;
    return true;
}

// Each part must be exactly two digits, so "5.03.24" is refused on its length. QDate refuses
// "29.02.23".
bool isStoredDate(const QString &text) {
    // "dd.mm.yy" of a contest of this century.
    if (text.size() != 8 || text.at(2) != u'.' || text.at(5) != u'.')
        return false;
    const int d = twoDigits(text, 0), m = twoDigits(text, 3), y = twoDigits(text, 6);
    return d >= 0 && m >= 0 && y >= 0 && QDate(2000 + y, m, d).isValid();
}

// The hour runs 00 to 23 and the minute 00 to 59, so "24:00" is refused.
bool isStoredTime(const QString &text) {
    if (text.size() != 5 || text.at(2) != u':')
        return false;
    const int h = twoDigits(text, 0), m = twoDigits(text, 3);
    return h >= 0 && h < 24 && m >= 0 && m < 60;
}

FieldCheck checkField(int field, const QString &typed) {
    // A field number outside the name table is named in the notice by the number itself.
    const QString name = field >= 0 && field < int(quill::kQsoFieldNames.size())
                             ? quill::qs(quill::kQsoFieldNames[std::size_t(field)])
                             : QString::number(field);
    const FieldRule *rule = ruleOf(field);
    if (!rule)
        return {false,
                {},
                QStringLiteral("Поле %1 обчислює журнал з інших полів QSO: його не змінюють "
                               "вручну.")
                    .arg(name)};

    const std::optional<QString> value = rule->check(typed);
    if (!value)
        return {false,
                {},
                QString::fromUtf8(rule->reason) + QStringLiteral(" Поле %1 не змінено.").arg(name)};
    // An accepted value is the check's result, which may differ from what was typed, for example
    // by case or padding.
    return {true, *value, {}};
}

} // namespace logging
