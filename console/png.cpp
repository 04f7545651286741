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

bool writeScreenPng(const Screen& screen, const std::filesystem::path& file) {
  std::vector<std::uint8_t> rows;
  rows.reserve(kScreenHeight * (1 + kScreenWidth * 3));
  for (int y = 0; y < kScreenHeight; ++y) {
    rows.push_back(0);  // no filter
    for (int x = 0; x < kScreenWidth; ++x) {
      const Rgb c = screen.palette()[screen.pixel(x, y)];
      rows.insert(rows.end(), {c.r, c.g, c.b});
    }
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
  putBigEndian(header, kScreenWidth);
  putBigEndian(header, kScreenHeight);
  header += std::string{8, 2, 0, 0, 0};  // 8-bit RGB, no interlace
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", packed);
  putChunk(png, "IEND", "");
  std::ofstream out(file, std::ios::binary);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}

}  // namespace angulon
