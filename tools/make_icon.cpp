// Draws the package's icon from the welcome screen: its nested triangles,
// drawn by the launcher on a headless console, on a black tile with the
// welcome screen's magenta rim.
//
//   make_icon OUT.png SIZE
//
// The drawing is not merely scaled down, which at 16 to 48 pixels would
// leave lines a tenth of a pixel wide: every line is drawn again at the
// icon's size with a width in icon pixels that grows slowly with the size
// (1.5 pixels at 16, 3.5 at 256), so that the small icons show bold strokes
// and the large ones keep the nested triangles apart. Each icon pixel is the
// mean of 4x4 samples; a sample on a stroke takes the colour of the nearest
// pixel of the drawing, so where strokes merge at the small sizes the
// outer triangle's colour stays outside and the inner ones' inside.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/backends/headless.h"
#include "console/console.h"
#include "console/png.h"
#include "launcher/launcher.h"

namespace {

// The drawing spans x 60-580 and y 60-290; a pixel of the screen is 1.37
// times as tall as wide, so the drawing is about 520 by 315 square units.
constexpr int kLeft = 60, kRight = 580, kTop = 60, kBottom = 290;
constexpr double kPixelAspect = 1.37;
constexpr int kScreenWidth = 640, kScreenHeight = 350;
constexpr int kSamples = 4;  // per icon pixel, in each direction
constexpr int kRimColour = 13;

struct Sample {
  bool inside = false;  // on the tile
  int colour = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icon OUT.png SIZE\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "make_icon: SIZE must be 16 to 1024\n");
    return 2;
  }
  auto platform = angulon::HeadlessPlatform::fromText("", "2000-01-01 00:00:00.00");
  angulon::Console console(*platform, ".");
  console.setGraphicsScreen();
  if (size >= 32) {
    angulon::Launcher(console).drawNestedTriangles();
  } else {
    // Below 32 pixels the four nested triangles and the joining lines would
    // merge into one blot: only the outer triangle (the lines between its
    // corners) and the innermost, red one are drawn.
    const auto corner = [](int x, int y) {
      return (x == 320 && y == 60) || (x == 580 && y == 290) || (x == 60 && y == 290);
    };
    std::vector<angulon::ScreenLine> lines;
    for (const angulon::ScreenLine& line : angulon::Launcher::nestedTriangles()) {
      if ((corner(line.x1, line.y1) && corner(line.x2, line.y2)) || line.colour == 12) {
        lines.push_back(line);
      }
    }
    console.draw(lines);
  }
  std::vector<int> drawing(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x)
      drawing[y * kScreenWidth + x] = console.screen().pixel(x, y);
  }

  // The tile: the whole icon with rounded corners and a rim; the drawing
  // centred inside it with some room.
  const double corner = size / 8.0;
  const double rim = std::max(1.0, size / 32.0);
  const double line_width = 1.0 + 0.5 * std::log2(size / 8.0);
  const double room = rim + (size < 32 ? 0.5 : size * 0.07) + line_width / 2;
  const double width = kRight - kLeft;
  const double height = (kBottom - kTop) * kPixelAspect;
  const double scale = (size - 2 * room) / std::max(width, height);
  const double left = (size - width * scale) / 2;
  const double top = (size - height * scale) / 2;
  const double reach = line_width / 2;
  const int reach_x = static_cast<int>(std::ceil(reach / scale)) + 1;
  const int reach_y = static_cast<int>(std::ceil(reach / (scale * kPixelAspect))) + 1;

  // How far a point (in icon pixels) lies outside the rounded square, or a
  // negative value inside it.
  const auto outside = [&](double u, double v) {
    const double half = size / 2.0;
    const double du = std::max(std::abs(u - half) - (half - corner), 0.0);
    const double dv = std::max(std::abs(v - half) - (half - corner), 0.0);
    if (du > 0 && dv > 0) return std::hypot(du, dv) - corner;
    return std::max(std::abs(u - half), std::abs(v - half)) - half;
  };

  const auto sample_at = [&](double u, double v) {
    Sample s;
    const double edge = outside(u, v);
    if (edge > 0) return s;
    s.inside = true;
    if (edge > -rim) {
      s.colour = kRimColour;
      return s;
    }
    // The nearest pixel of the drawing, measured in icon pixels.
    const double sx = kLeft + (u - left) / scale;
    const double sy = kTop + (v - top) / (scale * kPixelAspect);
    const int cx = static_cast<int>(std::floor(sx)), cy = static_cast<int>(std::floor(sy));
    double best = reach * reach;
    for (int y = std::max(cy - reach_y, 0); y <= std::min(cy + reach_y, kScreenHeight - 1); ++y) {
      for (int x = std::max(cx - reach_x, 0); x <= std::min(cx + reach_x, kScreenWidth - 1); ++x) {
        const int colour = drawing[y * kScreenWidth + x];
        if (colour == 0) continue;
        const double du = (x + 0.5 - sx) * scale;
        const double dv = (y + 0.5 - sy) * scale * kPixelAspect;
        const double d = du * du + dv * dv;
        if (d <= best) {
          best = d;
          s.colour = colour;
        }
      }
    }
    return s;
  };

  const auto palette = console.screen().palette();
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 0);
  for (int v = 0; v < size; ++v) {
    for (int u = 0; u < size; ++u) {
      double r = 0, g = 0, b = 0;
      int covered = 0;
      for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
          const Sample s = sample_at(u + (i + 0.5) / kSamples, v + (j + 0.5) / kSamples);
          if (!s.inside) continue;
          ++covered;
          const angulon::Rgb rgb = palette[s.colour];
          r += rgb.r;
          g += rgb.g;
          b += rgb.b;
        }
      }
      if (covered == 0) continue;  // transparent
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(v) * size + u) * 4];
      p[0] = static_cast<std::uint8_t>(std::lround(r / covered));
      p[1] = static_cast<std::uint8_t>(std::lround(g / covered));
      p[2] = static_cast<std::uint8_t>(std::lround(b / covered));
      p[3] = static_cast<std::uint8_t>(std::lround(255.0 * covered / (kSamples * kSamples)));
    }
  }
  if (!angulon::writePng(argv[1], size, size, 4, rgba.data())) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
