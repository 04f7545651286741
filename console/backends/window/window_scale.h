#pragma once

// The window's two textures and the whole-number step between them
// (window_view.h): the raster, one texel a pixel, and the raster scaled by
// whole numbers (kx, ky), nearest neighbour. Both are brought up to date by
// bands of text rows, so that a screen of which one row changed costs that
// row's band, not the whole picture.

#include <SDL.h>

#include <cstdint>
#include <span>
#include <vector>

#include "console/backends/window/window_view.h"

namespace angulon {

// The raster texture, kScreenWidth x kScreenHeight ARGB, sampled nearest
// neighbour; and the target texture of the whole-number picture, of the
// size given, sampled with linear filtering for the shrink that follows.
// Both are opaque and copied as they are (SDL_BLENDMODE_NONE): a copy
// replaces what it covers. Null when the renderer cannot make them.
SDL_Texture* createRasterTexture(SDL_Renderer* renderer);
SDL_Texture* createScaledTexture(SDL_Renderer* renderer, int width, int height);

// Uploads the bands of the rows in the mask (bit r for row r + 1) from the
// screen's pixels as ARGB, kScreenWidth x kScreenHeight, to the raster
// texture.
void uploadRows(SDL_Texture* raster, std::span<const std::uint32_t> frame, std::uint32_t rows);

// Scales the bands of the rows in the mask of the screen's pixels (ARGB,
// kScreenWidth x kScreenHeight) by whole numbers on the processor, each
// pixel a kx by ky block, and uploads them to `scaled`, the view's
// whole-number picture (view.scaledWidth() x view.scaledHeight()): the
// renderer's one pass is then the shrink to the window. `work` holds the
// scaled band between calls.
void scaleRows(SDL_Texture* scaled, std::span<const std::uint32_t> frame, const View& view,
               std::uint32_t rows, std::vector<std::uint32_t>& work);

}  // namespace angulon
