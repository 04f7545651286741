#include "console/png.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/pixels.h"

namespace angulon {
namespace {

void putBigEndian(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  putBigEndian(out, static_cast<std::uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// The file from rows that each begin with their filter byte. `packed` is
// the buffer the compressed rows go into, kept by the caller.
bool writeRows(const std::filesystem::path& file, int width, int height, int channels,
               const std::vector<std::uint8_t>& rows, std::string& packed,
               std::optional<PixelShape> shape = std::nullopt) {
  uLongf packed_size = compressBound(rows.size());
  packed.resize(packed_size);
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, rows.data(), rows.size(),
                6) != Z_OK) {
    return false;
  }
  packed.resize(packed_size);

  std::string head = "\x89PNG\r\n\x1a\n";
  std::string header;
  putBigEndian(header, static_cast<std::uint32_t>(width));
  putBigEndian(header, static_cast<std::uint32_t>(height));
  // 8 bits per channel, colour type 2 (RGB) or 6 (RGBA), no interlace.
  header += std::string{8, static_cast<char>(channels == 4 ? 6 : 2), 0, 0, 0};
  putChunk(head, "IHDR", header);
  if (shape) {
    std::string physical;
    putBigEndian(physical, shape->across);
    putBigEndian(physical, shape->down);
    physical += '\0';  // the unit is not known: the numbers give the shape alone
    putChunk(head, "pHYs", physical);
  }
  // The image data's chunk is written around the packed rows, not copied.
  std::string data_head;
  putBigEndian(data_head, static_cast<std::uint32_t>(packed.size()));
  data_head += "IDAT";
  std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(packed.data()), packed.size());
  std::string tail;
  putBigEndian(tail, crc);
  putChunk(tail, "IEND", "");

  // Plain C streams: the C++ streams would bring the whole locale machinery
  // into every program for this one file.
#if defined(_WIN32)
  // (Windows' names are UTF-16: the wide call opens any of them.)
  std::FILE* out = ::_wfopen(file.c_str(), L"wb");
#else
  std::FILE* out = std::fopen(file.c_str(), "wb");
#endif
  if (!out) return false;
  bool written = true;
  for (const std::string* part : {&head, &data_head, &packed, &tail}) {
    written = written && std::fwrite(part->data(), 1, part->size(), out) == part->size();
  }
  return std::fclose(out) == 0 && written;
}

}  // namespace

bool writePng(const std::filesystem::path& file, int width, int height, int channels,
              const std::uint8_t* pixels, std::optional<PixelShape> shape) {
  const std::size_t row_bytes = static_cast<std::size_t>(width) * channels;
  std::vector<std::uint8_t> rows;
  rows.reserve(height * (1 + row_bytes));
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);  // no filter
    rows.insert(rows.end(), pixels + y * row_bytes, pixels + (y + 1) * row_bytes);
  }
  std::string packed;
  return writeRows(file, width, height, channels, rows, packed, shape);
}

bool writeScreenPng(const Screen& screen, const std::filesystem::path& file) {
  // A key script may take thousands of shots: the rows and the packed data
  // keep their buffers from one shot to the next.
  constexpr std::size_t kRowBytes = 1 + kScreenWidth * 3;
  static std::vector<std::uint8_t> rows(kRowBytes * kScreenHeight);
  static std::vector<std::uint32_t> pixels(std::size_t(kScreenWidth) * kScreenHeight);
  static std::string packed;
  convertRows(screen.raster(), palettePixels(screen.palette(), kRgbaBytePixels), kAllTextRows,
              pixels.data());
  const std::uint32_t* pixel = pixels.data();
  std::uint8_t* out = rows.data();
  for (int y = 0; y < kScreenHeight; ++y) {
    *out++ = 0;  // no filter
    for (int x = 0; x < kScreenWidth; ++x, ++pixel) {
      *out++ = static_cast<std::uint8_t>(*pixel);
      *out++ = static_cast<std::uint8_t>(*pixel >> 8);
      *out++ = static_cast<std::uint8_t>(*pixel >> 16);
    }
  }
  return writeRows(file, kScreenWidth, kScreenHeight, 3, rows, packed);
}

}  // namespace angulon
