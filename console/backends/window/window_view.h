#pragma once

// Where the window shows the screen, and how it is scaled. Pure arithmetic
// on sizes in pixels, without SDL, so that it can be tested alone.
//
// The screen's 640x350 pixels were made for a display of 4:3 shape, on
// which each pixel is 480/350 (about 1.37) times as tall as wide:
//   - kDisplay: the picture is the largest 4:3 rectangle that fits the
//     drawable, centred, black borders around it. It is drawn in two steps:
//     first the raster is scaled by whole numbers (kx, ky), nearest
//     neighbour, into a picture at least as large as the rectangle in each
//     direction (the smallest such factors); then that picture is shrunk
//     smoothly (linear filtering) to the rectangle. Each step is sharp: the
//     whole-number step copies pixels, and the shrink, by less than half
//     whenever kx, ky > 1, blends at most one pixel at each edge.
//   - kSquare (ANGULON_ASPECT=square): square pixels, the largest
//     whole-number multiple k of 640x350 that fits, centred, nearest
//     neighbour only.
// When the drawable is smaller than the screen, the picture is shrunk to fit
// in either mode.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "console/pixels.h"
#include "console/screen.h"

namespace angulon {

enum class Aspect {
  kDisplay,  // the 4:3 shape of the display the screen was made for
  kSquare,   // square pixels
};

// The aspect asked for by the setting of ANGULON_ASPECT: "square" for square
// pixels; anything else, or none, for the display's shape.
inline Aspect aspectFromSetting(const char* setting) {
  return setting && std::string_view(setting) == "square" ? Aspect::kSquare : Aspect::kDisplay;
}

struct ViewRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

struct View {
  // The whole-number factors of the nearest-neighbour step.
  int kx = 1, ky = 1;
  // Where the picture goes in the drawable, in pixels.
  ViewRect picture;

  int scaledWidth() const { return kx * kScreenWidth; }
  int scaledHeight() const { return ky * kScreenHeight; }
  // Whether the smooth step is needed after the whole-number one.
  bool stretched() const {
    return picture.width != scaledWidth() || picture.height != scaledHeight();
  }
  friend bool operator==(const View&, const View&) = default;
};

// The largest rectangle of shape width:height that fits the drawable,
// centred in it.
inline ViewRect fittedRect(int drawable_width, int drawable_height, int width, int height) {
  ViewRect r;
  const long long w = drawable_width, h = drawable_height;
  if (w * height <= h * width) {
    r.width = drawable_width;
    r.height = static_cast<int>((w * height * 2 + width) / (2 * width));
  } else {
    r.height = drawable_height;
    r.width = static_cast<int>((h * width * 2 + height) / (2 * height));
  }
  r.width = std::max(1, r.width);
  r.height = std::max(1, r.height);
  r.x = (drawable_width - r.width) / 2;
  r.y = (drawable_height - r.height) / 2;
  return r;
}

// The view of the screen in a drawable of the given size in pixels. The
// whole-number picture is kept within max_texture pixels in each direction
// (the renderer's largest texture); where that limits it, the smooth step
// enlarges instead of shrinking.
inline View viewFor(int drawable_width, int drawable_height, Aspect aspect,
                    int max_texture = 16384) {
  drawable_width = std::max(1, drawable_width);
  drawable_height = std::max(1, drawable_height);
  const int most_x = std::max(1, max_texture / kScreenWidth);
  const int most_y = std::max(1, max_texture / kScreenHeight);
  View view;
  if (aspect == Aspect::kSquare) {
    const int k =
        std::min({drawable_width / kScreenWidth, drawable_height / kScreenHeight, most_x, most_y});
    if (k >= 1) {
      view.kx = view.ky = k;
      view.picture = {(drawable_width - k * kScreenWidth) / 2,
                      (drawable_height - k * kScreenHeight) / 2, k * kScreenWidth,
                      k * kScreenHeight};
    } else {
      view.picture = fittedRect(drawable_width, drawable_height, kScreenWidth, kScreenHeight);
    }
    return view;
  }
  view.picture = fittedRect(drawable_width, drawable_height, 4, 3);
  view.kx = std::clamp((view.picture.width + kScreenWidth - 1) / kScreenWidth, 1, most_x);
  view.ky = std::clamp((view.picture.height + kScreenHeight - 1) / kScreenHeight, 1, most_y);
  return view;
}

// The parts of a drawable of the given size around the picture: above and
// below it across the whole width, left and right of it at its height;
// those of no area are left out.
struct Borders {
  std::array<ViewRect, 4> rects{};
  int count = 0;
};
inline Borders bordersAround(const ViewRect& p, int width, int height) {
  Borders borders;
  const auto add = [&](int x, int y, int w, int h) {
    if (w > 0 && h > 0) borders.rects[std::size_t(borders.count++)] = {x, y, w, h};
  };
  add(0, 0, width, p.y);
  add(0, p.y + p.height, width, height - p.y - p.height);
  add(0, p.y, p.x, p.height);
  add(p.x + p.width, p.y, width - p.x - p.width, p.height);
  return borders;
}

// The band of `count` text rows from row `first` + 1 in the raster, and the
// same band in the view's whole-number picture: nearest neighbour by whole
// numbers maps each raster pixel to a kx by ky block, so that a band copied
// alone gives the texels that the copy of the whole raster gives.
inline ViewRect rasterBand(int first, int count) {
  return {0, first * kRowHeight, kScreenWidth, count * kRowHeight};
}
inline ViewRect scaledBand(const View& view, int first, int count) {
  return {0, first * kRowHeight * view.ky, view.scaledWidth(), count * kRowHeight * view.ky};
}

// The room a desktop's window frame and panels may take above and below a
// new window.
inline constexpr int kTitleBarRoom = 64;

struct WindowSize {
  int width = 0, height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The size a new window opens at on a desktop with the given usable area:
// the largest whole multiple of the picture's size at one screen pixel per
// window pixel across (640x480 for the display's shape, 640x350 for square
// pixels) that fits, leaving room for a title bar; at least one.
inline WindowSize defaultWindowSize(int usable_width, int usable_height, Aspect aspect) {
  const int height = aspect == Aspect::kSquare ? kScreenHeight : kScreenWidth * 3 / 4;
  const int n =
      std::max(1, std::min(usable_width / kScreenWidth, (usable_height - kTitleBarRoom) / height));
  return {n * kScreenWidth, n * height};
}

}  // namespace angulon
