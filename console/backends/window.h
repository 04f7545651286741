#pragma once

#include <memory>

#include "console/platform.h"

namespace angulon {

// The window back end (SDL2). It stands in a module of its own beside the
// program files, loaded only when a window is wanted, so that a program
// started headless or in a terminal does not load SDL and the many libraries
// it needs. Throws PlatformExit when no window can be opened; the module's
// faults come back through its C calls (window_abi.h) and are raised here.
std::unique_ptr<Platform> createWindowPlatform();

// The module's file name.
inline constexpr const char* kWindowModule = "angulon-window.so";

}  // namespace angulon
