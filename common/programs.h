#pragma once

// The package's four program files, in one table: the module name each
// shows in its error reports, its file name and what it is. Each program
// file's main, its --help and the page's program folder read it.

#include <string_view>

#include "common/help.h"
#include "console/program.h"

namespace angulon {

inline constexpr ProgramFileInfo kLauncherFile{
    "ANGULON ", "angulon", "the launcher: the welcome screen, then the main menu", kPackageHelp};
inline constexpr ProgramFileInfo kMainMenuFile{
    "ANGULONM", "angulon.agn", "the main menu: the choice between the two solvers", kPackageHelp};
inline constexpr ProgramFileInfo kRightSolverFile{
    "HYPSOLVE", "hypsolve.agn", "the right-triangle solver (nine cases)", kPackageHelp};
inline constexpr ProgramFileInfo kObliqueSolverFile{
    "GENSOLVE", "gensolve.agn", "the oblique-triangle solver (nineteen cases)", kPackageHelp};

}  // namespace angulon
