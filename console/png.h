#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "console/screen.h"

namespace angulon {

// Writes the screen as a 640x350 8-bit RGB PNG, the raster through the
// palette, one pixel per pixel. Returns false when the file cannot be written.
bool writeScreenPng(const Screen& screen, const std::filesystem::path& file);

// The shape of a pixel, for viewers that honour it (the pHYs chunk): pixels
// per unit across and down, the unit not given. {480, 350} is a pixel of
// the 640x350 screen on a 4:3 display, 1.37 times as tall as wide.
struct PixelShape {
  std::uint32_t across;
  std::uint32_t down;
};
inline constexpr PixelShape kDisplayPixelShape{480, 350};

// Writes 8-bit RGB (3 channels) or RGBA (4 channels) pixels, row by row;
// with a pixel shape, it is written too (else the pixels are square).
bool writePng(const std::filesystem::path& file, int width, int height, int channels,
              const std::uint8_t* pixels, std::optional<PixelShape> shape = std::nullopt);

}  // namespace angulon
