/*
 * Works in two stages that share the TerminalFrame: pixels become cells, then cells become escape
 * sequences and UTF-8. The first stage either renders a whole frame or, given the raster last
 * rendered, redoes the cells whose pixels differ and brings that raster up to date as it goes. The
 * second stage compares the frame with the one the terminal shows and tracks cursor and colours
 * while it writes, so that it can leave out sequences that would change nothing. The functions
 * keep no state between calls: the caller holds the previous raster and the shown frame and must
 * keep each in step with its partner.
 */
#include "console/backends/terminal/terminal_render.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "console/cells.h"
#include "console/cp437.h"
#include "console/keys.h"

namespace angulon {
namespace {

// The quadrant block characters, indexed by the lit quarters: upper left 1,
// upper right 2, lower left 4, lower right 8.
constexpr char32_t kQuadrants[16] = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588'};

// The same with only the half blocks and the full block: a lit quarter is
// never lost, so a cell takes the half that holds its lit quarters (the
// upper or lower half for one quarter, the rows being read across), or the
// full block.
constexpr char32_t kHalves[16] = {U' ',      U'\u2580', U'\u2580', U'\u2580', U'\u2584', U'\u258C',
                                  U'\u2588', U'\u2588', U'\u2584', U'\u2588', U'\u2590', U'\u2588',
                                  U'\u2584', U'\u2588', U'\u2588', U'\u2588'};

// One pass over the pixels gathers what the three outcomes need: a count per colour, a one-bit
// pattern to look up in the font, and the mask of lit quarters that indexes the block tables.
TerminalCell renderCell(const Raster& raster, const Palette& palette, int row, int column,
                        BlockSet blocks) {
  std::array<int, 16> counts{};
  GlyphPattern pattern{};
  unsigned quarters = 0;
  for (int y = 0; y < kGlyphHeight; ++y) {
    const std::uint8_t* line = &raster[(row * kGlyphHeight + y) * kScreenWidth + column * 8];
    for (int x = 0; x < kGlyphWidth; ++x) {
      const std::uint8_t c = line[x];
      ++counts[c & 15];
      if (c == 0) continue;
      // The leftmost pixel is the highest bit, so a line with pixels 3 and 4 lit gives 0x18.
      pattern[y] |= static_cast<std::uint8_t>(0x80 >> x);
      // The row half adds 2 and the column half 1 to the bit number: a pixel at x 5, y 9 sets bit
      // 3, value 8, the lower right quarter.
      quarters |= 1u << ((y >= kGlyphHeight / 2 ? 2 : 0) + (x >= kGlyphWidth / 2 ? 1 : 0));
    }
  }
  int main_colour = 0;
  int colours = 0;
  for (int c = 1; c < 16; ++c) {
    if (counts[c] == 0) continue;
    ++colours;
    // The comparison is strict, so of two equally frequent colours the lower number wins.
    if (main_colour == 0 || counts[c] > counts[main_colour]) main_colour = c;
  }
  const Rgb black = palette[0];
  // Both colours are black so that blanks compare equal in frameUpdate, which looks at the
  // foreground too.
  if (colours == 0) return TerminalCell{U' ', black, black};
  const Rgb colour = palette[main_colour];
  // With two or more colours besides 0 a character would lose one of them, so the font is not
  // searched.
  if (colours == 1) {
    if (const auto code = codeOfGlyph(pattern)) {
      return TerminalCell{cp437ToUnicode(*code), colour, black};
    }
    GlyphPattern inverse;
    for (int y = 0; y < kGlyphHeight; ++y) inverse[y] = static_cast<std::uint8_t>(~pattern[y]);
    if (const auto code = codeOfGlyph(inverse)) {
      return TerminalCell{cp437ToUnicode(*code), black, colour};
    }
  }
  return TerminalCell{(blocks == BlockSet::kHalves ? kHalves : kQuadrants)[quarters], colour,
                      black};
}

// Whether a text row's pixels changed.
bool rowChanged(const Raster& raster, const Raster& previous, int row) {
  // A text row's pixel lines lie one after another in the raster, so a single comparison covers
  // them.
  const std::size_t at = static_cast<std::size_t>(row * kGlyphHeight * kScreenWidth);
  return std::memcmp(&raster[at], &previous[at], kGlyphHeight * kScreenWidth) != 0;
}

// Whether the cell's pixels changed; they are taken into `previous`. A
// cell's line of pixels is 8 bytes, compared as one word.
bool cellChanged(const Raster& raster, Raster& previous, int row, int column) {
  static_assert(kGlyphWidth == sizeof(std::uint64_t));
  bool changed = false;
  for (int y = 0; y < kGlyphHeight; ++y) {
    const std::size_t at =
        static_cast<std::size_t>((row * kGlyphHeight + y) * kScreenWidth + column * kGlyphWidth);
    std::uint64_t now, before;
    std::memcpy(&now, &raster[at], sizeof now);
    std::memcpy(&before, &previous[at], sizeof before);
    // The loop goes on after a difference, since each later line must also be copied into
    // `previous`.
    if (now == before) continue;
    std::memcpy(&previous[at], &now, sizeof now);
    changed = true;
  }
  return changed;
}

// Changes ASCII letters alone, whatever the locale.
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

ColourSupport colourSupport(std::string_view colorterm, std::string_view term) {
  const std::string setting = lowered(colorterm);
  if (setting == "truecolor" || setting == "24bit") return ColourSupport::kTrueColour;
  if (term.ends_with("-direct")) return ColourSupport::kTrueColour;
  if (term.ends_with("-256color")) return ColourSupport::kIndexed256;
  return ColourSupport::kAnsi16;
}

bool cursorAddressable(std::string_view term) {
  return !term.empty() && term != "dumb" && term != "unknown";
}

BlockSet blockSet(std::string_view term) {
  return term == "linux" || term.starts_with("linux-") ? BlockSet::kHalves : BlockSet::kQuadrants;
}

void renderChangedCells(TerminalFrame& frame, const Raster& raster, Raster& previous,
                        const Palette& palette, BlockSet blocks, std::uint32_t rows) {
  for (int row = 0; row < kTextRows; ++row) {
    // The row test must come before cellChanged, which overwrites `previous`; it spares an
    // unchanged row its 80 cell tests.
    if ((rows >> row & 1) == 0 || !rowChanged(raster, previous, row)) continue;
    for (int column = 0; column < kTextColumns; ++column) {
      if (!cellChanged(raster, previous, row, column)) continue;
      frame[row * kTextColumns + column] = renderCell(raster, palette, row, column, blocks);
    }
  }
}

TerminalFrame renderFrame(const Raster& raster, const Palette& palette, BlockSet blocks) {
  TerminalFrame frame;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      frame[row * kTextColumns + column] = renderCell(raster, palette, row, column, blocks);
    }
  }
  return frame;
}

