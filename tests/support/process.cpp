#include "tests/support/process.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <stdlib.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <string_view>
#include <thread>

#if !defined(_WIN32)
extern char** environ;
#endif

namespace angulon::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string_view nameOf(std::string_view setting) {
  return setting.substr(0, setting.find('='));
}

}  // namespace

#if defined(_WIN32)
Child start(const fs::path& program, const std::vector<std::string>& settings, Input input,
            const fs::path& output) {
#else
Child start(const fs::path& program, const std::vector<std::string>& settings, Input input,
            const fs::path& output, std::optional<uid_t> user, Preparation prepare,
            const char* argument) {
#endif
  ProcessStart how;
  how.program = program;
  how.settings = settings;
  how.input = input;
  how.output = output.string() + ".out";
  how.errors = output.string() + ".err";
#if !defined(_WIN32)
  how.user = user;
  how.prepare = prepare;
  how.argument = argument;
#endif
  return start(how);
}

void Child::write(const std::string& script) const {
  EXPECT_TRUE(feed(script)) << "the keys could not all be written";
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

#if defined(_WIN32)

namespace {

HANDLE openInherited(const fs::path& file, DWORD access, DWORD disposition, DWORD flags = 0) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                       disposition, flags | FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One argument as the C runtime's command-line parser reads it back: in
// quotes, a quote and the backslashes before one (or before the closing
// quote) doubled.
std::wstring quotedArgument(const std::wstring& argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

// The settings put into this process's environment, which the child
// inherits, and the former values put back at the end of the scope.
class Environment {
 public:
  explicit Environment(const std::vector<std::string>& settings) {
    for (const std::string& setting : settings) {
      const std::string name(nameOf(setting));
      const char* old = std::getenv(name.c_str());
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      const std::size_t equals = setting.find('=');
      set(name, equals == std::string::npos ? "" : setting.substr(equals + 1));
    }
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      set(it->first, it->second.value_or(""));
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  // (An empty value takes the name away, as the C runtime does it.)
  static void set(const std::string& name, const std::string& value) {
    ::SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
    ::_putenv_s(name.c_str(), value.c_str());
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

Child start(const ProcessStart& how) {
  Child child;
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE input = nullptr;
  switch (how.input) {
    case Input::kPipe:
      if (!::CreatePipe(&input, &child.keys, &inherited, 0)) ADD_FAILURE() << "no pipe";
      ::SetHandleInformation(child.keys, HANDLE_FLAG_INHERIT, 0);
      break;
    case Input::kClosed:
      break;
    case Input::kNull:
      input = openInherited("NUL", GENERIC_READ, OPEN_EXISTING);
      break;
    case Input::kFolder:
      input = openInherited(fs::temp_directory_path(), GENERIC_READ, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS);
      break;
    case Input::kFile:
      input = openInherited(how.input_file, GENERIC_READ, OPEN_EXISTING);
      break;
  }
  const auto output_file = [](const fs::path& file) {
    return file.empty() ? openInherited("NUL", GENERIC_WRITE, OPEN_EXISTING)
                        : openInherited(file, GENERIC_WRITE, CREATE_ALWAYS);
  };
  HANDLE output = output_file(how.output), errors = output_file(how.errors);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = errors;
  std::wstring command = quotedArgument(how.program.wstring());
  for (const std::string& argument : how.arguments) {
    command += L" " + quotedArgument(fs::path(argument).wstring());
  }
  PROCESS_INFORMATION started{};
  bool ok = false;
  {
    // (The program by its command line alone, as a person starts it: a bare
    // name is looked for on PATH, with .exe added.)
    const Environment environment(how.settings);
    ok =
        ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                         how.folder.empty() ? nullptr : how.folder.c_str(), &startup, &started);
  }
  for (HANDLE handle : {input, output, errors}) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  if (!ok) {
    ADD_FAILURE() << "cannot start " << how.program.string() << " (error " << ::GetLastError()
                  << ")";
    return child;
  }
  child.job = ::CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(child.job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  ::AssignProcessToJobObject(child.job, started.hProcess);
  ::ResumeThread(started.hThread);
  ::CloseHandle(started.hThread);
  child.process = started.hProcess;
  return child;
}

bool Child::feed(const std::string& script) const {
  DWORD written = 0;
  return ::WriteFile(keys, script.data(), static_cast<DWORD>(script.size()), &written, nullptr) &&
         written == script.size();
}

void Child::closeKeys() {
  if (keys != nullptr) ::CloseHandle(keys);
  keys = nullptr;
}

std::optional<int> finish(Child& child, std::chrono::milliseconds timeout) {
  child.closeKeys();
  if (child.process == nullptr) return std::nullopt;
  std::optional<int> status;
  if (::WaitForSingleObject(child.process, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(child.process, &code);
    status = static_cast<int>(code);
  }
  // (Closing the job ends whatever of the run is left.)
  ::CloseHandle(child.job);
  ::CloseHandle(child.process);
  child.process = child.job = nullptr;
  return status;
}

bool ended(const Child& child) {
  return child.process == nullptr || ::WaitForSingleObject(child.process, 0) == WAIT_OBJECT_0;
}

std::optional<int> exitStatus(std::optional<int> ending) {
  return ending;
}

std::string describe(std::optional<int> ending) {
  if (!ending) return "did not end";
  return "exited with status " + std::to_string(*ending);
}

#else

Child start(const ProcessStart& how) {
  int pipe_fds[2] = {-1, -1};
  if (how.input == Input::kPipe && ::pipe2(pipe_fds, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe";
  // The test's environment, with the settings in place of its own values.
  const auto overridden = [&how](std::string_view entry) {
    for (const std::string& s : how.settings) {
      if (nameOf(entry) == nameOf(s)) return true;
    }
    return false;
  };
  std::vector<std::string> env_texts;
  for (char** e = environ; *e; ++e) {
    if (!overridden(*e)) env_texts.emplace_back(*e);
  }
  for (const std::string& s : how.settings) {
    if (s.find('=') != std::string::npos) env_texts.push_back(s);
  }
  std::vector<char*> env;
  for (std::string& s : env_texts) env.push_back(s.data());
  env.push_back(nullptr);
  std::vector<std::string> argument_texts = {how.program.string()};
  argument_texts.insert(argument_texts.end(), how.arguments.begin(), how.arguments.end());
  std::vector<char*> argv;
  for (std::string& s : argument_texts) argv.push_back(s.data());
  argv.push_back(nullptr);
  const bool on_path = how.program.string().find('/') == std::string::npos;
  const std::string out = how.output.empty() ? "/dev/null" : how.output.string();
  const std::string err = how.errors.empty() ? "/dev/null" : how.errors.string();
  const std::string input_file = how.input_file.string(), folder = how.folder.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child: only async-signal-safe calls until exec.
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    switch (how.input) {
      case Input::kPipe:
        ::dup2(pipe_fds[0], 0);
        break;
      case Input::kClosed:
        ::close(0);
        break;
      case Input::kNull:
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        break;
      case Input::kFolder:
        ::dup2(::open("/", O_RDONLY | O_DIRECTORY), 0);
        break;
      case Input::kFile:
        ::dup2(::open(input_file.c_str(), O_RDONLY), 0);
        break;
    }
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
    if (how.user && (::setgid(*how.user) != 0 || ::setuid(*how.user) != 0)) ::_exit(126);
    if (how.prepare && !how.prepare(how.argument)) ::_exit(125);
    ::signal(SIGPIPE, SIG_DFL);  // (as a shell would have it)
    // (execvp looks a bare name up on the PATH of the environment in force.)
    environ = env.data();
    if (on_path) {
      ::execvp(argv[0], argv.data());
    } else {
      ::execv(argv[0], argv.data());
    }
    ::_exit(127);
  }
  Child child;
  child.pid = pid;
  if (how.input == Input::kPipe) {
    ::close(pipe_fds[0]);
    child.keys = pipe_fds[1];
  }
  return child;
}

bool Child::feed(const std::string& script) const {
  // (A program that has ended gives EPIPE, not SIGPIPE: the test ignores it.)
  ::signal(SIGPIPE, SIG_IGN);
  std::string_view rest = script;
  while (!rest.empty()) {
    const ssize_t n = ::write(keys, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void Child::closeKeys() {
  if (keys >= 0) ::close(keys);
  keys = -1;
}

std::optional<int> finish(Child& child, std::chrono::milliseconds timeout) {
  child.closeKeys();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (::waitpid(child.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child.pid, SIGKILL);
      ::waitpid(child.pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(5ms);
  }
  return status;
}

bool ended(const Child& child) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == child.pid;
}

std::optional<int> exitStatus(std::optional<int> ending) {
  if (!ending || !WIFEXITED(*ending)) return std::nullopt;
  return WEXITSTATUS(*ending);
}

std::string describe(std::optional<int> ending) {
  if (!ending) return "did not end";
  if (WIFEXITED(*ending)) return "exited with status " + std::to_string(WEXITSTATUS(*ending));
  if (WIFSIGNALED(*ending)) return std::string("killed by ") + ::strsignal(WTERMSIG(*ending));
  return "ended oddly";
}

#endif

}  // namespace angulon::test
