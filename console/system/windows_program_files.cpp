// Program files on Windows: the search for one by name and the start of the
// next program, which Windows does without exec. The first program of a run
// is the parent of the run: each program hands over by starting the next
// program file as a process of its own and then ends, after giving the new
// process's handle to the first program, which waits for one program after
// the other and ends with the last one's status.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "console/system/program_files.h"
#include "console/system/windows_program_check.h"

namespace angulon {
namespace {

namespace fs = std::filesystem;

// The first program's pipe, which takes the handles of the programs that
// follow, and the first program's process, into which they are copied: two
// handle values in hexadecimal, inherited by every program of the run.
constexpr const char* kRunVariable = "ANGULON_RUN";

ProgramFileSearch failed(ProgramFileFault why) {
  return {{}, why};
}

ProgramFileFault faultOf(const std::error_code& ec) {
  if (ec == std::errc::permission_denied) return ProgramFileFault::kAccessDenied;
  if (ec == std::errc::too_many_files_open || ec == std::errc::too_many_files_open_in_system) {
    return ProgramFileFault::kTooManyFiles;
  }
  return ProgramFileFault::kNotFound;
}

ProgramFileFault faultOfError(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return ProgramFileFault::kAccessDenied;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ProgramFileFault::kTooManyFiles;
    default:
      return ProgramFileFault::kNotFound;
  }
}

// errno for a start that failed.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
      return ENOEXEC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EINVAL;
  }
}

class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~Handle() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, nullptr); }
  void reset(HANDLE handle) {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_;
};

bool isWindowsProgramFile(HANDLE file) {
  LARGE_INTEGER size;
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size)) return false;
  const auto read_at = [file](void* to, std::size_t length, std::uint64_t at) {
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    return length <= 0xFFFFFFFFu &&
           ::ReadFile(file, to, static_cast<DWORD>(length), &got, &place) && got == length;
  };
  return saneWindowsProgram(read_at, static_cast<std::uint64_t>(size.QuadPart));
}

// The run's first program, as named by kRunVariable: its pipe and process.
struct RunParent {
  HANDLE pipe;
  HANDLE process;
};

std::optional<RunParent> runParent() {
  const char* value = std::getenv(kRunVariable);
  if (value == nullptr) return std::nullopt;
  unsigned long long pipe = 0, process = 0;
  char rest = 0;
  if (std::sscanf(value, "%llx %llx%c", &pipe, &process, &rest) != 2) return std::nullopt;
  const RunParent parent{reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(pipe)),
                         reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(process))};
  DWORD flags = 0;
  if (!::GetHandleInformation(parent.pipe, &flags) ||
      ::GetFileType(parent.pipe) != FILE_TYPE_PIPE ||
      !::GetHandleInformation(parent.process, &flags) || ::GetProcessId(parent.process) == 0) {
    return std::nullopt;
  }
  return parent;
}

// Makes this process the first program of the run: the pipe the following
// programs give their handles through (its read end in `from_programs`) and
// this process's handle for them, named in the environment.
bool becomeRunParent(Handle& from_programs) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &inherited, 0)) return false;
  from_programs.reset(read_end);
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  HANDLE self = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self,
                         PROCESS_DUP_HANDLE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0)) {
    ::CloseHandle(write_end);
    return false;
  }
  char value[64];
  std::snprintf(value, sizeof value, "%llx %llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(write_end)),
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(self)));
  // Both the C runtime's copy of the environment and the process's, which
  // the next program is given.
  return ::_putenv_s(kRunVariable, value) == 0;
}

// Ends this process at once, its output written, as exec would replace it:
// nothing of it runs any more. A plain exit ends a program of the display
// host's chain as well (it has not loaded the window module), and did end
// a window of its own in a run under wine, but it would run the exit
// handlers and every DLL's farewell after the system has stopped the
// process's other threads (SDL's, the bell's sound); a farewell that waits
// for a lock one of them held waits for ever, as a program that handed
// over once stayed. Exec runs none of that, and neither does this.
[[noreturn]] void endNow(int status) {
  std::fflush(nullptr);
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
  std::_Exit(status);
}

BOOL CALLBACK hideOwnWindow(HWND window, LPARAM) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window)) {
    ::ShowWindow(window, SW_HIDE);
  }
  return TRUE;
}

// The command line of a program started by its file name alone.
std::wstring commandLineOf(const fs::path& file) {
  return L"\"" + file.wstring() + L"\"";
}

// Starts the program file with this process's standard streams and every
// inheritable handle: its process, or null (errno set).
HANDLE startProcess(const fs::path& file) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  for (HANDLE standard : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (standard != nullptr && standard != INVALID_HANDLE_VALUE) {
      ::SetHandleInformation(standard, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
  }
  std::wstring command = commandLineOf(file);
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(file.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started)) {
    errno = errnoOf(::GetLastError());
    return nullptr;
  }
  ::CloseHandle(started.hThread);
  return started.hProcess;
}

