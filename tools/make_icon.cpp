// Draws the package's icon (launcher/icon.h): as a PNG file for the install,
// or as a C++ source of its RGBA pixels that the window module compiles in,
// so that the console layer needs nothing of the launcher's.
//
//   make_icon OUT.png SIZE
//   make_icon --maskable OUT.png SIZE   (the page's maskable icon: the tile
//                                        small enough for any mask, on black)
//   make_icon --source OUT.cpp SIZE

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/png.h"
#include "launcher/icon.h"

namespace {

bool writeSource(const char* path, int size, const std::vector<std::uint8_t>& rgba) {
  std::FILE* out = std::fopen(path, "w");
  if (!out) return false;
  std::fprintf(out,
               "// Made by make_icon when the package is built: the window's icon.\n"
               "#include \"console/backends/window/window_icon.h\"\n\n"
               "namespace angulon {\n\n"
               "const int kWindowIconSize = %d;\n"
               "const std::uint8_t kWindowIconRgba[%zu] = {",
               size, rgba.size());
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    std::fprintf(out, "%s%u,", i % 16 == 0 ? "\n    " : "", static_cast<unsigned>(rgba[i]));
  }
  std::fprintf(out, "\n};\n\n}  // namespace angulon\n");
  const bool written = !std::ferror(out);
  return std::fclose(out) == 0 && written;
}

// The icon for a mask of any shape: the tile drawn at 64 per cent, so that
// its triangles lie inside the central circle every mask keeps, centred on
// an opaque black square.
std::vector<std::uint8_t> drawMaskable(int size) {
  const int inner = size * 64 / 100;
  const std::vector<std::uint8_t> tile = angulon::drawIcon(inner);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 0);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  const int offset = (size - inner) / 2;
  for (int y = 0; y < inner; ++y) {
    for (int x = 0; x < inner; ++x) {
      const std::uint8_t* from = &tile[(static_cast<std::size_t>(y) * inner + x) * 4];
      std::uint8_t* to = &rgba[(static_cast<std::size_t>(y + offset) * size + x + offset) * 4];
      // Over black: each colour weighed by its alpha.
      for (int c = 0; c < 3; ++c) to[c] = static_cast<std::uint8_t>(from[c] * from[3] / 255);
    }
  }
  return rgba;
}

}  // namespace

int main(int argc, char** argv) {
  const bool source = argc == 4 && std::strcmp(argv[1], "--source") == 0;
  const bool maskable = argc == 4 && std::strcmp(argv[1], "--maskable") == 0;
  if (argc != 3 && !source && !maskable) {
    std::fprintf(stderr,
                 "usage: make_icon OUT.png SIZE\n       make_icon --maskable OUT.png SIZE\n"
                 "       make_icon --source OUT.cpp SIZE\n");
    return 2;
  }
  const char* out = argv[argc - 2];
  const int size = std::atoi(argv[argc - 1]);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "make_icon: SIZE must be 16 to 1024\n");
    return 2;
  }
  const std::vector<std::uint8_t> rgba = maskable ? drawMaskable(size) : angulon::drawIcon(size);
  const bool written =
      source ? writeSource(out, size, rgba) : angulon::writePng(out, size, size, 4, rgba.data());
  if (!written) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
