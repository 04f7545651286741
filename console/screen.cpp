#include "console/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "console/display.h"
#include "console/error.h"
#include "console/font.h"

namespace angulon {
namespace {

constexpr bool isInt16(int v) {
  return v >= std::numeric_limits<std::int16_t>::min() &&
         v <= std::numeric_limits<std::int16_t>::max();
}

void requireCoordinates(int x1, int y1, int x2, int y2, int colour, SourcePlace where) {
  if (!isInt16(x1) || !isInt16(y1) || !isInt16(x2) || !isInt16(y2) || colour < 0 || colour > 15) {
    throw ReportedError(message::kIllegalFunctionCall, where);
  }
}

constexpr int kRowPixels = kScreenWidth * 14;  // pixels of one text row

// The eight pixels of a glyph row as one 64-bit word, a byte a pixel in
// memory order: 0xFF where the row's bit is set (bit 7 the leftmost pixel),
// 0 elsewhere. A cell's row is then one AND with the colour in every byte.
constexpr std::array<std::uint64_t, 256> kRowMasks = [] {
  std::array<std::uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    std::array<std::uint8_t, 8> row{};
    for (int x = 0; x < 8; ++x) row[x] = (bits & (0x80 >> x)) ? 0xFF : 0;
    // Going through a byte array keeps the leftmost pixel at the lowest address on either byte
    // order, so a memcpy into the raster puts the pixels left to right.
    masks[bits] = std::bit_cast<std::uint64_t>(row);
  }
  return masks;
}();

// The colour number in each of the eight bytes.
constexpr std::uint64_t everyByte(std::uint8_t colour) {
  return colour * 0x0101010101010101ull;
}

}  // namespace

Rgb displayColour(int code) {
  // Code 20 has bits 2 and 4 set: red gets 0xAA, green 0x55 and blue 0. Both bits of a channel
  // give 0xFF, the largest sum, so the cast loses nothing.
  auto channel = [code](int high_bit, int low_bit) {
    return static_cast<std::uint8_t>(((code >> high_bit) & 1) * 0xAA +
                                     ((code >> low_bit) & 1) * 0x55);
  };
  return Rgb{channel(2, 5), channel(1, 4), channel(0, 3)};
}

