/*
 * Turns raster pixels back into text, cell by cell. decodeCell reduces a cell to a one-bit pattern
 * and a single colour, and codeOfGlyph looks that pattern up in a reverse index of the font. The
 * line functions turn the results into UTF-8. A mark is taken out of a copy of the raster before
 * any cell is decoded, so the caller's raster stays unchanged.
 */
#include "console/cells.h"

#include <map>

#include "console/cp437.h"
#include "console/keys.h"

namespace angulon {

std::optional<std::uint8_t> codeOfGlyph(const GlyphPattern& pattern) {
  static const std::map<GlyphPattern, std::uint8_t> index = [] {
    std::map<GlyphPattern, std::uint8_t> m;
    auto add = [&m](int code) {
      GlyphPattern p;
      const std::uint8_t* g = glyph(static_cast<std::uint8_t>(code));
      std::copy(g, g + kGlyphHeight, p.begin());
      // emplace leaves an existing entry alone, so the first code added for a shared glyph wins
      // and the order of the loops below sets the preference.
      m.emplace(p, static_cast<std::uint8_t>(code));
    };
    for (int code = 32; code < 127; ++code) add(code);
    for (int code = 128; code < 256; ++code) add(code);
    for (int code = 1; code < 32; ++code) add(code);
    add(127);
    return m;
  }();
  if (const auto it = index.find(pattern); it != index.end()) return it->second;
  return std::nullopt;
}

ShownCell decodeCell(const Raster& raster, int row, int column) {
  GlyphPattern pattern{};
  int colour = 0;
  for (int y = 0; y < kGlyphHeight; ++y) {
    // Rows and columns count from 1; row 2, column 1 starts kGlyphHeight pixel lines down.
    const std::uint8_t* line =
        &raster[((row - 1) * kGlyphHeight + y) * kScreenWidth + (column - 1) * kGlyphWidth];
    for (int x = 0; x < kGlyphWidth; ++x) {
      if (line[x] == 0) continue;
      if (colour != 0 && line[x] != colour) return ShownCell{ShownCell::Kind::kDrawing};
      colour = line[x];
      // x = 0 sets 0x80 and x = 7 sets 0x01, matching the font's bit order that the lookup needs.
      pattern[y] |= static_cast<std::uint8_t>(0x80 >> x);
    }
  }
  if (colour == 0) return ShownCell{ShownCell::Kind::kBlank};
  const auto code = codeOfGlyph(pattern);
  if (!code) return ShownCell{ShownCell::Kind::kDrawing};
  return ShownCell{ShownCell::Kind::kCharacter, *code, colour};
}

namespace {

// The raster without the mark's glyph in its cell, as drawing it a second
// time takes it out.
Raster unmarked(const Raster& raster, const CellMark& mark) {
  Screen screen;
  screen.takePicture(raster, screen.palette(), kAllTextRows);
  screen.xorCell(mark.row, mark.column, mark.code, mark.colour);
  return screen.raster();
}

}  // namespace

std::string screenLine(const Raster& raster, int row, char32_t drawing,
                       const std::optional<CellMark>& mark) {
  // The inner call passes no mark, so this recurses only once.
  if (mark && mark->row == row) return screenLine(unmarked(raster, *mark), row, drawing);
  std::string line;
  std::size_t kept = 0;  // the length without trailing blanks
  for (int column = 1; column <= kTextColumns; ++column) {
    const ShownCell cell = decodeCell(raster, row, column);
    char32_t ch = U' ';
    if (cell.kind == ShownCell::Kind::kCharacter) ch = cp437ToUnicode(cell.code);
    if (cell.kind == ShownCell::Kind::kDrawing) ch = drawing;
    appendUtf8(line, ch);
    // Counted in bytes after a whole character, so the cut never splits a UTF-8 sequence. Drawings
    // shown as spaces are trimmed too.
    if (ch != U' ') kept = line.size();
  }
  line.resize(kept);
  return line;
}

std::string screenLines(const Raster& raster, char32_t drawing,
                        const std::optional<CellMark>& mark) {
  // Removing the mark here copies the raster once for all rows.
  if (mark) return screenLines(unmarked(raster, *mark), drawing);
  std::string out;
  for (int row = 1; row <= kTextRows; ++row) {
    out += screenLine(raster, row, drawing);
    out += '\n';
  }
  return out;
}

}  // namespace angulon
