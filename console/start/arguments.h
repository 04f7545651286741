#pragma once

// The command line of a program file. The programs hand over to one another
// without arguments; a person may ask a program file for --help or
// --version, which are answered on standard output without opening any
// display. Any other argument is refused.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "console/program.h"

namespace angulon {

// The status after an argument that is refused.
inline constexpr int kStatusBadArgument = kStatusCannotStart;

// Answers the command line of the program file `file`: nothing when there are no arguments (the
// program is to run); otherwise the exit status after the help or version text on `out`, or a
// one-line message on `err` for anything else. `program_folder` is the folder of the program file
// (empty when unknown), where the help text finds the installed README.
std::optional<int> answerArguments(int argc, const char* const* argv, const ProgramFileInfo& file,
                                   const std::filesystem::path& program_folder, std::FILE* out,
                                   std::FILE* err);

// "ANGULON 2.5 (Modern C++ Edition X.Y.Z)", with the edition's version.
const char* versionLine();

}  // namespace angulon