// Waits for the run's programs, then ends this process with the last one's
// status. Its own window, if any, is put away first: the next program shows
// its own.
[[noreturn]] void waitForTheRun(ProgramRun& run) {
  ::EnumWindows(hideOwnWindow, 0);
  endNow(run.wait());
}

class WindowsProgramStarter final : public ProgramStarter {
 public:
  ProgramFileSearch findProgramFile(const fs::path& folder,
                                    std::span<const std::string> parts) const override {
    return searchProgramFile(folder, parts);
  }

  void startProgram(const fs::path& file, const HandOver& /*hand_over*/) const override {
    std::fflush(nullptr);
    const std::optional<RunParent> parent = runParent();
    if (!parent) {
      if (const std::unique_ptr<ProgramRun> run = ProgramRun::start(file)) waitForTheRun(*run);
      return;
    }
    HANDLE started = startProcess(file);
    if (started == nullptr) return;
    // The first program waits for the new one; this one's part is done.
    HANDLE in_parent = nullptr;
    DWORD written = 0;
    if (::DuplicateHandle(::GetCurrentProcess(), started, parent->process, &in_parent,
                          SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                          FALSE, 0)) {
      const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(in_parent));
      if (::WriteFile(parent->pipe, &value, sizeof value, &written, nullptr) &&
          written == sizeof value) {
        ::CloseHandle(started);
        endNow(kStatusOk);
      }
    }
    // The first program cannot be told: this one waits in its place.
    ProgramRun run(std::make_unique<ProgramRun::State>(started, nullptr));
    waitForTheRun(run);
  }
};

}  // namespace

struct ProgramRun::State {
  State(HANDLE first, HANDLE programs) : program(first), from_programs(programs) {}
  std::mutex lock;
  Handle program;        // the program that runs (null once the run is over)
  Handle from_programs;  // the pipe the programs give their followers through
  bool terminating = false;
};

ProgramRun::ProgramRun(std::unique_ptr<State> state) : state_(std::move(state)) {}

ProgramRun::~ProgramRun() = default;

std::unique_ptr<ProgramRun> ProgramRun::start(const fs::path& file) {
  Handle from_programs;
  if (!becomeRunParent(from_programs)) {
    errno = errnoOf(::GetLastError());
    return nullptr;
  }
  HANDLE first = startProcess(file);
  if (first == nullptr) {
    // No run: nothing this process starts later is to take it for one.
    const int error = errno;
    ::_putenv_s(kRunVariable, "");
    errno = error;
    return nullptr;
  }
  return std::make_unique<ProgramRun>(std::make_unique<State>(first, from_programs.release()));
}

int ProgramRun::wait() {
  State& run = *state_;
  for (;;) {
    HANDLE program = nullptr;
    {
      const std::lock_guard hold(run.lock);
      program = run.program.get();
    }
    if (program == nullptr) return kStatusError;
    ::WaitForSingleObject(program, INFINITE);
    DWORD status = kStatusError;
    ::GetExitCodeProcess(program, &status);
    // A program that handed over wrote its follower's handle before it ended.
    std::uint64_t next = 0;
    DWORD waiting = 0, got = 0;
    const bool followed =
        run.from_programs.get() != nullptr &&
        ::PeekNamedPipe(run.from_programs.get(), nullptr, 0, nullptr, &waiting, nullptr) &&
        waiting >= sizeof next &&
        ::ReadFile(run.from_programs.get(), &next, sizeof next, &got, nullptr) &&
        got == sizeof next;
    const std::lock_guard hold(run.lock);
    if (!followed) {
      run.program.reset(nullptr);
      return static_cast<int>(status);
    }
    run.program.reset(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(next)));
    if (run.terminating) ::TerminateProcess(run.program.get(), kStatusError);
  }
}

void ProgramRun::terminate() {
  const std::lock_guard hold(state_->lock);
  state_->terminating = true;
  if (state_->program.get() != nullptr) ::TerminateProcess(state_->program.get(), kStatusError);
}

unsigned long runParentProcessId() {
  const std::optional<RunParent> parent = runParent();
  return parent ? ::GetProcessId(parent->process) : 0;
}

// Each part is looked up by its name; Windows' file systems match names
// without regard to letter case themselves, so a name that differs in case
// finds the file as it is.
ProgramFileSearch searchProgramFile(const fs::path& folder, std::span<const std::string> parts) {
  fs::path file = folder;
  for (const std::string& part : parts) {
    file /= part;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    if (ec || !fs::exists(status)) {
      return failed(ec ? faultOf(ec) : ProgramFileFault::kNotFound);
    }
  }
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(file, ec))) {
    return failed(ec ? faultOf(ec) : ProgramFileFault::kNotFound);
  }
  Handle opened(::CreateFileW(file.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (opened.get() == INVALID_HANDLE_VALUE) return failed(faultOfError(::GetLastError()));
  if (!isWindowsProgramFile(opened.get())) return failed(ProgramFileFault::kAccessDenied);
  return {file};
}

const ProgramStarter& diskProgramStarter() {
  static const WindowsProgramStarter starter;
  return starter;
}

void useBinaryStandardStreams() {
  for (std::FILE* stream : {stdin, stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
}

}  // namespace angulon
