/*
 * Saves a picture as a PNG under a name no other file has, trying folders in turn, and words the
 * result for a title. For each folder, saveShot makes it where needed, has claimShotFile create an
 * empty file to hold the name, then has writeShot fill that file by its path. The system's errno
 * carries the cause of a failure between these steps, so the order in which it is set, cleared and
 * read matters. Separately, userPicturesFolder reads the environment and the user's settings file,
 * and leaves the choice of folder to functions that work on values passed to them.
 */
#include "console/backends/window/window_shot.h"

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "console/png.h"
#include "console/screen.h"

namespace angulon {

std::optional<std::filesystem::path> claimShotFile(const std::filesystem::path& folder,
                                                   const WallClock& now) {
  char stem[64];
  std::snprintf(stem, sizeof stem, "angulon-%04d-%02d-%02d-%02d%02d%02d", now.year, now.month,
                now.day, now.hour, now.minute, now.second);
  // The first pass adds no number, so a stem S gives S.png, then S-2.png, S-3.png and so on.
  for (int n = 1; n <= kShotNames; ++n) {
    std::string name = stem;
    if (n > 1) name.append("-").append(std::to_string(n));
    name.append(".png");
    const std::filesystem::path file = folder / name;
#if defined(_WIN32)
    const int fd = ::_wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
#else
    // O_EXCL makes the test for an existing file and its creation one step; a separate test would
    // let another program take the name in between.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    if (fd >= 0) {
      ::close(fd);
      return file;
    }
    // Only a taken name is worth another number; a missing folder or a refused permission would
    // fail alike for each name.
    if (errno != EEXIST) break;
  }
  return std::nullopt;
}

bool writeShot(const std::filesystem::path& file, std::span<const std::uint32_t> argb,
               std::optional<PixelShape> shape) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(argb.size() * 3);
  // Shifts pick the channels whatever the machine's byte order, and alpha is dropped: 0xFF102030
  // becomes the bytes 10, 20, 30 in hex.
  for (const std::uint32_t p : argb) {
    rgb.insert(rgb.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                           static_cast<std::uint8_t>(p)});
  }
  if (writePng(file, kScreenWidth, kScreenHeight, 3, rgb.data(), shape)) return true;
  // The claimed file exists already, so a failed write would otherwise leave an empty or partial
  // picture behind.
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return false;
}

namespace {

// The value of one line of user-dirs.dirs that sets `name`, as the shell
// that reads the file would see it, where it has the file's form:
// NAME="$HOME/PATH" or NAME="/PATH", the quotes around the whole value, a
// backslash taking the character after it as it is.
std::optional<std::filesystem::path> settingOfLine(std::string_view line, std::string_view name,
                                                   const char* home) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  line.remove_prefix(start);
  // Wanting =" right after the name turns away longer names that merely begin with it, and spaces
  // around the sign.
  if (!line.starts_with(name) || line.substr(name.size(), 2) != "=\"") return std::nullopt;
  line.remove_prefix(name.size() + 2);
  std::string value;
  bool closed = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      // Only blanks, or the carriage return of a CRLF line, may follow the closing quote; other
      // text there voids the line.
      closed = line.find_first_not_of(" \t\r", i + 1) == std::string_view::npos;
      break;
    }
    // Stepping over the backslash keeps an escaped quote from ending the value.
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value += line[i];
  }
  if (!closed) return std::nullopt;
  constexpr std::string_view kHome = "$HOME";
  if (value.starts_with(kHome) && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
    if (!home || home[0] != '/') return std::nullopt;
    // The slash after $HOME is skipped too, since joining an absolute path would replace home:
    // "$HOME/Art" leaves "Art". The min covers a bare "$HOME", which has no slash to skip.
    return std::filesystem::path(home) / value.substr(std::min(value.size(), kHome.size() + 1));
  }
  if (!value.starts_with('/')) return std::nullopt;
  return std::filesystem::path(value);
}

std::string reasonOf(int error) {
  return error == EEXIST ? "every name of this second is taken" : std::strerror(error);
}

}  // namespace

std::filesystem::path userDirsFile(const UserFolderSettings& settings) {
  if (settings.config_home && *settings.config_home) {
    return std::filesystem::path(settings.config_home) / "user-dirs.dirs";
  }
  if (settings.home && *settings.home) {
    return std::filesystem::path(settings.home) / ".config" / "user-dirs.dirs";
  }
  return {};
}

std::filesystem::path picturesFolder(const UserFolderSettings& settings,
                                     std::string_view user_dirs) {
  std::optional<std::filesystem::path> folder;
  while (!user_dirs.empty()) {
    const std::size_t end = user_dirs.find('\n');
    const std::string_view line = user_dirs.substr(0, end);
    // A last line without a newline empties the view, which ends the loop.
    user_dirs.remove_prefix(end == std::string_view::npos ? user_dirs.size() : end + 1);
    if (auto setting = settingOfLine(line, "XDG_PICTURES_DIR", settings.home)) folder = setting;
  }
  if (folder) return *folder;
  if (settings.pictures && settings.pictures[0] == '/') return settings.pictures;
  if (settings.home && settings.home[0] == '/') {
    return std::filesystem::path(settings.home) / "Pictures";
  }
  return {};
}

std::filesystem::path userPicturesFolder() {
  const UserFolderSettings settings{std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"),
                                    std::getenv("XDG_PICTURES_DIR")};
  std::ostringstream text;
  if (const std::filesystem::path file = userDirsFile(settings); !file.empty()) {
    std::ifstream in(file);
    // A file that cannot be opened leaves the text empty, and picturesFolder then falls back on
    // the environment.
    text << in.rdbuf();
  }
  return picturesFolder(settings, text.str());
}

ShotOutcome saveShot(std::span<const std::filesystem::path> folders, const WallClock& now,
                     std::span<const std::uint32_t> argb, std::optional<PixelShape> shape) {
  ShotOutcome outcome;
  for (const std::filesystem::path& folder : folders) {
    std::error_code made;
    if (!folder.empty()) std::filesystem::create_directories(folder, made);
    // Zero when the folder is there; otherwise the reason it could not be made, which the refusal
    // below reports.
    errno = made.value();
    std::optional<std::filesystem::path> file;
    if (!made) file = claimShotFile(folder, now);
    if (file) {
      // Claiming may leave EEXIST behind from a taken name even when a later one succeeded;
      // cleared, it cannot pass for the cause of a failed write.
      errno = 0;
      if (writeShot(*file, argb, shape)) {
        outcome.file = file;
        return outcome;
      }
    }
    const int error = errno;
    outcome.refusals.emplace_back(folder, error ? reasonOf(error) : "it could not be written");
  }
  return outcome;
}

std::string shotTitle(const ShotOutcome& outcome) {
  auto place = [](const std::filesystem::path& folder) {
    return folder.empty() ? std::string("the current folder") : folder.string();
  };
  if (outcome.file) {
    return "ANGULON - saved " + outcome.file->filename().string() + " in " +
           place(outcome.file->parent_path());
  }
  std::string title = "ANGULON - the picture could not be saved";
  std::string_view separator = ": ";
  for (const auto& [folder, reason] : outcome.refusals) {
    title.append(separator).append(place(folder)).append(": ").append(reason);
    separator = "; ";
  }
  return title;
}

}  // namespace angulon
