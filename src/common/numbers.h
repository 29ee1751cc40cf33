#pragma once
// Numbers as the log stores them: text fields that should hold whole numbers.

#include <QString>
#include <optional>

namespace quill {

// "  12", "-3" → the number; empty or anything else → nullopt.
inline std::optional<qint64> wholeNumber(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace quill
