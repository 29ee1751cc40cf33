#pragma once
// Bridges the constexpr tables (UTF-8 string_view) to Qt text.
#include <QString>
#include <string_view>

namespace quill {
inline QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
} // namespace quill
