// Program files in the page's module: the files of its program folder
// (program_folder_web.h) stand for the programs the module carries.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "console/program_file.h"
#include "console/program_folder_web.h"

namespace angulon {
namespace {

// A program file holds this line and the program's module name.
constexpr std::string_view kMark = "#!angulon-module\n";

}  // namespace

bool writeWebProgramFile(std::string_view name, std::string_view module_name) {
  ::mkdir(std::string(kWebProgramFolder).c_str(), 0755);
  const std::string path = std::string(kWebProgramFolder) + "/" + std::string(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
  if (fd < 0) return false;
  const std::string content = std::string(kMark) + std::string(module_name);
  const bool written =
      ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  return ::close(fd) == 0 && written;
}

std::optional<std::string> webProgramOfFile(int fd) {
  char bytes[64];
  const ssize_t n = ::pread(fd, bytes, sizeof bytes, 0);
  if (n <= 0) return std::nullopt;
  const std::string_view content(bytes, static_cast<std::size_t>(n));
  if (!content.starts_with(kMark) || content.size() == kMark.size()) return std::nullopt;
  return std::string(content.substr(kMark.size()));
}

bool beginsLikeAProgram(int fd) {
  struct stat status;
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && webProgramOfFile(fd).has_value();
}

}  // namespace angulon
