#pragma once

#include <cstdint>

struct SDL_Window;

namespace angulon {

// The package's icon as RGBA pixels, kWindowIconSize on a side: drawn from
// the welcome screen by the icon drawer when the package is built (the same
// drawing as the install's icon files).
extern const int kWindowIconSize;
extern const std::uint8_t kWindowIconRgba[];

// Gives the window the package's icon, for the taskbar and the window list
// (_NET_WM_ICON on X11).
void setWindowIcon(SDL_Window* window);

}  // namespace angulon
