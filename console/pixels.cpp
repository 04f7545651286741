/*
 * Copies or converts only the marked bands of text rows, looking up each pixel in a colour table
 * built beforehand; unmarked rows keep what the target held.
 */
#include "console/pixels.h"

#include <algorithm>

namespace angulon {

std::array<std::uint32_t, 16> palettePixels(const Palette& palette, PixelFormat format) {
  std::array<std::uint32_t, 16> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb c = palette[i];
    // Red 0xAA, green 0x55, blue 0 gives 0xFFAA5500 with kArgbPixels, 0xFF0055AA with
    // kRgbaBytePixels.
    colours[i] = std::uint32_t{c.r} << format.red_shift | std::uint32_t{c.g} << format.green_shift |
                 std::uint32_t{c.b} << format.blue_shift |
                 std::uint32_t{0xFF} << format.alpha_shift;
  }
  return colours;
}

void copyRows(const Raster& raster, std::uint32_t rows, Raster& to) {
  forEachRowRun(rows, [&](int first, int count) {
    const std::size_t begin = std::size_t(first) * kRowHeight * kScreenWidth;
    const std::size_t end = begin + std::size_t(count) * kRowHeight * kScreenWidth;
    std::copy(raster.begin() + begin, raster.begin() + end, to.begin() + begin);
  });
}

void convertRows(const Raster& raster, const std::array<std::uint32_t, 16>& colours,
                 std::uint32_t rows, std::uint32_t* pixels) {
  forEachRowRun(rows, [&](int first, int count) {
    const std::size_t begin = std::size_t(first) * kRowHeight * kScreenWidth;
    const std::size_t end = begin + std::size_t(count) * kRowHeight * kScreenWidth;
    // The mask keeps the index inside the 16 entries: 0x1F reads entry 15.
    for (std::size_t i = begin; i < end; ++i) pixels[i] = colours[raster[i] & 15];
  });
}

}  // namespace angulon
