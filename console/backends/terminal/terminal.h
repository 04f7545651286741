#pragma once

#include <memory>

#include "console/platform.h"

namespace angulon {

// The terminal back end: the 80x25 text grid shown in the terminal that
// standard input and output are attached to (on Windows, the console), keys
// read from it. The terminal is put back as it was at every end of the
// program: on POSIX systems also at the end and stop signals from outside
// (SIGCONT takes it again and draws the whole screen anew), on Windows also
// when the console window is closed.
// Throws PlatformExit when standard input or output is not a terminal.
std::unique_ptr<Display> createTerminalPlatform();

}  // namespace angulon
