#include "console/backends/window/window_icon.h"

#include <SDL.h>

namespace angulon {

void setWindowIcon(SDL_Window* window) {
  // SDL copies the pixels; the surface only borrows the table.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(kWindowIconRgba), kWindowIconSize, kWindowIconSize, 32,
      kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;  // a window without an icon is still the window
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace angulon
