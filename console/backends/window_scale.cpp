/*
 * Makes the raster and scaled textures and refreshes only the text rows named by a bit mask.
 * uploadRows() copies those rows from the frame into the raster, and scaleRows() then draws them
 * from the raster into the scaled texture. The same mask must go through both in that order, or
 * the scaled texture keeps old rows.
 */
#include "console/backends/window_scale.h"

namespace angulon {
namespace {

SDL_Rect sdlRect(const ViewRect& r) {
  return {r.x, r.y, r.width, r.height};
}

// Passes a null texture through, so callers can test for failure. Without blending, copied pixels
// replace the old ones whatever their alpha.
SDL_Texture* opaque(SDL_Texture* texture, SDL_ScaleMode scale) {
  if (texture) {
    SDL_SetTextureScaleMode(texture, scale);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  }
  return texture;
}

}  // namespace

SDL_Texture* createRasterTexture(SDL_Renderer* renderer) {
  return opaque(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                  kScreenWidth, kScreenHeight),
                SDL_ScaleModeNearest);
}

SDL_Texture* createScaledTexture(SDL_Renderer* renderer, int width, int height) {
  return opaque(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  width, height),
                SDL_ScaleModeLinear);
}

void uploadRows(SDL_Texture* raster, std::span<const std::uint32_t> frame, std::uint32_t rows) {
  constexpr int kPitch = kScreenWidth * 4;
  if ((rows & kAllTextRows) == kAllTextRows) {
    SDL_UpdateTexture(raster, nullptr, frame.data(), kPitch);
    return;
  }
  forEachRowRun(rows, [&](int first, int count) {
    const SDL_Rect band = sdlRect(rasterBand(first, count));
    // The source starts at the band's first line; bands span the full width, so the pitch is
    // unchanged.
    SDL_UpdateTexture(raster, &band, &frame[std::size_t(band.y) * kScreenWidth], kPitch);
  });
}

bool scaleRows(SDL_Renderer* renderer, SDL_Texture* raster, SDL_Texture* scaled, const View& view,
               std::uint32_t rows) {
  // No rows to draw counts as success and leaves the render target alone.
  if ((rows & kAllTextRows) == 0) return true;
  if (SDL_SetRenderTarget(renderer, scaled) != 0) return false;
  if ((rows & kAllTextRows) == kAllTextRows) {
    SDL_RenderCopy(renderer, raster, nullptr, nullptr);
  } else {
    forEachRowRun(rows, [&](int first, int count) {
      const SDL_Rect from = sdlRect(rasterBand(first, count));
      // With ky 3 the band lies three times as far down and is three times as tall.
      const SDL_Rect to = sdlRect(scaledBand(view, first, count));
      SDL_RenderCopy(renderer, raster, &from, &to);
    });
  }
  // Back to the window, or later drawing would land in the texture.
  SDL_SetRenderTarget(renderer, nullptr);
  return true;
}

}  // namespace angulon