const Palette& standardPalette() {
  static const Palette palette = [] {
    constexpr int kCodes[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    Palette p{};
    for (int i = 0; i < 16; ++i) p[i] = displayColour(kCodes[i]);
    return p;
  }();
  return palette;
}

Screen::Screen(std::function<void()> bell) : bell_(std::move(bell)), palette_(standardPalette()) {}

void Screen::setGraphicsScreen() {
  // A repeated call keeps picture, palette, colour and cursor; a caller that wants an empty screen
  // has to clear it separately.
  if (graphics_) return;
  graphics_ = true;
  raster_.fill(0);
  palette_ = standardPalette();
  colour_ = 15;
  row_ = 1;
  column_ = 1;
  changed();
}

void Screen::setTextScreen() {
  graphics_ = false;
  raster_.fill(0);
  palette_ = standardPalette();
  row_ = 1;
  column_ = 1;
  changed();
}

void Screen::clearScreen() {
  raster_.fill(0);
  row_ = 1;
  column_ = 1;
  changed();
}

namespace {

// The first step of a slanted line at which the minor coordinate has moved
// `moves` times (0 for none), for a line of `major` steps along its major
// axis and `minor` along the other, 0 < minor <= major.
//
// The minor coordinate moves at step k when the error term, which starts at
// 4*minor - major and grows by 4*minor a step less 4*major at each move, is
// not negative. After k steps it has therefore moved
// floor((4*minor*k + 3*major) / (4*major)) times, and it has moved m times
// from the first k with 4*minor*k >= 4*major*m - 3*major on.
std::int64_t firstStepWithMoves(std::int64_t moves, std::int64_t major, std::int64_t minor) {
  if (moves <= 0) return 0;
  const std::int64_t numerator = 4 * major * moves - 3 * major;
  return (numerator + 4 * minor - 1) / (4 * minor);
}

std::int64_t movesAtStep(std::int64_t step, std::int64_t major, std::int64_t minor) {
  return (4 * minor * step + 3 * major) / (4 * major);
}

// The counts n of steps, each of `sign` (1 or -1), that keep start + n *
// sign within [0, size): the first and the last.
std::pair<std::int64_t, std::int64_t> stepsWithin(int start, int sign, int size) {
  if (sign > 0) return {-std::int64_t{start}, std::int64_t{size} - 1 - start};
  return {std::int64_t{start} - (size - 1), start};
}

}  // namespace

// The minor coordinate steps as soon as the exact line has passed a quarter
// of a pixel: the error term starts at 4*minor - major. Only the part of the
// line on the screen is drawn: the steps whose pixels fall on the screen are
// worked out first, and the line is stepped from the first of them to the
// last with the error term it has there.
void Screen::drawLine(int x1, int y1, int x2, int y2, int colour, SourcePlace where) {
  requireCoordinates(x1, y1, x2, y2, colour, where);
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const auto c = static_cast<std::uint8_t>(colour);
  const int dx = x2 - x1;
  const int dy = y2 - y1;
  const int y_step = dy < 0 ? -1 : 1;
  // Straight lines are spans filled directly, clipped to the screen.
  if (dx == 0) {
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
    if (x1 >= 0 && x1 < kScreenWidth && top <= bottom) {
      std::uint8_t* p = &raster_[top * kScreenWidth + x1];
      for (int y = top; y <= bottom; ++y, p += kScreenWidth) *p = c;
    }
    changed(top, bottom);
    return;
  }
  if (dy == 0) {
    const int left = std::max(x1, 0);
    const int right = std::min(x2, kScreenWidth - 1);
    if (y1 >= 0 && y1 < kScreenHeight && left <= right) {
      std::memset(&raster_[y1 * kScreenWidth + left], c,
                  static_cast<std::size_t>(right - left + 1));
    }
    changed(y1, y1);
    return;
  }
  changed(std::min(y1, y2), std::max(y1, y2));
  const bool x_major = std::abs(dy) < dx;
  const int major = x_major ? dx : std::abs(dy);
  const int minor = x_major ? std::abs(dy) : dx;
  // Along the major axis, step i stands at major_start + i * major_sign;
  // across it, after m moves, at minor_start + m * minor_sign. The screen
  // takes the major positions [0, major_size) and the minor ones
  // [0, minor_size).
  const int major_start = x_major ? x1 : y1;
  const int major_sign = x_major ? 1 : y_step;
  const int major_size = x_major ? kScreenWidth : kScreenHeight;
  const int minor_start = x_major ? y1 : x1;
  const int minor_sign = x_major ? y_step : 1;
  const int minor_size = x_major ? kScreenHeight : kScreenWidth;
  // The steps on the screen along the major axis, and the moves that keep
  // the minor coordinate on it.
  auto [first, last] = stepsWithin(major_start, major_sign, major_size);
  const auto [fewest_moves, most_moves] = stepsWithin(minor_start, minor_sign, minor_size);
  first = std::max({first, std::int64_t{0}, firstStepWithMoves(fewest_moves, major, minor)});
  last =
      std::min({last, std::int64_t{major}, firstStepWithMoves(most_moves + 1, major, minor) - 1});
  if (first > last) return;
  const std::int64_t moves = movesAtStep(first, major, minor);
  int error = static_cast<int>(4 * minor * (first + 1) - major - 4 * major * moves);
  const int x = static_cast<int>(x_major ? x1 + first : x1 + moves);
  const int y = static_cast<int>(x_major ? y1 + y_step * moves : y1 + y_step * first);
  // Each step moves the pixel along the major axis, and across it at a move.
  const std::ptrdiff_t row = y_step * kScreenWidth;
  const std::ptrdiff_t along = x_major ? 1 : row;
  const std::ptrdiff_t across = x_major ? row : 1;
  std::ptrdiff_t at = std::ptrdiff_t{y} * kScreenWidth + x;
  for (auto steps = last - first; steps >= 0; --steps) {
    raster_[static_cast<std::size_t>(at)] = c;
    at += along;
    if (error >= 0) {
      at += across;
      error += 4 * (minor - major);
    } else {
      error += 4 * minor;
    }
  }
}

void Screen::drawBox(int x1, int y1, int x2, int y2, int colour, SourcePlace where) {
  requireCoordinates(x1, y1, x2, y2, colour, where);
  drawLine(x1, y1, x2, y1, colour, where);
  drawLine(x2, y1, x2, y2, colour, where);
  drawLine(x2, y2, x1, y2, colour, where);
  drawLine(x1, y2, x1, y1, colour, where);
}

void Screen::fillBox(int x1, int y1, int x2, int y2, int colour, SourcePlace where) {
  requireCoordinates(x1, y1, x2, y2, colour, where);
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), kScreenWidth - 1);
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
  // Without this test a box beside the screen would give a negative width, which turns into a huge
  // size for memset.
  if (left <= right) {
    for (int y = top; y <= bottom; ++y) {
      std::memset(&raster_[y * kScreenWidth + left], colour,
                  static_cast<std::size_t>(right - left + 1));
    }
  }
  changed(top, bottom);
}

