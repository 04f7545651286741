#pragma once

// What the native back ends ask of the operating system in the same way:
// the clocks, the hand-over to the next program file by exec, and the few
// calls only some systems have, each with the portable way beside it.

#include <chrono>
#include <filesystem>

#include "console/platform.h"

namespace angulon {

// Milliseconds of the steady clock, which no change of the system's time
// moves: the monotonic clock of the window and terminal back ends.
std::chrono::milliseconds steadyNow();

// A date and time of day in local time, to the millisecond.
struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};

// The local date and time now, from the system clock.
LocalTime localTimeNow();

// localTimeNow() as the platform gives it, to the hundredth of a second.
WallClock wallClockNow();

#if !defined(_WIN32)
// What the next program inherits of this one's open descriptors.
enum class Inherited {
  kAll,           // all that are not close-on-exec already
  kStandardOnly,  // standard input, output and error only
};

// Replaces this process by the program file, started with its own name as
// its only argument, once standard I/O's buffers are written out; with
// kStandardOnly, `kept_fd` (when not negative) is inherited too. Returns
// only when the file could not be started, with errno telling why; the
// descriptors marked close-on-exec for it stay so, `kept_fd` among them.
void execProgramFile(const std::filesystem::path& file, Inherited inherited, int kept_fd = -1);
#endif

// The kernel's link to the running program file ("/proc/self/exe" on
// Linux; on Windows the running program's own file name); empty where the
// system has none.
std::filesystem::path runningFileLink();

// The name this program file was started by: the path given to exec where
// the system tells it (Linux), else argv[0] when it names a path (has a
// slash); null when neither is known. A bare name was looked up in PATH and
// says nothing of the folder.
const char* startName(const char* argument_zero);

// Sets the environment variable for this process and the programs it
// starts (setenv; _putenv_s on Windows, which has no setenv).
void setEnvironment(const char* name, const char* value);
// Removes it (unsetenv; on Windows _putenv_s with an empty value).
void unsetEnvironment(const char* name);

#if !defined(_WIN32)
// A pipe whose both ends are close-on-exec and non-blocking; false (errno
// set) when none could be made.
bool openWakePipe(int (&ends)[2]);
#endif

}  // namespace angulon
