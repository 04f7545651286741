#pragma once

#include <memory>

#include "console/platform.h"

namespace angulon {

// The window back end (SDL2). Throws PlatformExit when no window can be
// opened.
std::unique_ptr<Platform> createWindowPlatform();

}  // namespace angulon