void Screen::draw(std::span<const ScreenLine> lines) {
  for (const ScreenLine& l : lines) drawLine(l.x1, l.y1, l.x2, l.y2, l.colour);
}

void Screen::locate(int row, int column, std::optional<int> visible, std::optional<int> start,
                    std::optional<int> stop, SourcePlace where) {
  const bool bad = row < 1 || row > kTextRows || column < 1 || column > kTextColumns ||
                   (visible && *visible != 0 && *visible != 1) ||
                   (start && (*start < 0 || *start > 31)) || (stop && (*stop < 0 || *stop > 31)) ||
                   (stop && !start);
  // Thrown before any assignment, so a refused call leaves the cursor fields untouched. A stop
  // needs a start; a start alone sets both to the same value.
  if (bad) throw ReportedError(message::kIllegalFunctionCall, where);
  row_ = row;
  column_ = column;
  if (visible) cursor_visible_ = *visible;
  if (start) {
    cursor_start_ = *start;
    cursor_stop_ = stop ? *stop : *start;
  }
}

void Screen::setColour(int foreground, std::optional<int> background, SourcePlace where) {
  if (foreground < 0 || foreground > 15 || (background && (*background < 0 || *background > 63))) {
    throw ReportedError(message::kIllegalFunctionCall, where);
  }
  colour_ = foreground;
  if (background) {
    palette_[0] = displayColour(*background);
    changed();
  }
}

void Screen::setCursor(int row, int column, SourcePlace where) {
  // Column 81 is accepted here, unlike in locate, so the state after a character in column 80 can
  // be set again.
  if (row < 1 || row > kTextRows || column < 1 || column > kPendingWrapColumn) {
    throw ReportedError(message::kIllegalFunctionCall, where);
  }
  row_ = row;
  column_ = column;
}

bool Screen::takePicture(const Raster& raster, const Palette& palette, std::uint32_t rows,
                         const std::optional<CellMark>& mark) {
  constexpr std::size_t kBand = std::size_t{kGlyphHeight} * kScreenWidth;
  if (rows == 0 && palette == palette_ && mark == mark_) return false;
  for (int row = 0; row < kTextRows; ++row) {
    if ((rows >> row & 1) == 0) continue;
    std::memcpy(&raster_[row * kBand], &raster[row * kBand], kBand);
    changed(row * kGlyphHeight, row * kGlyphHeight + kGlyphHeight - 1);
  }
  if (palette != palette_) changed();
  palette_ = palette;
  mark_ = mark;
  return true;
}

void Screen::changed(int top, int bottom) {
  ++generation_;
  mark_.reset();
  top = std::max(top, 0);
  bottom = std::min(bottom, kScreenHeight - 1);
  for (int row = top / kGlyphHeight; top <= bottom && row <= bottom / kGlyphHeight; ++row) {
    row_generations_[row] = generation_;
  }
}