// Least squared distance in RGB; on a tie the lower number stays.
int nearestStandardColour(Rgb rgb) {
  const Palette& standard = standardPalette();
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 16; ++i) {
    const long dr = rgb.r - standard[i].r;
    const long dg = rgb.g - standard[i].g;
    const long db = rgb.b - standard[i].b;
    const long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

int nearestIndexedColour(Rgb rgb) {
  // The cube's levels, and the grey ramp's 24 steps from 8 to 238.
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  const auto distance = [&](int r, int g, int b) {
    return (r - rgb.r) * (r - rgb.r) + (g - rgb.g) * (g - rgb.g) + (b - rgb.b) * (b - rgb.b);
  };
  // Index of the closest level, the lower one on a tie: 115 is 20 from both 95 and 135 and gives
  // 1.
  const auto level = [&](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    }
    return best;
  };
  const int r = level(rgb.r), g = level(rgb.g), b = level(rgb.b);
  // Pure red has levels 5, 0, 0 and gives 16 + 180 = 196.
  int index = 16 + 36 * r + 6 * g + b;
  int best = distance(kLevels[r], kLevels[g], kLevels[b]);
  for (int step = 0; step < 24; ++step) {
    const int v = 8 + 10 * step;
    // The cube keeps a tie. For 8, 8, 8 the cube's black is at distance 192 and the ramp's first
    // step at 0, so the result is 232.
    if (const int d = distance(v, v, v); d < best) {
      best = d;
      index = 232 + step;
    }
  }
  return index;
}

