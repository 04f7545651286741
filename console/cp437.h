#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace angulon {

// The Unicode character of a code page 437 code. Codes 16 and 17 are the
// triangles U+25B6 and U+25C0; code 0 is U+0000.
char32_t cp437ToUnicode(std::uint8_t code);

// The code page 437 code of a Unicode character, if it has one. Both forms of
// the triangles of codes 16 and 17 are accepted.
std::optional<std::uint8_t> unicodeToCp437(char32_t ch);

// A text of code page 437 codes as UTF-8.
std::string cp437ToUtf8(std::string_view text);

}  // namespace angulon
