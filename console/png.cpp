#include "console/png.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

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

}  // namespace

bool writePng(const std::filesystem::path& file, int width, int height, int channels,
              const std::uint8_t* pixels) {
  const std::size_t row_bytes = static_cast<std::size_t>(width) * channels;
  std::vector<std::uint8_t> rows;
  rows.reserve(height * (1 + row_bytes));
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);  // no filter
    rows.insert(rows.end(), pixels + y * row_bytes, pixels + (y + 1) * row_bytes);
  }
  uLongf packed_size = compressBound(rows.size());
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, rows.data(), rows.size(),
                6) != Z_OK) {
    return false;
  }
  packed.resize(packed_size);

  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  putBigEndian(header, static_cast<std::uint32_t>(width));
  putBigEndian(header, static_cast<std::uint32_t>(height));
  // 8 bits per channel, colour type 2 (RGB) or 6 (RGBA), no interlace.
  header += std::string{8, static_cast<char>(channels == 4 ? 6 : 2), 0, 0, 0};
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", packed);
  putChunk(png, "IEND", "");
  std::ofstream out(file, std::ios::binary);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}

bool writeScreenPng(const Screen& screen, const std::filesystem::path& file) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(kScreenWidth * kScreenHeight * 3);
  for (std::uint8_t number : screen.raster()) {
    const Rgb c = screen.palette()[number];
    rgb.insert(rgb.end(), {c.r, c.g, c.b});
  }
  return writePng(file, kScreenWidth, kScreenHeight, 3, rgb.data());
}

}  // namespace angulon
