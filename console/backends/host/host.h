#pragma once

// The display host. A program started in window or terminal mode with no
// display handed to it becomes the host: its process keeps the window or
// the terminal for the whole run of the package and starts the program
// chain as its child, the same program file started again, which speaks to
// the host over a socket pair (host_protocol.h). The programs of the chain
// hand over to one another by exec as ever; only the socket's descriptor,
// named in ANGULON_DISPLAY_HOST, passes with them. The host buffers every
// key in order whatever program runs or starts, shows the last picture
// until the next one comes, owns the clipboard and the screenshots of the
// window, and ends with the chain's status (128 + the signal when the chain
// was killed by one), the display given back first.

#include <memory>

#include "console/platform.h"

namespace angulon {

// Makes this process the host of `display` and never returns, but for when
// it cannot host (no link to its own program file, no process to be had):
// then the display comes back, for the program to use directly.
std::unique_ptr<Display> hostDisplay(std::unique_ptr<Display> display);

// The display a host handed to this program (ANGULON_DISPLAY_HOST), once it
// has been checked to be a host's socket: a Unix packet socket whose other
// end is this process's parent, of the same user, answering the greeting in
// this protocol's version. Null when there is none or the check fails (the
// variable is then removed, so that the program opens its own display).
std::unique_ptr<Display> handedOverDisplay();

}  // namespace angulon
