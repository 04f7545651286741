#pragma once

// Reading the screen back as text: which character of code page 437 a text
// cell shows, found by matching its pixels against the font's glyphs. The
// terminal back end, the window's copied text and the tests read the screen
// this way.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/font.h"
#include "console/screen.h"

namespace angulon {

// The set pixels of one cell, a row a byte, the leftmost pixel in the
// highest bit.
using GlyphPattern = std::array<std::uint8_t, kGlyphHeight>;

// The code whose glyph has exactly these pixels. Where codes share a glyph,
// the printable characters come first, then the rest of the upper half, then
// the symbols of the control codes.
std::optional<std::uint8_t> codeOfGlyph(const GlyphPattern& pattern);

struct ShownCell {
  enum class Kind { kBlank, kCharacter, kDrawing } kind;
  std::uint8_t code = ' ';  // the character, for kCharacter
  int colour = 0;           // the character's colour, for kCharacter
};

// An all-black cell is blank; a cell that is one glyph in one colour on
// colour 0 is that character; anything else is a drawing.
ShownCell decodeCell(const Raster& raster, int row, int column);

// The 25 rows as UTF-8, each ending in a line break, with trailing blanks
// removed; a drawing cell is shown as `drawing`. The cell of a mark shows
// what it shows without the mark.
std::string screenLines(const Raster& raster, char32_t drawing = U' ',
                        const std::optional<CellMark>& mark = std::nullopt);
// One of them (row 1-25), without the line break.
std::string screenLine(const Raster& raster, int row, char32_t drawing = U' ',
                       const std::optional<CellMark>& mark = std::nullopt);

}  // namespace angulon
