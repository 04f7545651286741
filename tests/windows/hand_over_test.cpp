// The hand-over on Windows as processes: the first program waits as the
// parent of the run, each program that hands over ends once the next has
// started, and the run ends with the last program's status.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace angulon {
namespace {

JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  ::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                              nullptr);
  return info;
}

TEST(WindowsHandOver, EachProgramEndsOnceTheNextHasStarted) {
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  ASSERT_NE(job, nullptr);
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE keys_in = nullptr, keys = nullptr;
  ASSERT_TRUE(::CreatePipe(&keys_in, &keys, &inherited, 0));
  ::SetHandleInformation(keys, HANDLE_FLAG_INHERIT, 0);
  HANDLE null =
      ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
  ::_putenv_s("ANGULON_DISPLAY", "headless");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = keys_in;
  startup.hStdOutput = null;
  startup.hStdError = null;
  const std::filesystem::path launcher = std::filesystem::path(ANGULON_BIN_DIR) / "angulon.exe";
  std::wstring command = L"\"" + launcher.wstring() + L"\"";
  PROCESS_INFORMATION run{};
  ASSERT_TRUE(::CreateProcessW(launcher.c_str(), command.data(), nullptr, nullptr, TRUE,
                               CREATE_SUSPENDED, nullptr, nullptr, &startup, &run));
  ::CloseHandle(keys_in);
  ::CloseHandle(null);
  ASSERT_TRUE(::AssignProcessToJobObject(job, run.hProcess));
  ::ResumeThread(run.hThread);
  ::CloseHandle(run.hThread);

  // The launcher hands over to the main menu, the main menu to the right
  // solver, which then waits for a key.
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(keys, "x1", 2, &written, nullptr));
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
  ::CloseHandle(keys);
  ASSERT_EQ(::WaitForSingleObject(run.hProcess, 30000), WAIT_OBJECT_0);
  DWORD status = 0;
  ::GetExitCodeProcess(run.hProcess, &status);
  EXPECT_EQ(status, 3u);
  ::CloseHandle(run.hProcess);
  ::CloseHandle(job);
}

}  // namespace
}  // namespace angulon
