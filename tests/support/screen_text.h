#pragma once

// Reads a screen back as text, by matching each 8x14 cell against the
// font's glyphs, so that tests check screens by what they show.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "console/screen.h"

namespace angulon::test {

// A raster of colour numbers, from a Screen or from a PNG of one.
struct ColourRaster {
  Raster pixels{};
  std::uint8_t at(int x, int y) const { return pixels[y * kScreenWidth + x]; }
};

ColourRaster rasterOf(const Screen& screen);
// Reads a PNG written by {Shot}: each pixel's colour through the standard
// palette back to its number. Fails the test when the file is not such a PNG.
ColourRaster readShot(const std::filesystem::path& file);

// The code page 437 code shown in a cell drawn with one glyph in one colour
// on colour 0; a blank for an all-black cell; kDrawn for anything else
// (lines, fills, overlapping drawings).
inline constexpr std::uint8_t kDrawn = 177;  // shown as U+2592
struct Cell {
  std::uint8_t code;
  int colour;  // 0 for a blank or drawn cell
};
Cell cellAt(const ColourRaster& raster, int row, int column);

// The 25 rows as UTF-8 with trailing blanks removed, joined by "\n".
std::string screenText(const ColourRaster& raster);
inline std::string screenText(const Screen& screen) {
  return screenText(rasterOf(screen));
}

// `length` cells of a row from `column` as UTF-8 (no trimming).
std::string textAt(const ColourRaster& raster, int row, int column, int length);
inline std::string textAt(const Screen& screen, int row, int column, int length) {
  return textAt(rasterOf(screen), row, column, length);
}

// The colour of the cell's glyph (0 for blank or drawn cells).
inline int colourAt(const Screen& screen, int row, int column) {
  return cellAt(rasterOf(screen), row, column).colour;
}

// The colours of the cells of `text` found at a position: every non-blank
// cell must have `colour`. Returns a description of the first mismatch, or
// the empty string.
std::string checkText(const ColourRaster& raster, int row, int column, const std::string& utf8,
                      int colour);

}  // namespace angulon::test
