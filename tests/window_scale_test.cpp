#include "console/backends/window/window_scale.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace angulon {
namespace {

// SDL's software renderer drawing into a small surface: the test draws only
// into target textures and reads them back.
class SoftwareRenderer {
 public:
  SoftwareRenderer()
      : surface_(SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888)),
        renderer_(surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr) {}
  ~SoftwareRenderer() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  SoftwareRenderer(const SoftwareRenderer&) = delete;
  SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;
  SDL_Renderer* get() const { return renderer_; }

 private:
  SDL_Surface* surface_;
  SDL_Renderer* renderer_;
};

// The screen's pixels as the window converts them: one of 16 opaque colours.
class Frame {
 public:
  Frame() : pixels_(std::size_t{kScreenWidth} * kScreenHeight) { repaint(kAllTextRows); }
  // New colours in the bands of the rows.
  void repaint(std::uint32_t rows) {
    for (int y = 0; y < kScreenHeight; ++y) {
      if ((rows >> (y / kRowHeight) & 1) == 0) continue;
      for (int x = 0; x < kScreenWidth; ++x) {
        seed_ = seed_ * 1103515245u + 12345u;
        const std::uint32_t n = seed_ >> 16;
        pixels_[std::size_t(y) * kScreenWidth + x] =
            0xFF000000u | (n & 1 ? 0xAA0000u : 0) | (n & 2 ? 0x00AA00u : 0) |
            (n & 4 ? 0x0000AAu : 0) | (n & 8 ? 0x555555u : 0);
      }
    }
  }
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }

 private:
  std::vector<std::uint32_t> pixels_;
  std::uint32_t seed_ = 1;
};

// The texels of the whole-number picture.
std::vector<std::uint32_t> texelsOf(SDL_Renderer* renderer, SDL_Texture* scaled, const View& v) {
  std::vector<std::uint32_t> texels(std::size_t(v.scaledWidth()) * v.scaledHeight());
  SDL_SetRenderTarget(renderer, scaled);
  SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, texels.data(),
                       v.scaledWidth() * 4);
  SDL_SetRenderTarget(renderer, nullptr);
  return texels;
}

// How many texels differ from the raster `shown` scaled by whole numbers,
// nearest neighbour: each pixel a kx by ky block.
int wrongTexels(const std::vector<std::uint32_t>& texels, const std::vector<std::uint32_t>& shown,
                const View& v) {
  int wrong = 0;
  for (int y = 0; y < v.scaledHeight(); ++y) {
    for (int x = 0; x < v.scaledWidth(); ++x) {
      const std::uint32_t want = shown[std::size_t(y / v.ky) * kScreenWidth + x / v.kx];
      if (texels[std::size_t(y) * v.scaledWidth() + x] != want) ++wrong;
    }
  }
  return wrong;
}

struct Scale {
  int kx, ky;
};

