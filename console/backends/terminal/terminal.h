#pragma once

#include <memory>

#include "console/platform.h"

namespace angulon {

// The terminal back end: the 80x25 text grid shown in the terminal that
// standard input and output are attached to (raw mode, alternate screen),
// keys read from it. The terminal is put back as it was at every end of the
// program, including SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2,
// SIGALRM and SIGPIPE from outside (the program then ends by the signal), and
// while a SIGTSTP from outside stops it; SIGCONT takes the terminal again and
// draws the whole screen anew.
// Throws PlatformExit when standard input or output is not a terminal.
std::unique_ptr<Display> createTerminalPlatform();

}  // namespace angulon
