// Draws the package's icon (launcher/icon.h): as a PNG file for the install,
// or as a C++ source of its RGBA pixels that the window module compiles in,
// so that the console layer needs nothing of the launcher's.
//
//   make_icon OUT.png SIZE
//   make_icon --source OUT.cpp SIZE

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

}  // namespace

int main(int argc, char** argv) {
  const bool source = argc == 4 && std::strcmp(argv[1], "--source") == 0;
  if (argc != 3 && !source) {
    std::fprintf(stderr, "usage: make_icon OUT.png SIZE\n       make_icon --source OUT.cpp SIZE\n");
    return 2;
  }
  const char* out = argv[argc - 2];
  const int size = std::atoi(argv[argc - 1]);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "make_icon: SIZE must be 16 to 1024\n");
    return 2;
  }
  const std::vector<std::uint8_t> rgba = angulon::drawIcon(size);
  const bool written =
      source ? writeSource(out, size, rgba) : angulon::writePng(out, size, size, 4, rgba.data());
  if (!written) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
