// Runs a program in this console and notes, in a file, the console's modes
// and code pages before and after it and the program's exit status:
//   console_run.exe NOTES_FILE PROGRAM [ARGUMENT]
// The notes are three lines: "before IN OUT CP OUTPUT_CP", "status N" and
// "after IN OUT CP OUTPUT_CP" (modes in hexadecimal; "none" for a handle
// that is no console). Ctrl-C and Ctrl-Break, which a console sends to every
// program in it, leave this one running.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

BOOL WINAPI stayOnControl(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

void noteModes(std::FILE* notes, const char* when) {
  DWORD input = 0;
  DWORD output = 0;
  const bool got_input = ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &input) != 0;
  const bool got_output = ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &output) != 0;
  std::fprintf(notes, "%s ", when);
  got_input ? std::fprintf(notes, "%lx ", input) : std::fprintf(notes, "none ");
  got_output ? std::fprintf(notes, "%lx ", output) : std::fprintf(notes, "none ");
  std::fprintf(notes, "%u %u\n", ::GetConsoleCP(), ::GetConsoleOutputCP());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: console_run.exe NOTES_FILE PROGRAM [ARGUMENT]\n");
    return 2;
  }
  std::FILE* notes = std::fopen(argv[1], "wb");
  if (notes == nullptr) return 2;
  ::SetConsoleCtrlHandler(stayOnControl, TRUE);
  noteModes(notes, "before");
  std::string command = "\"" + std::string(argv[2]) + "\"";
  if (argc == 4) command += " " + std::string(argv[3]);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessA(argv[2], command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started)) {
    std::fprintf(notes, "status cannot-start %lu\n", ::GetLastError());
    std::fclose(notes);
    return 2;
  }
  ::CloseHandle(started.hThread);
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(started.hProcess, &status);
  ::CloseHandle(started.hProcess);
  std::fprintf(notes, "status %lu\n", status);
  noteModes(notes, "after");
  std::fclose(notes);
  return 0;
}
