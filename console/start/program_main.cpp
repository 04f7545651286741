/*
 * Takes a program file from its arguments to its exit status: arguments, folder, display, body,
 * then the hand-over to a next program. A stage that settles the outcome returns at once, so help
 * and version are answered even where the folder is unknown or no display can open.
 */
#include "console/start/program_main.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/program.h"
#include "console/start/arguments.h"
#include "console/start/select.h"
#include "console/system/program_files.h"

namespace angulon {

int programMain(int argc, char** argv, const ProgramFileInfo& file, const ProgramBody& body) {
#if defined(_WIN32)
  useBinaryStandardStreams();
#endif
  // Found once, before anything could change the current folder; the help
  // text names the README installed beside it.
  const std::filesystem::path folder = findProgramFolder(argc > 0 ? argv[0] : nullptr);
  if (const auto status = answerArguments(argc, argv, file, folder, stdout, stderr)) {
    return *status;
  }
  if (folder.empty()) {
    std::fprintf(stderr,
                 "angulon: cannot find the folder this program file stands in (is /proc "
                 "mounted?), so the package's other files cannot be found\n");
    return kStatusCannotStart;
  }
  std::unique_ptr<Display> display;
  try {
    display = selectDisplay(folder);
  } catch (const PlatformExit& exit) {
    // An exit without a message ends the program silently, with its status alone.
    if (!exit.message.empty()) std::fprintf(stderr, "%s\n", exit.message.c_str());
    return exit.status;
  }
  const ProgramStarter& starter = diskProgramStarter();
  const ProgramOutcome outcome = runOnPlatform(*display, starter, file.module_name, folder, body);
  if (outcome.next.empty()) return outcome.status;
  // Coming back from this call counts as a failure to start the next program, with the reason
  // taken from errno.
  handOverTo(*display, starter, outcome.next);
  std::fprintf(stderr, "angulon: cannot start %s: %s\n", outcome.next.string().c_str(),
               std::strerror(errno));
  return kStatusError;
}

}  // namespace angulon