std::uint32_t Screen::rowsChangedSince(std::uint64_t generation) const {
  std::uint32_t rows = 0;
  for (int row = 0; row < kTextRows; ++row) {
    // Strictly greater, so rows stamped at the generation the caller already showed are left out.
    // A new screen reports none for generation 0.
    if (row_generations_[row] > generation) rows |= 1u << row;
  }
  return rows;
}

std::uint8_t Screen::pixel(int x, int y, SourcePlace where) const {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) {
    throw ReportedError(message::kIllegalFunctionCall, where);
  }
  return raster_[y * kScreenWidth + x];
}

std::uint8_t* Screen::cellPixels(int row, int column, int colour, const SourcePlace& where) {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns || colour < 0 ||
      colour > 15) {
    throw ReportedError(message::kIllegalFunctionCall, where);
  }
  // Cell (25, 80) starts at 24*8960 + 79*8 = 215672, and its last pixel, 13 lines down and 7 to
  // the right, is 223999, the raster's final byte. The checks above keep the callers' unchecked
  // writes inside.
  return &raster_[(row - 1) * kRowPixels + (column - 1) * 8];
}

inline void Screen::paintGlyphPixels(int row, int column, std::uint8_t code, int colour) {
  const std::uint8_t* bits = glyph(code);
  std::uint8_t* cell = &raster_[(row - 1) * kRowPixels + (column - 1) * 8];
  const std::uint64_t ink = everyByte(static_cast<std::uint8_t>(colour));
  for (int y = 0; y < 14; ++y) {
    const std::uint64_t pixels = kRowMasks[bits[y]] & ink;
    std::memcpy(cell + y * kScreenWidth, &pixels, sizeof pixels);
  }
}

inline void Screen::paintGlyph(int row, int column, std::uint8_t code, int colour) {
  paintGlyphPixels(row, column, code, colour);
  changedRow(row - 1);
}

void Screen::paintCell(int row, int column, std::uint8_t code, int colour, SourcePlace where) {
  cellPixels(row, column, colour, where);
  paintGlyph(row, column, code, colour);
}

// The same call twice restores the cell; in between, colour 15 over a pixel of 12 shows 3. Pixels
// outside the glyph's set bits stay as they are.
void Screen::xorCell(int row, int column, std::uint8_t code, int colour, SourcePlace where) {
  const std::uint8_t* bits = glyph(code);
  std::uint8_t* cell = cellPixels(row, column, colour, where);
  const std::uint64_t ink = everyByte(static_cast<std::uint8_t>(colour));
  for (int y = 0; y < 14; ++y) {
    std::uint64_t pixels;
    std::memcpy(&pixels, cell + y * kScreenWidth, sizeof pixels);
    pixels ^= kRowMasks[bits[y]] & ink;
    std::memcpy(cell + y * kScreenWidth, &pixels, sizeof pixels);
  }
  changedRow(row - 1);
}

void Screen::toggleMark(const CellMark& mark, SourcePlace where) {
  const bool standing = mark_ == mark;
  xorCell(mark.row, mark.column, mark.code, mark.colour, where);
  if (!standing) mark_ = mark;
}

void Screen::scrollWholeScreen() {
  // The regions overlap, which memmove allows and memcpy does not. Row 25 moves too, unlike in
  // newLine, and the cursor stays.
  std::memmove(raster_.data(), raster_.data() + kRowPixels, raster_.size() - kRowPixels);
  std::memset(raster_.data() + raster_.size() - kRowPixels, 0, kRowPixels);
  changed();
}

void Screen::paintCharacter(std::uint8_t code) {
  if (column_ >= kPendingWrapColumn) newLine();
  // The cursor stands on the grid here and the text colour is one of the
  // sixteen: nothing to check.
  paintGlyph(row_, column_, code, colour_);
  ++column_;
}

