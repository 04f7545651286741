// The hand-over on Windows as processes: the first program waits as the
// parent of the run, each program that hands over ends once the next has
// started, and the run ends with the last program's status.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/process.h"

namespace angulon {
namespace {

JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  ::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                              nullptr);
  return info;
}

TEST(WindowsHandOver, EachProgramEndsOnceTheNextHasStarted) {
  test::ProcessStart how;
  how.program = std::filesystem::path(ANGULON_BIN_DIR) / "angulon.exe";
  how.settings = {"ANGULON_DISPLAY=headless"};
  test::Child run = test::start(how);
  ASSERT_NE(run.job, nullptr);
  const HANDLE job = run.job;

  // The launcher hands over to the main menu, the main menu to the right
  // solver, which then waits for a key.
  run.write("x1");
  // Of the processes of the run (the programs, and where the system adds
  // one, its console host) only the main menu has ended once the solver has
  // started; a program that stayed until the next ended would leave none
  // ended.
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    info = accounting(job);
  } while ((info.TotalProcesses < 3 || info.ActiveProcesses + 1 != info.TotalProcesses) &&
           std::chrono::steady_clock::now() < deadline);
  EXPECT_GE(info.TotalProcesses, 3u);
  EXPECT_EQ(info.ActiveProcesses + 1, info.TotalProcesses);

  // The solver's script runs out: its status is the run's.
  run.closeKeys();
  const std::optional<int> status = test::finish(run, std::chrono::seconds(30));
  EXPECT_EQ(status, std::optional<int>(3)) << test::describe(status);
}

}  // namespace
}  // namespace angulon
