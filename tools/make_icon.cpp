// Draws the package's icon from the welcome screen's nested triangles: the
// launcher draws them on a headless console, and the drawing is scaled
// down into a square, each icon pixel taking the commonest colour under it.
//
//   make_icon OUT.png SIZE

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/backends/headless.h"
#include "console/console.h"
#include "console/png.h"
#include "launcher/launcher.h"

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
  angulon::Launcher(console).drawNestedTriangles();

  // The drawing spans x 60-580 and y 60-290; a pixel of the screen is 1.37
  // times as tall as wide, so the drawing is about 520 by 316 square units.
  constexpr int kLeft = 56, kRight = 584, kTop = 56, kBottom = 294;
  constexpr double kPixelAspect = 1.37;
  const double width = kRight - kLeft;
  const double height = (kBottom - kTop) * kPixelAspect;
  const double scale = size / std::max(width, height);
  const double top_margin = (size - height * scale) / 2;

  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 0);
  for (int v = 0; v < size; ++v) {
    for (int u = 0; u < size; ++u) {
      const int x0 = kLeft + static_cast<int>(u / scale);
      const int x1 = std::max(x0 + 1, kLeft + static_cast<int>((u + 1) / scale));
      const int y0 = kTop + static_cast<int>((v - top_margin) / scale / kPixelAspect);
      const int y1 =
          std::max(y0 + 1, kTop + static_cast<int>((v + 1 - top_margin) / scale / kPixelAspect));
      if (y0 < kTop || y1 > kBottom + 1) continue;
      std::array<int, 16> count{};
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < std::min(x1, kRight + 1); ++x) ++count[console.pixel(x, y)];
      }
      int colour = 0;
      for (int c = 1; c < 16; ++c) {
        if (count[c] > 0 && (colour == 0 || count[c] > count[colour])) colour = c;
      }
      if (colour == 0) continue;  // transparent
      const angulon::Rgb rgb = console.palette()[colour];
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(v) * size + u) * 4];
      p[0] = rgb.r;
      p[1] = rgb.g;
      p[2] = rgb.b;
      p[3] = 255;
    }
  }
  if (!angulon::writePng(argv[1], size, size, 4, rgba.data())) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
