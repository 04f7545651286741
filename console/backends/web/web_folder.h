#pragma once

// The page's program folder: the files of the programs its module carries,
// in one folder of a file system of its own (the folder and the folders
// above it, nothing else), and the page's program starter: it is searched as
// the native program files are searched on disk. Pure, so that it is tested
// natively.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "console/platform.h"

namespace angulon {

class WebProgramFolder final : public ProgramStarter {
 public:
  // `folder` is absolute; `files` are the names of its program files.
  WebProgramFolder(std::filesystem::path folder, std::vector<std::string> files);

  const std::filesystem::path& folder() const { return folder_; }

  // Each part is looked up in the folder reached so far: its exact name
  // first; only without an exact entry a name that differs in the letter
  // case of a-z, and of several such names the first in byte order. "." is
  // the folder itself and ".." the one above it. Found only when the last
  // part reaches a program file; anything else is not found.
  ProgramFileSearch findProgramFile(const std::filesystem::path& from,
                                    std::span<const std::string> parts) const override;

  // The module starts the next program itself (web/main.cpp), so no program
  // file is ever started from here (ENOSYS).
  void startProgram(const std::filesystem::path& file, const HandOver& hand_over) const override;

 private:
  std::filesystem::path folder_;
  std::vector<std::string> files_;
};

}  // namespace angulon
