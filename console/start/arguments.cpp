/*
 * Decides from the argument count and the first argument whether a program runs or only answers.
 * An empty result means run; otherwise the reply is already written and the value is the exit
 * status. The version line is joined from literals at compile time and serves both the version
 * reply and the help text.
 */
#include "console/start/arguments.h"

#include <filesystem>
#include <string>

namespace angulon {
namespace {

// The edition's version comes from the project's version in the build.
#ifndef ANGULON_EDITION_VERSION
#error "ANGULON_EDITION_VERSION is set by the build"
#endif

// The README as installed beside the programs (PREFIX/libexec/angulon/ and
// PREFIX/share/doc/angulon/), found from the program's own folder.
std::string readmePlace(const std::filesystem::path& program_folder) {
  if (!program_folder.empty()) {
    std::error_code ec;
    // canonical() resolves the ".." steps and fails when the file does not exist, so a path is
    // named only where the README was found; through `ec` that failure leads to the fallback
    // wording instead of an exception.
    const std::filesystem::path found =
        std::filesystem::canonical(program_folder / "../../share/doc/angulon/README.md", ec);
    if (!ec) return found.string();
  }
  return "README.md at the top of the source tree";
}

}  // namespace

const char* versionLine() {
  return "ANGULON 2.5 (Modern C++ Edition " ANGULON_EDITION_VERSION ")";
}

std::optional<int> answerArguments(int argc, const char* const* argv, const ProgramFileInfo& file,
                                   const std::filesystem::path& program_folder, std::FILE* out,
                                   std::FILE* err) {
  // This also covers an argc of 0, so argv[1] is read only when it exists.
  if (argc <= 1) return std::nullopt;
  const std::string_view argument = argv[1];
  if (argc == 2 && argument == "--version") {
    std::fprintf(out, "%s\n", versionLine());
    return kStatusOk;
  }
  if (argc == 2 && (argument == "--help" || argument == "-h")) {
    std::string text = "Usage: " + std::string(file.file_name) + " [-h | --help | --version]\n";
    text += std::string(file.file_name) + ": " + std::string(file.what) + ", of " + versionLine() +
            ".\n" + std::string(file.help);
    text += "\nThe README: " + readmePlace(program_folder) + "; the manual page: man angulon.\n";
    std::fputs(text.c_str(), out);
    return kStatusOk;
  }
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
