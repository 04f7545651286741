#include "tests/support/program_run.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace angulon::test {

int runProgramFile(const ProgramFileRun& run) {
  ProcessStart how;
  how.program = run.program;
  // (An empty setting takes the clock away.)
  how.settings = {"ANGULON_DISPLAY=headless",
                  run.clock.empty() ? "ANGULON_CLOCK" : "ANGULON_CLOCK=" + run.clock};
  how.input = run.piped ? Input::kPipe : Input::kFile;
  how.input_file = run.script;
  how.errors = run.errors;
  how.folder = run.folder;
  Child child = start(how);
  // The script through the pipe while the program reads it (some of it may
  // be left unread).
  if (run.piped) child.feed(fileText(run.script));
  const std::optional<int> status = exitStatus(finish(child, std::chrono::minutes(5)));
  if (!status) {
    ADD_FAILURE() << run.program.string() << " did not end by itself";
    return -1;
  }
  return *status;
}

}  // namespace angulon::test
