#include "tests/support/program_run.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>

#include <fstream>
#include <sstream>
#include <thread>
#else
#include <sys/wait.h>
#endif

#include <cstdlib>

#include "tests/support/files.h"

namespace angulon::test {

#if defined(_WIN32)
namespace {

HANDLE inheritable(HANDLE handle) {
  ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

HANDLE openFile(const std::filesystem::path& file, bool write) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(file.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int runProgramFile(const ProgramFileRun& run) {
  // The environment the program inherits, this process's own changed.
  ::_putenv_s("ANGULON_DISPLAY", "headless");
  ::_putenv_s("ANGULON_CLOCK", run.clock.c_str());  // (an empty value removes it)
  HANDLE input = nullptr, feeder = nullptr;
  if (run.piped) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!::CreatePipe(&input, &feeder, &inherited, 0)) {
      ADD_FAILURE() << "no pipe";
      return -1;
    }
    ::SetHandleInformation(feeder, HANDLE_FLAG_INHERIT, 0);
  } else {
    input = openFile(run.script, false);
  }
  HANDLE errors = run.errors.empty() ? openFile("NUL", true) : openFile(run.errors, true);
  HANDLE output = openFile("NUL", true);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(input);
  startup.hStdOutput = inheritable(output);
  startup.hStdError = inheritable(errors);
  std::wstring command = L"\"" + run.program.wstring() + L"\"";
  PROCESS_INFORMATION started{};
  // (By its command line alone, as a person starts it: "angulon" is
  // angulon.exe.)
  const bool ok =
      ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       run.folder.empty() ? nullptr : run.folder.c_str(), &startup, &started);
  ::CloseHandle(input);
  ::CloseHandle(output);
  ::CloseHandle(errors);
  if (!ok) {
    if (feeder) ::CloseHandle(feeder);
    ADD_FAILURE() << "cannot start " << run.program.string();
    return -1;
  }
  ::CloseHandle(started.hThread);
  if (feeder) {
    // The script through the pipe while the program reads it.
    std::thread([feeder, text = fileText(run.script)] {
      DWORD written = 0;
      ::WriteFile(feeder, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
      ::CloseHandle(feeder);
    }).detach();
  }
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(started.hProcess, &status);
  ::CloseHandle(started.hProcess);
  return static_cast<int>(status);
}

#else

int runProgramFile(const ProgramFileRun& run) {
  std::string command = run.folder.empty() ? "" : "cd " + shellQuoted(run.folder.string()) + " && ";
  const std::string program =
      "ANGULON_DISPLAY=headless " +
      (run.clock.empty() ? "" : "ANGULON_CLOCK=" + shellQuoted(run.clock) + " ") +
      shellQuoted(run.program.string());
  const std::string script = shellQuoted(run.script.string());
  command += run.piped ? "cat " + script + " | " + program : program + " <" + script;
  command +=
      " >/dev/null 2>" + (run.errors.empty() ? "/dev/null" : shellQuoted(run.errors.string()));
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status)) {
    ADD_FAILURE() << command << " did not end by itself";
    return -1;
  }
  return WEXITSTATUS(status);
}

#endif

}  // namespace angulon::test
