#pragma once

#include <cstdint>
#include <vector>

namespace angulon {

// The package's icon, SIZE x SIZE RGBA pixels (16 to 1024): the welcome
// screen's nested triangles on a black tile with its magenta rim. The
// install's icon files and the window's icon are this drawing.
std::vector<std::uint8_t> drawIcon(int size);

}  // namespace angulon
