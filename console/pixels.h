#pragma once

// The screen's pixels as a back end shows them: by bands of text rows (the
// rows the screen marks as changed), converted through the palette into the
// 32-bit pixels of the window's textures, the page's canvas and the PNG
// writer.

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/screen.h"

namespace angulon {

// The pixel lines of one text row.
inline constexpr int kRowHeight = kScreenHeight / kTextRows;

// Calls f(first, count) for each run of consecutive rows in the mask, top to
// bottom, with `first` 0 for row 1: the bands that one copy each can take.
template <typename F>
void forEachRowRun(std::uint32_t rows, F f) {
  rows &= kAllTextRows;
  int row = 0;
  while (rows >> row != 0) {
    if ((rows >> row & 1) == 0) {
      ++row;
      continue;
    }
    int end = row + 1;
    while (rows >> end & 1) ++end;
    f(row, end - row);
    row = end;
  }
}

// Copies the raster's pixels of the text rows marked in `rows` into the
// same places of `to`.
void copyRows(const Raster& raster, std::uint32_t rows, Raster& to);

// Where red, green, blue and an opaque alpha stand in a 32-bit pixel.
struct PixelFormat {
  int red_shift, green_shift, blue_shift, alpha_shift;
};
// 0xAARRGGBB: the window's textures.
inline constexpr PixelFormat kArgbPixels{16, 8, 0, 24};
// The bytes R, G, B, A in memory on a little-endian machine (the page's
// canvas, the PNG writer's rows).
inline constexpr PixelFormat kRgbaBytePixels{0, 8, 16, 24};

// The 16 colours of the palette as pixels of `format`.
std::array<std::uint32_t, 16> palettePixels(const Palette& palette, PixelFormat format);

// Converts the raster's pixels of the text rows marked in `rows` (bit r for
// row r + 1) through `colours` into the same places of `pixels`, a 640x350
// picture.
void convertRows(const Raster& raster, const std::array<std::uint32_t, 16>& colours,
                 std::uint32_t rows, std::uint32_t* pixels);

}  // namespace angulon