// Leaves out the escape and the final "m", so that appendCell can join both colours in one
// sequence.
std::string colourParameters(Rgb rgb, bool background, ColourSupport colours) {
  if (colours == ColourSupport::kTrueColour) {
    return std::string(background ? "48" : "38") + ";2;" + std::to_string(rgb.r) + ";" +
           std::to_string(rgb.g) + ";" + std::to_string(rgb.b);
  }
  if (colours == ColourSupport::kIndexed256) {
    return std::string(background ? "48" : "38") + ";5;" +
           std::to_string(nearestIndexedColour(rgb));
  }
  // The standard colours' order is blue, green, red in bits 0-2; ANSI's is
  // red, green, blue.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int n = nearestStandardColour(rgb);
  // Colours 8-15 use the bright codes, 60 higher: 14 as foreground is 90 + kAnsi[6] = 93.
  const int base = (background ? 40 : 30) + (n >= 8 ? 60 : 0);
  return std::to_string(base + kAnsi[n & 7]);
}

namespace {

// Appends the bytes that write `cell` where the cursor stands, after the SGR
// that sets whichever of its colours the terminal does not have yet.
void appendCell(std::string& out, const TerminalCell& cell, std::optional<Rgb>& foreground,
                std::optional<Rgb>& background, ColourSupport colours) {
  std::string parameters;
  // A blank shows no foreground, so none is sent, and `foreground` goes on holding what the
  // terminal really has. An empty optional differs from any colour, which forces the first one
  // out.
  if (cell.ch != U' ' && foreground != cell.foreground) {
    parameters = colourParameters(cell.foreground, false, colours);
    foreground = cell.foreground;
  }
  if (background != cell.background) {
    if (!parameters.empty()) parameters += ';';
    parameters += colourParameters(cell.background, true, colours);
    background = cell.background;
  }
  if (!parameters.empty()) out += "\x1b[" + parameters + "m";
  appendUtf8(out, cell.ch);
}

}  // namespace

std::string frameUpdate(const TerminalFrame& next, const TerminalFrame* shown,
                        ColourSupport colours, int top, int left, std::uint32_t rows) {
  std::string out;
  std::optional<Rgb> foreground;
  std::optional<Rgb> background;
  // No terminal position is -1, so the first cell written is preceded by a jump.
  int cursor_row = -1;
  int cursor_column = -1;
  for (int row = 0; row < kTextRows; ++row) {
    if (shown && (rows >> row & 1) == 0) continue;
    for (int column = 0; column < kTextColumns; ++column) {
      const std::size_t i = static_cast<std::size_t>(row * kTextColumns + column);
      const TerminalCell& cell = next[i];
      if (shown && (*shown)[i] == cell) continue;
      const int terminal_row = top + row;
      const int terminal_column = left + column;
      if (terminal_row != cursor_row || terminal_column != cursor_column) {
        const std::string jump =
            "\x1b[" + std::to_string(terminal_row) + ";" + std::to_string(terminal_column) + "H";
        // A few unchanged cells before this one on the row may be shorter to
        // write over again than the jump past them.
        const bool ahead_on_row = terminal_row == cursor_row && cursor_column < terminal_column;
        // The rewrite is tried on copies of the colour state, because it may be dropped in favour
        // of the jump.
        std::string between;
        std::optional<Rgb> between_foreground = foreground;
        std::optional<Rgb> between_background = background;
        if (ahead_on_row) {
          // The cells passed over are the same in `next` and `shown`, so writing them again alters
          // nothing. From column 10 to 12 on row 5 the jump takes 7 bytes, while two ASCII
          // characters in the current colours take 2. The loop gives up once the jump is no longer
          // than the rewrite.
          for (int c = cursor_column - left; c < column && between.size() < jump.size(); ++c) {
            appendCell(between, next[static_cast<std::size_t>(row * kTextColumns + c)],
                       between_foreground, between_background, colours);
          }
        }
        if (ahead_on_row && between.size() < jump.size()) {
          out += between;
          foreground = between_foreground;
          background = between_background;
        } else {
          // A jump leaves the terminal's colours alone, so the tracked ones still hold.
          out += jump;
        }
      }
      appendCell(out, cell, foreground, background, colours);
      cursor_row = terminal_row;
      // Each cell advances the cursor one column. After the last column the next cell is on
      // another row and gets a jump, so nothing depends on how the terminal wraps.
      cursor_column = terminal_column + 1;
    }
  }
  return out;
}

}  // namespace angulon
