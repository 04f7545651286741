#pragma once

// The window's PrintScreen: the picture shown, 640x350, saved to
// angulon-YYYY-MM-DD-HHMMSS.png (-2, -3 ... added to a name that is taken)
// in the current folder, or where that cannot be written in the user's
// pictures folder, and the note the window's title gives of it. Without a
// display, so that it can be tested alone; the window puts the screen's
// text (screenLines) on the clipboard itself.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"
#include "console/png.h"

namespace angulon {

// The most names tried for one picture: the stem alone, then -2 ... -1000.
inline constexpr int kShotNames = 1000;

// Takes the first free name of the picture saved at `now` in the folder
// (empty: the current folder) by creating the file, so that no picture is
// written over, not even one saved by another program at the same second.
// None when the folder is not writable or every name is taken (errno says
// which).
std::optional<std::filesystem::path> claimShotFile(const std::filesystem::path& folder,
                                                   const WallClock& now);

// Writes the window's picture, kScreenWidth x kScreenHeight pixels of
// 0xAARRGGBB, to the file as a PNG, with the pixels' shape when given;
// false, and the file removed, when it cannot be written.
bool writeShot(const std::filesystem::path& file, std::span<const std::uint32_t> argb,
               std::optional<PixelShape> shape = std::nullopt);

// What the user's pictures folder is found from: the environment's HOME,
// XDG_CONFIG_HOME and XDG_PICTURES_DIR (null where unset).
struct UserFolderSettings {
  const char* home = nullptr;
  const char* config_home = nullptr;
  const char* pictures = nullptr;
};

// The file that names the user's folders: XDG_CONFIG_HOME/user-dirs.dirs,
// or HOME/.config/user-dirs.dirs where XDG_CONFIG_HOME is unset or empty.
// Empty with neither.
std::filesystem::path userDirsFile(const UserFolderSettings& settings);

// The user's pictures folder as `xdg-user-dir PICTURES` gives it: the value
// the user-dirs.dirs text (`user_dirs`) gives XDG_PICTURES_DIR, the last
// one counting, in the file's own form ("$HOME/PATH" or "/PATH" in double
// quotes, with backslash escapes); else XDG_PICTURES_DIR of the
// environment; else HOME/Pictures. Empty when none of them gives an
// absolute path.
std::filesystem::path picturesFolder(const UserFolderSettings& settings,
                                     std::string_view user_dirs);

// The pictures folder of this process's user, from its environment and its
// user-dirs.dirs file.
std::filesystem::path userPicturesFolder();

// Where a picture went: the file, or for each folder tried why it could not
// be saved there.
struct ShotOutcome {
  std::optional<std::filesystem::path> file;
  std::vector<std::pair<std::filesystem::path, std::string>> refusals;
};

// Saves the picture in the first of the folders that takes it (empty: the
// current folder); a folder that does not exist is made first, with the
// folders it lies in.
ShotOutcome saveShot(std::span<const std::filesystem::path> folders, const WallClock& now,
                     std::span<const std::uint32_t> argb,
                     std::optional<PixelShape> shape = std::nullopt);

// The window's title after a PrintScreen: the file saved and its folder, or
// that the picture could not be saved, and why.
std::string shotTitle(const ShotOutcome& outcome);

}  // namespace angulon
