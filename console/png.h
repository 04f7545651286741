#pragma once

#include <filesystem>

#include "console/screen.h"

namespace angulon {

// Writes the screen as a 640x350 8-bit RGB PNG, the raster through the
// palette, one pixel per pixel. Returns false when the file cannot be written.
bool writeScreenPng(const Screen& screen, const std::filesystem::path& file);

}  // namespace angulon
