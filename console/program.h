#pragma once

// The program runner: runs a program's body on a console, writes the error
// and break reports, and ends the program or hands over to the next one.

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "console/console.h"
#include "console/error.h"

namespace angulon {

// What a program file is: the module name its error reports show (8
// characters), its file name, and for its --help what it is and the
// package's help text that follows its first lines.
struct ProgramFileInfo {
  std::string_view module_name;
  std::string_view file_name;
  std::string_view what;
  std::string_view help;
};

// How a program run ended: its exit status, and the program file that is to
// start in its place, if any.
struct ProgramOutcome {
  int status = 0;
  std::filesystem::path next;
};

// Runs the body to its end on the console, with the reports.
ProgramOutcome runOnConsole(Console& console, std::string_view module_name,
                            const ProgramBody& body);

// Runs the body to its end on the display, finding the program files it
// names with `starter`. `module_name` is the program's 8-character module
// name shown in the error report.
ProgramOutcome runOnPlatform(Display& display, const ProgramStarter& starter,
                             std::string_view module_name,
                             const std::filesystem::path& program_folder, const ProgramBody& body);

// The report's address of a place in the source: four hexadecimal digits, a
// colon and four more, the same for the same place in every build.
std::string reportAddress(const SourcePlace& where);

}  // namespace angulon
