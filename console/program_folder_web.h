#pragma once

// The page's program folder: the module carries the package's four
// programs, and its folder in the module's own file system holds one small
// file for each. runProgram looks the names up there exactly as it does in
// a folder on disk; a file of the folder names the program of the module
// it stands for.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace angulon {

inline constexpr std::string_view kWebProgramFolder = "/angulon";

// Writes the program file `name` into the folder, standing for the program
// with the module name `module_name`. Returns false when it cannot.
bool writeWebProgramFile(std::string_view name, std::string_view module_name);

// The module name the program file stands for; nullopt for a file that is
// none of the folder's programs.
std::optional<std::string> webProgramOfFile(int fd);

}  // namespace angulon
