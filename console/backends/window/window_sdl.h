#pragma once

// The window back end inside the window module: the screen in an SDL
// window. Only the module's C entry points (window_entry.cpp) open it.

#include <memory>

#include "console/platform.h"

namespace angulon {

// Opens the window; throws PlatformExit (status 2) when none can be had.
std::unique_ptr<Display> openSdlWindow();

}  // namespace angulon
