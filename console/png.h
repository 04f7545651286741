#pragma once

#include <cstdint>
#include <filesystem>

#include "console/screen.h"

namespace angulon {

// Writes the screen as a 640x350 8-bit RGB PNG, the raster through the
// palette, one pixel per pixel. Returns false when the file cannot be written.
bool writeScreenPng(const Screen& screen, const std::filesystem::path& file);

// Writes 8-bit RGB (3 channels) or RGBA (4 channels) pixels, row by row.
bool writePng(const std::filesystem::path& file, int width, int height, int channels,
              const std::uint8_t* pixels);

}  // namespace angulon
