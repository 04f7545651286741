/*
 * Runs a program from its arguments to its exit status: arguments that call for an answer end it
 * before a platform is chosen, and a next program named by the outcome is started in its place.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/arguments.h"
#include "console/backends/select.h"
#include "console/program.h"

namespace angulon {

int programMain(int argc, char** argv, std::string_view module_name, const ProgramBody& body) {
  if (const auto status = answerArguments(argc, argv, module_name, stdout, stderr)) return *status;
  std::unique_ptr<Platform> platform;
  try {
    platform = selectPlatform();
  } catch (const PlatformExit& exit) {
    if (!exit.message.empty()) std::fprintf(stderr, "%s\n", exit.message.c_str());
    return exit.status;
  }
  std::error_code ec;
  // With an error code passed, failure yields an empty path instead of an exception.
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
  const ProgramOutcome outcome = runOnPlatform(*platform, module_name, self.parent_path(), body);
  if (outcome.next.empty()) return outcome.status;
  platform->execProgram(outcome.next);
  // Reached only when the start failed and control came back, with errno telling why.
  std::fprintf(stderr, "angulon: cannot start %s: %s\n", outcome.next.c_str(),
               std::strerror(errno));
  return kStatusError;
}

}  // namespace angulon
