// printf-style formatting into a caller's fixed buffer, shared by the console
// and the text streams: no allocation, and a text longer than the buffer is
// cut at its end.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace orbasm::platform {

inline constexpr std::size_t FORMAT_BUFFER_SIZE = 1024;

// The formatted text, or an empty view after a formatting failure.
inline std::string_view format_text(char (&buffer)[FORMAT_BUFFER_SIZE], const char* format, std::va_list args) {
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) return {};
    const std::size_t length = static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1;
    return std::string_view(buffer, length);
}

}  // namespace orbasm::platform
