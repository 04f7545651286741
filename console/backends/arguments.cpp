/*
 * Settles a program's command line: with no argument the result is nullopt, a lone request for
 * help or the version is printed to `out` with status 0, and anything else gets a one-line message
 * on `err` and kStatusBadArgument. The module name picks a row of a constant table, whose file
 * name and description go into the texts. The help is joined from that row, a fixed body that the
 * programs share and the place of the README, looked up from the program's folder. No state is
 * kept between calls.
 */
#include "console/backends/arguments.h"

#include <filesystem>
#include <string>

namespace angulon {
namespace {

// The edition's version comes from the project's version in the build.
#ifndef ANGULON_EDITION_VERSION
#error "ANGULON_EDITION_VERSION is set by the build"
#endif

// The views own nothing. In the fallback that programFile returns, module_name points at the
// caller's text, so the struct must not outlive that text.
struct ProgramFile {
  std::string_view module_name;
  std::string_view file_name;
  std::string_view what;
};

// Names are compared whole, trailing blank included: "ANGULON" without its blank matches no row
// and gets the fallback of programFile.
constexpr ProgramFile kProgramFiles[] = {
    {"ANGULON ", "angulon", "the launcher: the welcome screen, then the main menu"},
    {"ANGULONM", "angulon.agn", "the main menu: the choice between the two solvers"},
    {"HYPSOLVE", "hypsolve.agn", "the right-triangle solver (nine cases)"},
    {"GENSOLVE", "gensolve.agn", "the oblique-triangle solver (nineteen cases)"},
};

ProgramFile programFile(std::string_view module_name) {
  for (const ProgramFile& file : kProgramFiles) {
    if (file.module_name == module_name) return file;
  }
  return {module_name, "angulon", "a program of the package"};
}

// Printed with fputs and not as a format, so a percent sign may stand in it as it is. The literal
// starts with a line break, which leaves a blank line under the usage lines, and it ends at the
// first closing parenthesis followed by a double quote, so the text must not contain that pair.
constexpr const char* kHelpBody = R"(
ANGULON solves plane triangles: right triangles from two known values and
oblique triangles from three, with every side, angle, sine, cosine, tangent
and the area beside a labelled drawing, on a 640x350, 16-colour screen.
The four program files angulon, angulon.agn, hypsolve.agn and gensolve.agn
start one another from their own folder; start the package with angulon.

Displays, chosen by ANGULON_DISPLAY:
  window     an SDL2 window (the default when DISPLAY or WAYLAND_DISPLAY is
             set); Alt+Enter full screen, PrintScreen (Ctrl+PrintScreen where
             the desktop takes PrintScreen) saves the screen as a PNG in the
             current folder and puts its text on the clipboard
  terminal   the 80x25 text grid in a terminal of at least 80x25 (the default
             without a display when standard input and output are terminals)
  headless   no display: the keys are read from standard input as a key
             script, e.g. printf 'x1{Shot menu.png}' | ANGULON_DISPLAY=headless
             angulon; see the manual page for its brace items

Settings:
  ANGULON_DISPLAY  window, terminal or headless
  ANGULON_ASPECT   square: the window shows square pixels (default: the 4:3
                   shape of the screen the picture was made for)
  ANGULON_CLOCK    headless: the start of the virtual clock,
                   "YYYY-MM-DD HH:MM:SS.hh" local time (default: now)
  ANGULON_RECORD   a file the display host writes every key of the run to,
                   as a key script that replays the run headless
  ANGULON_WINDOW   set by a program for the next one (the window's place);
                   not meant to be set by hand

Keys that quit:
  welcome screen   any key goes on to the main menu
  main menu        Q or Esc ends the package; a wrong key, then N, too
  right solver     Esc at the knowns menu ends the package; Q, or N at the
                   more-calculations prompt, returns to the main menu
  oblique solver   a selection of 00 at the knowns menu (Esc Esc, Enter
                   Enter, two letters, 0 0) ends the package; N at the
                   more-calculations prompt returns to the main menu
  typing a value   Ctrl+C or Ctrl+Break ends the package (status 130)
  window           closing it ends the package

Exit status: 0 at an ordinary end (closing the window too), 1 after an error
report, 2 when the program cannot run (a bad argument or setting, no display
that opens, a malformed key script), 3 when a key script is used up where a
key is awaited, 130 after a break.

Options:
  -h, --help  this text
  --version   the version
)";

// The README as installed beside the programs (PREFIX/libexec/angulon/ and
// PREFIX/share/doc/angulon/), found from the program's own folder.
std::string readmePlace(const std::filesystem::path& program_folder) {
  // An empty folder would turn the path below into one relative to the current directory.
  if (!program_folder.empty()) {
    std::error_code ec;
    // canonical resolves the ".." steps and fails if the file does not exist; with `ec` passed,
    // that failure leads to the fallback text instead of an exception.
    const std::filesystem::path found =
        std::filesystem::canonical(program_folder / "../../share/doc/angulon/README.md", ec);
    if (!ec) return found.string();
  }
  return "README.md at the top of the source tree";
}

}  // namespace

const char* versionLine() {
  // The literals are joined at compile time, so the macro has to be a quoted string.
  return "ANGULON 2.5 (Modern C++ Edition " ANGULON_EDITION_VERSION ")";
}

std::optional<int> answerArguments(int argc, const char* const* argv, std::string_view module_name,
                                   const std::filesystem::path& program_folder, std::FILE* out,
                                   std::FILE* err) {
  // Also covers argc 0, where argv[1] must not be used.
  if (argc <= 1) return std::nullopt;
  const ProgramFile file = programFile(module_name);
  const std::string_view argument = argv[1];
  // Options count only when they stand alone: "--help --version" makes argc 3 and ends at the
  // message about too many arguments.
  if (argc == 2 && argument == "--version") {
    std::fprintf(out, "%s\n", versionLine());
    return 0;
  }
  if (argc == 2 && (argument == "--help" || argument == "-h")) {
    std::string text = "Usage: " + std::string(file.file_name) + " [-h | --help | --version]\n";
    text += std::string(file.file_name) + ": " + std::string(file.what) + ", of " + versionLine() +
            ".\n" + kHelpBody;
    text += "\nThe README: " + readmePlace(program_folder) + "; the manual page: man angulon.\n";
    std::fputs(text.c_str(), out);
    return 0;
  }
  // %s needs a terminated string, which a string_view does not promise.
  const std::string name(file.file_name);
  if (argc == 2) {
    std::fprintf(err,
                 "%s: unknown argument '%s' (the only arguments are -h, --help and --version)\n",
                 name.c_str(), argv[1]);
  } else {
    std::fprintf(err, "%s: too many arguments (the only arguments are -h, --help and --version)\n",
                 name.c_str());
  }
  return kStatusBadArgument;
}

}  // namespace angulon
