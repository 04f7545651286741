#pragma once

// The main function of every program file of the package.

#include <string_view>

#include "console/console.h"
#include "console/program.h"

namespace angulon {

// Finds the folder the program file stands in (once, at start-up), answers
// --help and --version, picks the back end, runs the body with the reports,
// then exits with the program's status or starts the next program file.
// `file` says which program file this is.
int programMain(int argc, char** argv, const ProgramFileInfo& file, const ProgramBody& body);

}  // namespace angulon
