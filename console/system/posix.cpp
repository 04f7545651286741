/*
 * Wraps the system's clocks, exec, environment and pipes, with the variant for each platform
 * picked at compile time. No state is kept between calls. The hand-over by exec has a fixed order:
 * mark the descriptors, clear the mark of the kept one, flush, exec, and set that mark again only
 * if exec comes back.
 */
#include "console/system/posix.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <linux/close_range.h>
#include <sys/auxv.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace angulon {
namespace {

using std::chrono::milliseconds;

#if !defined(_WIN32)
// The highest descriptor marked one by one when neither the kernel's call
// nor a list of the open descriptors is available.
constexpr int kCountedDescriptors = 1024;

// Marks every descriptor above standard error close-on-exec.
// (The kernel's call where Linux has it; else the list of open descriptors,
// /proc/self/fd on Linux and /dev/fd on the BSDs and macOS; else each one.)
void closeOnExecAboveStandard() {
#if defined(__linux__) && defined(CLOSE_RANGE_CLOEXEC)
  // This marks the whole range from 3 up in one call and closes nothing. A kernel that refuses the
  // call leads on to the list below.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
  for (const char* list : {"/proc/self/fd", "/dev/fd"}) {
    DIR* fds = ::opendir(list);
    if (fds == nullptr) continue;
    const int own = ::dirfd(fds);
    while (const dirent* entry = ::readdir(fds)) {
      const int fd = std::atoi(entry->d_name);
      // The entries "." and ".." read as 0 and fall out with the standard three. The listing's own
      // descriptor is skipped because closedir ends it anyway.
      if (fd > 2 && fd != own) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    ::closedir(fds);
    return;
  }
  // Reached only when neither folder opens. Numbers that are not open just make fcntl fail, which
  // changes nothing.
  for (int fd = 3; fd < kCountedDescriptors; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}
#endif

}  // namespace

milliseconds steadyNow() {
  return std::chrono::duration_cast<milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

LocalTime localTimeNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
#if defined(_WIN32)
  ::localtime_s(&local, &seconds);
#else
  ::localtime_r(&seconds, &local);
#endif
  // The part below a second, from the same reading as the calendar fields: a count ending in 987
  // gives 987.
  const auto ms = std::chrono::duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,       local.tm_hour,
                   local.tm_min,         local.tm_sec,     static_cast<int>(ms)};
}

WallClock wallClockNow() {
  const LocalTime t = localTimeNow();
  // Division cuts off, so 987 ms shows as 98 and 999 ms as 99, never 100.
  return WallClock{t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond / 10};
}

#if !defined(_WIN32)
void execProgramFile(const std::filesystem::path& file, Inherited inherited, int kept_fd) {
  if (inherited == Inherited::kStandardOnly) {
    closeOnExecAboveStandard();
    // Must follow the marking above, which covers this descriptor too.
    if (kept_fd >= 0) ::fcntl(kept_fd, F_SETFD, 0);
  }
  // Exec discards this process's memory, and text still in stdio buffers with it.
  std::fflush(nullptr);
  char* const argv[] = {const_cast<char*>(file.c_str()), nullptr};
  ::execv(file.c_str(), argv);
  if (kept_fd >= 0) {
    // Only a failed exec gets here. Its errno is kept over the fcntl call, which may set its own.
    const int error = errno;
    ::fcntl(kept_fd, F_SETFD, FD_CLOEXEC);
    errno = error;
  }
}

#endif

std::filesystem::path runningFileLink() {
#if defined(__linux__)
  return "/proc/self/exe";
#elif defined(_WIN32)
  // The module's own file name, grown until it fits.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    // A name that was cut off returns the full buffer size, so only a smaller length proves that
    // it fitted.
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);
  }
#else
  return {};
#endif
}

const char* startName(const char* argument_zero) {
#if defined(__linux__)
  (void)argument_zero;
  // The kernel leaves exec's path in the auxiliary vector. A missing entry reads as 0, which
  // becomes null.
  return reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
#else
  if (argument_zero != nullptr && std::strchr(argument_zero, '/') != nullptr) return argument_zero;
  return nullptr;
#endif
}

void setEnvironment(const char* name, const char* value) {
#if defined(_WIN32)
  ::_putenv_s(name, value);
#else
  ::setenv(name, value, 1);
#endif
}

void unsetEnvironment(const char* name) {
#if defined(_WIN32)
  ::_putenv_s(name, "");
#else
  ::unsetenv(name);
#endif
}

#if !defined(_WIN32)
bool openWakePipe(int (&ends)[2]) {
#if defined(__linux__)
  return ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0;
#else
  if (::pipe(ends) != 0) return false;
  // Without pipe2 the flags are added afterwards, with the status flags read first so that the
  // others stay.
  for (int fd : ends) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  return true;
#endif
}
#endif

}  // namespace angulon
