// Conversions between the host's UTF-8 texts and the library's UTF-16 ones.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Empty optional when text is not valid UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);
// Little-endian UTF-16 bytes (a leading byte order mark is dropped) to UTF-8; empty
// optional when the bytes are not valid UTF-16.
std::optional<std::string> Utf16LeToUtf8(std::string_view bytes);
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);