// A band brought up to date alone gives the texels of the raster scaled
// whole, and touches no other band: after each change of the pixels of some
// rows and of another row, only the changed ones are scaled, and that other
// row still shows its old pixels until its own turn.
TEST(WindowScale, BandsGiveTheTexelsOfTheWholeCopy) {
  const SoftwareRenderer renderer;
  ASSERT_NE(renderer.get(), nullptr) << SDL_GetError();
  const Scale scales[] = {{1, 1}, {1, 2}, {2, 3}, {3, 3}, {3, 4}};
  std::vector<std::uint32_t> work;
  struct Change {
    std::uint32_t rows;  // changed and scaled
    std::uint32_t held;  // uploaded too, but not scaled yet
  };
  const Change changes[] = {
      {1u << 0, 1u << 1},                      // row 1 alone, row 2 held
      {1u << 24, 1u << 0},                     // row 25 alone
      {0x7u << 4 | 1u << 11, 1u << 8},         // rows 5-7 and 12
      {0x0AAAAAAu, 0x1u << 24},                // every other row
      {kAllTextRows & ~(1u << 12), 1u << 12},  // all but row 13
  };
  for (const Scale& s : scales) {
    SCOPED_TRACE(testing::Message() << "kx " << s.kx << ", ky " << s.ky);
    const View view{s.kx, s.ky, {0, 0, s.kx * kScreenWidth, s.ky * kScreenHeight}};
    SDL_Texture* scaled =
        createScaledTexture(renderer.get(), view.scaledWidth(), view.scaledHeight());
    ASSERT_NE(scaled, nullptr) << SDL_GetError();
    Frame frame;
    scaleRows(scaled, frame.pixels(), view, kAllTextRows, work);
    EXPECT_EQ(wrongTexels(texelsOf(renderer.get(), scaled, view), frame.pixels(), view), 0);
    for (const Change& c : changes) {
      SCOPED_TRACE(testing::Message() << "rows " << std::hex << c.rows);
      const std::vector<std::uint32_t> before = frame.pixels();
      frame.repaint(c.rows | c.held);
      scaleRows(scaled, frame.pixels(), view, c.rows, work);
      // What the picture should hold: the new pixels in the rows scaled,
      // the old ones in the row held.
      std::vector<std::uint32_t> expected = frame.pixels();
      forEachRowRun(c.held, [&](int first, int count) {
        const std::size_t begin = std::size_t(first) * kRowHeight * kScreenWidth;
        const std::size_t end = begin + std::size_t(count) * kRowHeight * kScreenWidth;
        std::copy(before.begin() + begin, before.begin() + end, expected.begin() + begin);
      });
      EXPECT_EQ(wrongTexels(texelsOf(renderer.get(), scaled, view), expected, view), 0);
      scaleRows(scaled, frame.pixels(), view, c.held, work);
      EXPECT_EQ(wrongTexels(texelsOf(renderer.get(), scaled, view), frame.pixels(), view), 0);
    }
    SDL_DestroyTexture(scaled);
  }
}

TEST(WindowScale, RowRunsAndTheirBands) {
  struct RunCase {
    std::uint32_t rows;
    std::vector<std::pair<int, int>> runs;
  };
  const RunCase cases[] = {
      {0, {}},
      {1u << 0, {{0, 1}}},
      {1u << 24, {{24, 1}}},
      {kAllTextRows, {{0, 25}}},
      {0x7u << 4 | 1u << 11 | 1u << 24, {{4, 3}, {11, 1}, {24, 1}}},
      {0x1555555u,
       {{0, 1},
        {2, 1},
        {4, 1},
        {6, 1},
        {8, 1},
        {10, 1},
        {12, 1},
        {14, 1},
        {16, 1},
        {18, 1},
        {20, 1},
        {22, 1},
        {24, 1}}},
      // Bits beyond the 25 rows name nothing.
      {0xFE000000u | 1u << 23, {{23, 1}}},
  };
  for (const RunCase& c : cases) {
    std::vector<std::pair<int, int>> runs;
    forEachRowRun(c.rows, [&](int first, int count) { runs.emplace_back(first, count); });
    EXPECT_EQ(runs, c.runs) << std::hex << c.rows;
  }
  // The bands of the rows one by one tile the raster and the picture of the
  // whole-number step, from top to bottom.
  const View v{2, 3, {0, 0, 1280, 960}};
  int raster_y = 0, scaled_y = 0;
  for (int row = 0; row < kTextRows; ++row) {
    const ViewRect r = rasterBand(row, 1), s = scaledBand(v, row, 1);
    EXPECT_EQ(r, (ViewRect{0, raster_y, kScreenWidth, kRowHeight}));
    EXPECT_EQ(s, (ViewRect{0, scaled_y, 2 * kScreenWidth, 3 * kRowHeight}));
    raster_y += r.height;
    scaled_y += s.height;
  }
  EXPECT_EQ(raster_y, kScreenHeight);
  EXPECT_EQ(scaled_y, v.scaledHeight());
  EXPECT_EQ(scaledBand(v, 3, 4), (ViewRect{0, 3 * 14 * 3, 1280, 4 * 14 * 3}));
}

}  // namespace
}  // namespace angulon
