#pragma once

#include <cstdint>

namespace angulon {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 14;

// The 8x14 glyph of a code page 437 code: 14 rows, the leftmost pixel in the
// highest bit. Read from a console font when the package is built.
const std::uint8_t* glyph(std::uint8_t code);

}  // namespace angulon
