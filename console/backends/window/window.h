#pragma once

#include <filesystem>
#include <memory>

#include "console/platform.h"

namespace angulon {

// The window back end (SDL2). It stands in a module of its own beside the
// program files, loaded only when a window is wanted, so that a program
// started headless or in a terminal does not load SDL and the many libraries
// it needs. The module is loaded from `program_folder` by its absolute name,
// never through the library search path; a folder that is not absolute
// loads nothing. Throws PlatformExit when no window can be opened; the
// module's faults come back through its C calls (window_abi.h) and are
// raised here.
std::unique_ptr<Display> createWindowPlatform(const std::filesystem::path& program_folder);

// The module's file name.
#if defined(_WIN32)
inline constexpr const char* kWindowModule = "angulon-window.dll";
#else
inline constexpr const char* kWindowModule = "angulon-window.so";
#endif

}  // namespace angulon
