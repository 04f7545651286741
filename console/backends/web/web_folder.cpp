#include "console/backends/web/web_folder.h"

#include <cerrno>
#include <optional>

#include "console/console.h"

namespace angulon {
namespace {

namespace fs = std::filesystem;

// The entry of `names` that `part` reaches: its exact name, or else the
// first in byte order that differs only in the letter case of a-z.
std::optional<std::string> entryOf(const std::vector<std::string>& names, const std::string& part) {
  std::optional<std::string> chosen;
  for (const std::string& name : names) {
    if (name == part) return name;
    if (upperCase(name) == upperCase(part) && (!chosen || name < *chosen)) chosen = name;
  }
  return chosen;
}

}  // namespace

WebProgramFolder::WebProgramFolder(fs::path folder, std::vector<std::string> files)
    : folder_(std::move(folder)), files_(std::move(files)) {}

ProgramFileSearch WebProgramFolder::findProgramFile(const fs::path& from,
                                                    std::span<const std::string> parts) const {
  const ProgramFileSearch not_found{{}, ProgramFileFault::kNotFound};
  fs::path at = from.lexically_normal();
  bool at_file = false;
  for (const std::string& part : parts) {
    if (at_file) return not_found;  // a file has no entries
    if (part == ".") continue;
    if (part == "..") {
      at = at.parent_path();
      continue;
    }
    std::vector<std::string> names;
    if (at == folder_) {
      names = files_;
    } else {
      // A folder above the program folder holds the next folder down.
      const fs::path below = folder_.lexically_relative(at);
      if (below.empty() || *below.begin() == "..") return not_found;
      names = {below.begin()->string()};
    }
    const auto entry = entryOf(names, part);
    if (!entry) return not_found;
    at_file = at == folder_;
    at /= *entry;
  }
  if (!at_file) return not_found;  // a folder is no program file
  return {at, ProgramFileFault::kNone};
}

void WebProgramFolder::startProgram(const std::filesystem::path&, const HandOver&) const {
  errno = ENOSYS;
}

}  // namespace angulon
