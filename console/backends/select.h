#pragma once

#include <memory>

#include "console/platform.h"

namespace angulon {

// The back end named by ANGULON_DISPLAY (window, terminal, headless), or the
// one that suits the environment. Throws PlatformExit when none can run.
std::unique_ptr<Platform> selectPlatform();

}  // namespace angulon
