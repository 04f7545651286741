// Writes the package's icon (launcher/icon.h) as a PNG file.
//
//   make_icon OUT.png SIZE

#include <cstdio>
#include <cstdlib>

#include "console/png.h"
#include "launcher/icon.h"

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
  const std::vector<std::uint8_t> rgba = angulon::drawIcon(size);
  if (!angulon::writePng(argv[1], size, size, 4, rgba.data())) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
