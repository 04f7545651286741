// The drawing baselines of the solvers' figures: the drawing work of one
// case (the knowns menu, then the result screen) written as tight, C-style
// code on a bare 640x350 byte raster, with nothing of the console around it
// (no key script, no line input, no number formatting).
//
// The amounts are those the solvers perform per case, counted with valgrind
// --tool=callgrind over scripts of some 200 cases:
//   gensolve: 2 clears of the whole screen, 1,022 character cells painted
//     and 20 inverted (the line input's cursor), 6 boxes (the frames of the
//     two screens) and 6 slanted lines (the triangle's sides), about 200
//     pixels long;
//   hypsolve: 2 clears, 1,093 cells painted and 13 inverted, 6 boxes, and
//     twice the right triangle's figure: its slanted side (150 pixels
//     across), two straight sides and the two lines of the right angle's
//     mark.
//
// Usage: tight_draw [gensolve|hypsolve] [CASES]   (default gensolve 10000)
// Prints "CPU_US_PER_CASE CASES" (user plus system time) and a checksum of
// the raster, so that the compiler cannot drop the drawing.

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kW = 640, kH = 350;
std::uint8_t raster[kW * kH];
std::uint8_t font[256][14];
std::uint64_t masks[256];

void cell(int row, int col, int code, int colour) {
  std::uint8_t* p = raster + (row * 14) * kW + col * 8;
  const std::uint64_t ink = static_cast<std::uint8_t>(colour) * 0x0101010101010101ull;
  for (int y = 0; y < 14; ++y, p += kW) {
    const std::uint64_t v = masks[font[code][y]] & ink;
    std::memcpy(p, &v, 8);
  }
}

void xorCell(int row, int col, int code, int colour) {
  std::uint8_t* p = raster + (row * 14) * kW + col * 8;
  const std::uint64_t ink = static_cast<std::uint8_t>(colour) * 0x0101010101010101ull;
  for (int y = 0; y < 14; ++y, p += kW) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    v ^= masks[font[code][y]] & ink;
    std::memcpy(p, &v, 8);
  }
}

void hline(int x1, int x2, int y, int c) {
  std::memset(raster + y * kW + x1, c, static_cast<std::size_t>(x2 - x1 + 1));
}

void vline(int x, int y1, int y2, int c) {
  for (std::uint8_t* p = raster + y1 * kW + x; y1 <= y2; ++y1, p += kW)
    *p = static_cast<std::uint8_t>(c);
}

void box(int x1, int y1, int x2, int y2, int c) {
  hline(x1, x2, y1, c);
  hline(x1, x2, y2, c);
  vline(x1, y1, y2, c);
  vline(x2, y1, y2, c);
}

// Bresenham, y-major or x-major, clipped per pixel.
void line(int x1, int y1, int x2, int y2, int c) {
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    if (x1 >= 0 && x1 < kW && y1 >= 0 && y1 < kH)
      raster[y1 * kW + x1] = static_cast<std::uint8_t>(c);
    if (x1 == x2 && y1 == y2) return;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

void gensolveCase(int n) {
  for (int screen = 0; screen < 2; ++screen) {
    std::memset(raster, 0, sizeof raster);
    for (int b = 0; b < 3; ++b) box(b, b, kW - 1 - b, kH - 1 - b, 12 + b);
    // 511 cells a screen: rows of text across the grid.
    for (int i = 0; i < 511; ++i) cell(1 + i / 70 * 3 % 24, 2 + i % 70, 32 + (i + n) % 96, 15);
    for (int i = 0; i < 10; ++i) xorCell(12, 40 + i, '_', 15);
  }
  line(300, 40, 200, 150, 10);
  line(300, 40, 450, 150, 10);
  line(200, 150, 450, 150, 10);
  line(250, 60, 220, 250, 11);
  line(350, 60, 420, 250, 11);
  line(220, 250, 420, 60, 11);
}

void hypsolveCase(int n) {
  for (int screen = 0; screen < 2; ++screen) {
    std::memset(raster, 0, sizeof raster);
    box(1, 1, 639, 349, 12);
    box(6, 6, 634, 344, 15);
    box(11, 11, 629, 339, 9);
    hline(230, 380, 151, 7);
    vline(380, 40, 151, 7);
    line(380, 40, 230, 151, 7);
    vline(355, 137, 150, 7);
    hline(355, 379, 137, 7);
    const int cells = screen == 0 ? 547 : 546;
    for (int i = 0; i < cells; ++i) cell(1 + i / 70 * 3 % 24, 2 + i % 70, 32 + (i + n) % 96, 15);
    for (int i = 0; i < (screen == 0 ? 7 : 6); ++i) xorCell(6, 64 + i, 219, 15);
  }
}

double cpuUs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  void (*one_case)(int) = gensolveCase;
  if (argc > arg && std::strcmp(argv[arg], "hypsolve") == 0) {
    one_case = hypsolveCase;
    ++arg;
  } else if (argc > arg && std::strcmp(argv[arg], "gensolve") == 0) {
    ++arg;
  }
  const int cases = argc > arg ? std::atoi(argv[arg]) : 10000;
  if (cases < 1) return 2;
  for (int code = 0; code < 256; ++code) {
    for (int y = 0; y < 14; ++y) font[code][y] = static_cast<std::uint8_t>(code * 37 + y * 11);
  }
  for (int bits = 0; bits < 256; ++bits) {
    std::uint8_t row[8];
    for (int x = 0; x < 8; ++x) row[x] = (bits & (0x80 >> x)) ? 0xFF : 0;
    std::memcpy(&masks[bits], row, 8);
  }
  const double start = cpuUs();
  for (int n = 0; n < cases; ++n) one_case(n);
  const double used = cpuUs() - start;
  std::uint32_t sum = 0;
  for (const std::uint8_t p : raster) sum = sum * 31 + p;
  std::printf("%.2f %d\n", used / cases, cases);
  std::fprintf(stderr, "checksum %08x\n", sum);
  return 0;
}
