/*
 * Creates the textures for the picture and refreshes the bands of text rows marked in a bit mask.
 * uploadRows() copies lines of the frame unchanged into the raster texture; scaleRows() first
 * repeats each pixel kx times across and ky times down in memory, then uploads the result to the
 * scaled texture. Both read the frame as full lines of kScreenWidth 32-bit pixels.
 */
#include "console/backends/window/window_scale.h"

#include <algorithm>

namespace angulon {
namespace {

SDL_Rect sdlRect(const ViewRect& r) {
  return {r.x, r.y, r.width, r.height};
}

SDL_Texture* opaque(SDL_Texture* texture, SDL_ScaleMode scale) {
  // A failed creation passes through as null, for the caller to notice.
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
    SDL_UpdateTexture(raster, &band, &frame[std::size_t(band.y) * kScreenWidth], kPitch);
  });
}

void scaleRows(SDL_Texture* scaled, std::span<const std::uint32_t> frame, const View& view,
               std::uint32_t rows, std::vector<std::uint32_t>& work) {
  const int width = view.scaledWidth();
  forEachRowRun(rows & kAllTextRows, [&](int first, int count) {
    const ViewRect band = rasterBand(first, count);
    work.resize(std::size_t(width) * std::size_t(band.height) * std::size_t(view.ky));
    std::uint32_t* out = work.data();
    for (int y = band.y; y < band.y + band.height; ++y) {
      const std::uint32_t* in = &frame[std::size_t(y) * kScreenWidth];
      std::uint32_t* line = out;
      // With kx = 2 the pixels A B become A A B B. This writes kScreenWidth * kx pixels, which
      // scaledWidth() must equal for the lines to fit the buffer.
      for (int x = 0; x < kScreenWidth; ++x) line = std::fill_n(line, view.kx, in[x]);
      // The first line is already in place, so ky = 3 makes two copies, at offsets width and 2 *
      // width.
      for (int k = 1; k < view.ky; ++k) std::copy_n(out, width, out + std::size_t(k) * width);
      out += std::size_t(width) * std::size_t(view.ky);
    }
    const SDL_Rect to = sdlRect(scaledBand(view, first, count));
    SDL_UpdateTexture(scaled, &to, work.data(), width * 4);
  });
}

}  // namespace angulon
