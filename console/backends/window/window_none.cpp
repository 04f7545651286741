/*
 * Implements createWindowPlatform() for a build without a window back end: it always throws
 * PlatformExit.
 */
#include "console/backends/window/window.h"

namespace angulon {

std::unique_ptr<Display> createWindowPlatform(const std::filesystem::path&) {
  throw PlatformExit{kStatusCannotStart,
                     "angulon: this build has no window back end; set ANGULON_DISPLAY=headless"};
}

}  // namespace angulon
