/*
 * Answers a request for a window by throwing PlatformExit with status 2.
 */
#include "console/backends/window.h"

namespace angulon {

std::unique_ptr<Platform> createWindowPlatform() {
  throw PlatformExit{2, "angulon: this build has no window back end; set ANGULON_DISPLAY=headless"};
}

}  // namespace angulon
