#pragma once

// Turns the screen's raster into the 80x25 character cells of a terminal,
// and cells into the bytes that show them. Pure: the terminal back end feeds
// it the screen and the terminal's settings.
//
// A cell whose pixels are one glyph of the font in one colour on colour 0 is
// that character in that colour; the inverse of a glyph (the line-input
// cursor over a character) is the character in colour 0 on that colour; an
// all-black cell is a blank. Any other cell (lines, box sides, fills that do
// not cover it whole, drawings over text) becomes a quadrant block
// character: the cell is cut into 2x2 quarters of 4x7 pixels, and a quarter
// is shown in the cell's main colour (its most frequent colour other than 0)
// when any of its pixels is not 0. "Any" rather than "most" keeps the
// one-pixel lines of the frames and triangles visible.

#include <array>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace angulon {

// What colours the terminal shows: the exact palette (24-bit), the nearest
// of the 240 fixed colours of a 256-colour terminal (its 6x6x6 cube and grey
// ramp, the same on every such terminal, unlike the 16 a theme may change),
// or the 16 ANSI colours.
enum class ColourSupport { kAnsi16, kIndexed256, kTrueColour };

// From the values of COLORTERM and TERM: 24-bit when COLORTERM says
// truecolor or 24bit (or TERM names a -direct terminal), 256 colours when
// TERM names a -256color terminal, else 16 colours.
ColourSupport colourSupport(std::string_view colorterm, std::string_view term);

// Whether the terminal TERM names can place the cursor, which the terminal
// display needs: not a dumb terminal, nor one that names none.
bool cursorAddressable(std::string_view term);

// The block characters the terminal's font has for what is not a glyph: the
// quadrant blocks, or on the Linux console (TERM=linux), whose fonts lack
// them, only the half blocks and the full block.
enum class BlockSet { kQuadrants, kHalves };
BlockSet blockSet(std::string_view term);

struct TerminalCell {
  char32_t ch = U' ';
  Rgb foreground{0, 0, 0};  // not used by a blank
  Rgb background{0, 0, 0};
  friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

// The cells row by row, row 1 first.
using TerminalFrame = std::array<TerminalCell, kTextRows * kTextColumns>;

TerminalFrame renderFrame(const Raster& raster, const Palette& palette,
                          BlockSet blocks = BlockSet::kQuadrants);
inline TerminalFrame renderFrame(const Screen& screen) {
  return renderFrame(screen.raster(), screen.palette());
}

// Brings `frame`, the cells of `previous` (with the same palette and
// blocks), to those of `raster`, working out anew only the cells whose
// pixels changed; `previous` becomes `raster`. Only the rows in `rows` are
// looked at: the others are known to be the same.
void renderChangedCells(TerminalFrame& frame, const Raster& raster, Raster& previous,
                        const Palette& palette, BlockSet blocks = BlockSet::kQuadrants,
                        std::uint32_t rows = kAllTextRows);

// The number (16-255) of the fixed colour of a 256-colour terminal nearest
// to `rgb`.
int nearestIndexedColour(Rgb rgb);

// The number (0-15) of the standard colour nearest to `rgb`.
int nearestStandardColour(Rgb rgb);

// The SGR parameters ("38;2;r;g;b", "38;5;n" or "93"; "48;2;r;g;b",
// "48;5;n" or "40") that set a colour as the foreground or the background.
std::string colourParameters(Rgb rgb, bool background, ColourSupport colours);

// The bytes that bring a terminal showing `shown` to `next`: only the cells
// that differ are written. With no `shown` (the terminal's content is not
// known) every cell is written. The frame's row 1, column 1 is at the
// terminal's row `top`, column `left` (both from 1). No assumption is made
// about the terminal's colours or cursor position on entry; on return the
// colours are those of the last cell written. With a `shown`, only the rows
// in `rows` are compared: the others are known to be the same.
std::string frameUpdate(const TerminalFrame& next, const TerminalFrame* shown,
                        ColourSupport colours, int top = 1, int left = 1,
                        std::uint32_t rows = kAllTextRows);

}  // namespace angulon
