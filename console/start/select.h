#pragma once

#include <filesystem>
#include <memory>

#include "console/platform.h"

namespace angulon {

// The back end named by ANGULON_DISPLAY (window, terminal, headless), or the
// one that suits the environment. `program_folder` is the absolute folder of
// the program files, where the window back end's module stands. Throws
// PlatformExit when none can run.
std::unique_ptr<Display> selectDisplay(const std::filesystem::path& program_folder);

}  // namespace angulon
