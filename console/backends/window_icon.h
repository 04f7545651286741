#pragma once

struct SDL_Window;

namespace angulon {

// Gives the window the package's icon (the one the install uses), for the
// taskbar and the window list (_NET_WM_ICON on X11).
void setWindowIcon(SDL_Window* window);

}  // namespace angulon
