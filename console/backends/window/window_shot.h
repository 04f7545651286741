#pragma once

// The window's PrintScreen: the picture shown, 640x350, saved to
// angulon-YYYY-MM-DD-HHMMSS.png (-2, -3 ... added to a name that is taken).
// Without a display, so that it can be tested alone; the window puts the
// screen's text (screenLines) on the clipboard itself.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "console/platform.h"
#include "console/png.h"

namespace angulon {

// The most names tried for one picture: the stem alone, then -2 ... -1000.
inline constexpr int kShotNames = 1000;

// Takes the first free name of the picture saved at `now` in the folder
// (empty: the current folder) by creating the file, so that no picture is
// written over, not even one saved by another program at the same second.
// None when the folder is not writable or every name is taken.
std::optional<std::filesystem::path> claimShotFile(const std::filesystem::path& folder,
                                                   const WallClock& now);

// Writes the window's picture, kScreenWidth x kScreenHeight pixels of
// 0xAARRGGBB, to the file as a PNG, with the pixels' shape when given;
// false, and the file removed, when it cannot be written.
bool writeShot(const std::filesystem::path& file, std::span<const std::uint32_t> argb,
               std::optional<PixelShape> shape = std::nullopt);

}  // namespace angulon