void Screen::newLine() {
  column_ = 1;
  // From row 25 the cursor goes to row 24, and the scroll below follows.
  if (row_ > kViewportBottom) row_ = kViewportBottom;
  if (row_ < kViewportBottom) {
    ++row_;
    return;
  }
  // Text rows 2-24 move up to rows 1-23 with whatever is drawn there; row 24
  // is cleared and row 25 stays as it is.
  std::memmove(raster_.data(), raster_.data() + kRowPixels,
               static_cast<std::size_t>(kRowPixels) * (kViewportBottom - 1));
  std::memset(raster_.data() + kRowPixels * (kViewportBottom - 1), 0, kRowPixels);
  changed(0, kViewportBottom * kGlyphHeight - 1);
}

namespace {

// The codes that writeText paints; the others move the cursor, clear the
// screen or sound the bell.
constexpr std::array<bool, 256> kPainted = [] {
  std::array<bool, 256> painted{};
  painted.fill(true);
  for (const int code : {7, 9, 10, 11, 12, 13, 28, 29, 30, 31}) painted[code] = false;
  return painted;
}();

}  // namespace

void Screen::writeText(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<std::uint8_t>(text[i]);
    if (kPainted[code] && column_ < kPendingWrapColumn) {
      // The characters that go on the cursor's row, painted in one go.
      const int row = row_;
      for (;;) {
        paintGlyphPixels(row, column_, static_cast<std::uint8_t>(text[i]), colour_);
        ++column_;
        if (i + 1 == text.size() || column_ == kPendingWrapColumn ||
            !kPainted[static_cast<std::uint8_t>(text[i + 1])]) {
          break;
        }
        ++i;
      }
      changedRow(row - 1);
      continue;
    }
    switch (code) {
      case 7:
        beep();
        break;
      case 9:
        do {
          paintCharacter(' ');
        } while ((column_ - 1) % 8 != 0);
        break;
      case 10:
      case 13:
        newLine();
        break;
      case 11:
        row_ = 1;
        column_ = 1;
        break;
      case 12:
        clearScreen();
        break;
      case 28:
        if (column_ < kTextColumns) {
          ++column_;
        } else if (row_ < kViewportBottom) {
          column_ = 1;
          ++row_;
        }
        break;
      case 29:
        if (column_ > 1) {
          --column_;
        } else if (row_ > 1) {
          column_ = kTextColumns;
          --row_;
        }
        break;
      case 30:
        if (row_ > 1) --row_;
        break;
      case 31:
        if (row_ < kViewportBottom) ++row_;
        break;
      default:
        paintCharacter(code);
    }
  }
}

void Screen::itemFit(std::size_t length) {
  const std::size_t room = static_cast<std::size_t>(kTextColumns - (column_ - 1));
  // At column 75 there is room for 6 characters, so a longer text starts on a new row. At column 1
  // it stays, since a new row would offer no more, and paintCharacter wraps it. Control characters
  // count in the length too.
  if (length > room && column_ != 1) newLine();
}

void Screen::printLine(std::string_view text) {
  itemFit(text.size());
  writeText(text);
  newLine();
}

void Screen::printToNextZone(std::string_view text) {
  itemFit(text.size());
  writeText(text);
  const int k = 14 - ((column_ - 1) % 14);
  // The next 14-column zone must fit whole. After 3 characters k is 11 and the cursor moves to
  // column 15; from column 60 k is 11 too, but 21 columns are left where 25 are needed, so a new
  // row starts.
  if (kTextColumns - (column_ - 1) >= k + 14) {
    for (int i = 0; i < k; ++i) paintCharacter(' ');
  } else {
    newLine();
  }
}

void Screen::printNumberLine(float value) {
  printLine(displayForm(value));
}

void Screen::print(std::span<const ScreenText> texts) {
  for (const ScreenText& t : texts) {
    locate(t.row, t.column);
    setColour(t.colour, 0);
    // printLine ends with newLine, so a text placed in row 24 or 25 scrolls rows 1-24 up by one.
    printLine(t.text);
  }
}

void Screen::beep() {
  // Calling an empty std::function would throw.
  if (bell_) bell_();
}

}  // namespace angulon
