#pragma once

// What the native back ends ask of the operating system in the same way:
// the clocks, and the hand-over to the next program file by exec.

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

// What the next program inherits of this one's open descriptors.
enum class Inherited {
  kAll,           // all that are not close-on-exec already
  kStandardOnly,  // standard input, output and error only
};

// Replaces this process by the program file, started with its own name as
// its only argument, once standard I/O's buffers are written out. Returns
// only when the file could not be started, with errno telling why; the
// descriptors marked close-on-exec for it stay so.
void execProgramFile(const std::filesystem::path& file, Inherited inherited);

}  // namespace angulon
