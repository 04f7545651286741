/*
 * Turns screens into rasters of colour numbers and rasters back into text. A raster is copied from
 * a live Screen, or unpacked from a PNG whose pixels are looked up in the standard palette.
 * Reading text then rests on cellAt, which decodes one cell: textAt joins cells into UTF-8, and
 * screenText and checkText build on textAt. Text rows and columns count from 1, raster pixels from
 * 0.
 */
#include "tests/support/screen_text.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

#include "console/cells.h"
#include "console/cp437.h"
#include "console/keys.h"

namespace angulon::test {
namespace {

// The cast through uint8_t keeps a byte of 0x80 or more from sign-extending where char is signed.
// The caller ensures that pos + 3 lies inside the string.
std::uint32_t bigEndian(const std::string& s, std::size_t pos) {
  return (std::uint32_t(std::uint8_t(s[pos])) << 24) |
         (std::uint32_t(std::uint8_t(s[pos + 1])) << 16) |
         (std::uint32_t(std::uint8_t(s[pos + 2])) << 8) | std::uint32_t(std::uint8_t(s[pos + 3]));
}

}  // namespace

ColourRaster rasterOf(const Screen& screen) {
  ColourRaster r;
  std::copy(screen.raster().begin(), screen.raster().end(), r.pixels.begin());
  return r;
}

ColourRaster readShot(const std::filesystem::path& file) {
  ColourRaster r;
  std::ifstream in(file, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_GE(data.size(), 8u) << file;
  if (data.size() < 8 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    ADD_FAILURE() << file << " is not a PNG";
    return r;
  }
  std::string packed;
  std::size_t pos = 8;
  // A chunk holds a 4-byte length, a 4-byte type, the data and a 4-byte CRC; an IHDR with 13 data
  // bytes thus moves pos from 8 to 33.
  while (pos + 12 <= data.size()) {
    const std::uint32_t length = bigEndian(data, pos);
    const std::string type = data.substr(pos + 4, 4);
    if (type == "IHDR") {
      EXPECT_EQ(bigEndian(data, pos + 8), std::uint32_t(kScreenWidth));
      EXPECT_EQ(bigEndian(data, pos + 12), std::uint32_t(kScreenHeight));
      EXPECT_EQ(data[pos + 16], 8);  // bit depth
      EXPECT_EQ(data[pos + 17], 2);  // RGB
    }
    // One zlib stream may be split over several IDAT chunks, so the pieces are joined before
    // unpacking.
    if (type == "IDAT") packed += data.substr(pos + 8, length);
    pos += 12 + length;
  }
  std::vector<std::uint8_t> rows(kScreenHeight * (1 + kScreenWidth * 3));
  uLongf size = rows.size();
  if (uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                 packed.size()) != Z_OK ||
      size != rows.size()) {
    ADD_FAILURE() << file << ": bad image data";
    return r;
  }
  const Palette& palette = standardPalette();
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* row = &rows[y * (1 + kScreenWidth * 3)];
    // Filter 0 means the row's bytes are stored unchanged, so the pixels can be read directly.
    EXPECT_EQ(row[0], 0) << "filter of row " << y;
    for (int x = 0; x < kScreenWidth; ++x) {
      const Rgb c{row[1 + 3 * x], row[2 + 3 * x], row[3 + 3 * x]};
      int number = -1;
      for (int i = 0; i < 16; ++i) {
        if (palette[i] == c) number = i;
      }
      if (number < 0) {
        ADD_FAILURE() << file << ": pixel " << x << "," << y << " is no palette colour";
        return r;
      }
      r.pixels[y * kScreenWidth + x] = static_cast<std::uint8_t>(number);
    }
  }
  return r;
}

Cell cellAt(const ColourRaster& raster, int row, int column) {
  const ShownCell cell = decodeCell(raster.pixels, row, column);
  switch (cell.kind) {
    case ShownCell::Kind::kBlank:
      return Cell{' ', 0};
    case ShownCell::Kind::kCharacter:
      return Cell{cell.code, cell.colour};
    case ShownCell::Kind::kDrawing:
      break;
  }
  return Cell{kDrawn, 0};
}

std::string textAt(const ColourRaster& raster, int row, int column, int length) {
  std::string out;
  // A run past the last column comes back shorter than asked, which makes the comparison in
  // checkText fail.
  for (int c = column; c < column + length && c <= kTextColumns; ++c) {
    appendUtf8(out, cp437ToUnicode(cellAt(raster, row, c).code));
  }
  return out;
}

std::string screenText(const ColourRaster& raster) {
  std::string out;
  for (int row = 1; row <= kTextRows; ++row) {
    std::string line = textAt(raster, row, 1, kTextColumns);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    if (row < kTextRows) out += '\n';
  }
  return out;
}

std::string checkText(const ColourRaster& raster, int row, int column, const std::string& utf8,
                      int colour) {
  int cells = 0;  // code points of the text
  // Continuation bytes have the form 10xxxxxx and are not counted: C3 A9 is two bytes but one
  // cell.
  for (char c : utf8) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  const std::string shown = textAt(raster, row, column, cells);
  if (shown != utf8) {
    return "row " + std::to_string(row) + " column " + std::to_string(column) + " shows \"" +
           shown + "\", not \"" + utf8 + "\"";
  }
  for (int c = column; c < column + cells; ++c) {
    const Cell cell = cellAt(raster, row, c);
    // Blanks carry colour 0 and are skipped; a drawn cell also has colour 0 but is compared.
    if (cell.code != ' ' && cell.colour != colour) {
      return "row " + std::to_string(row) + " column " + std::to_string(c) + " has colour " +
             std::to_string(cell.colour) + ", not " + std::to_string(colour);
    }
  }
  return "";
}

}  // namespace angulon::test
