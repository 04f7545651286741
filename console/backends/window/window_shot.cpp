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
#include <string>
#include <vector>

#include "console/png.h"
#include "console/screen.h"

namespace angulon {

std::optional<std::filesystem::path> claimShotFile(const std::filesystem::path& folder,
                                                   const WallClock& now) {
  char stem[64];
  std::snprintf(stem, sizeof stem, "angulon-%04d-%02d-%02d-%02d%02d%02d", now.year, now.month,
                now.day, now.hour, now.minute, now.second);
  for (int n = 1; n <= kShotNames; ++n) {
    std::string name = stem;
    if (n > 1) name.append("-").append(std::to_string(n));
    name.append(".png");
    const std::filesystem::path file = folder / name;
#if defined(_WIN32)
    const int fd = ::_wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
#else
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    if (fd >= 0) {
      ::close(fd);
      return file;
    }
    if (errno != EEXIST) break;
  }
  return std::nullopt;
}

bool writeShot(const std::filesystem::path& file, std::span<const std::uint32_t> argb,
               std::optional<PixelShape> shape) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(argb.size() * 3);
  for (const std::uint32_t p : argb) {
    rgb.insert(rgb.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                           static_cast<std::uint8_t>(p)});
  }
  if (writePng(file, kScreenWidth, kScreenHeight, 3, rgb.data(), shape)) return true;
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return false;
}

}  // namespace angulon
