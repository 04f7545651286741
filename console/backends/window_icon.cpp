#include "console/backends/window_icon.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "launcher/icon.h"

namespace angulon {

void setWindowIcon(SDL_Window* window) {
  constexpr int kSize = 64;
  std::vector<std::uint8_t> rgba = drawIcon(kSize);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), kSize, kSize, 32, kSize * 4,
                                                         SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;  // a window without an icon is still the window
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace angulon
