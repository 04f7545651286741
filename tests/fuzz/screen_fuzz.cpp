// Screen operations with random arguments. Each operation either raises
// "Illegal function call" and leaves the screen as it was, or does its work
// within the raster: a line's pixels lie within the band its quarter-pixel
// stepping allows around the exact line and cover it, boxes and fills change
// exactly their pixels (clipped), texts leave the cursor on the grid.
// AddressSanitizer catches a write outside the raster.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "console/error.h"
#include "console/screen.h"
#include "tests/fuzz/fuzz_support.h"

namespace angulon {
namespace {

using fuzz::Input;
using fuzz::literal;

// figure uses this to decide whether a call may be refused and whether its pixels can be checked.
// The parameter is long long so that a value is compared before anything narrows it.
constexpr bool isInt16(long long v) {
  return v >= std::numeric_limits<std::int16_t>::min() &&
         v <= std::numeric_limits<std::int16_t>::max();
}

// The limits are half-open: x runs from 0 to kScreenWidth - 1, and y likewise. Positions worked
// out for a line can lie far outside them.
bool onScreen(long long x, long long y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

// A coordinate: mostly near the screen, sometimes any 16-bit value, rarely
// beyond 16 bits.
int coordinate(Input& in, int size) {
  const std::uint8_t kind = in.byte();
  // Of the 256 values of the first byte, 200 lead here, 52 to a 16-bit value and 4 to a 32-bit
  // one. The last kind can still happen to fit 16 bits, so figure tests the value itself.
  if (kind < 200) return in.between(-40, size + 40);
  if (kind < 252) return static_cast<std::int16_t>(in.word());
  return static_cast<int>(in.quad());
}

// A small argument near its valid range [low, high], or any 16-bit value.
int argument(Input& in, int low, int high) {
  const std::uint8_t kind = in.byte();
  // The remainder runs from 0 to high - low + 4, so the result runs from low - 2 to high + 2. For
  // a colour, 0 to 15, the divisor is 20: kind 0 gives -2, kind 2 gives 0 and kind 19 gives 17.
  if (kind < 240) return low - 2 + kind % (high - low + 5);
  return static_cast<std::int16_t>(in.word());
}

std::string text(Input& in) {
  // At most 119 characters, enough to run past a row of 80 columns. The text is shorter when the
  // input ends first.
  const std::size_t length = in.byte() % 120;
  std::string t;
  for (std::size_t i = 0; i < length && !in.empty(); ++i) t += static_cast<char>(in.byte());
  return t;
}

// The codes for which the plain cursor count in writing does not hold. Other bytes, 8 and 27
// included, are taken to fill one cell.
bool isControl(char c) {
  switch (static_cast<std::uint8_t>(c)) {
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 28:
    case 29:
    case 30:
    case 31:
      return true;
    default:
      return false;
  }
}

// Bits 0 to 2 add 0xAA to a channel and bits 3 to 5 add 0x55, so the sum is at most 0xFF. Code 38
// (binary 100110) gives 0xFF, 0xAA, 0.
Rgb colourOfCode(int code) {
  auto channel = [code](int two_thirds, int one_third) {
    return static_cast<std::uint8_t>(((code >> two_thirds) & 1 ? 0xAA : 0) +
                                     ((code >> one_third) & 1 ? 0x55 : 0));
  };
  return Rgb{channel(2, 5), channel(1, 4), channel(0, 3)};
}

struct State {
  Raster raster;
  Palette palette;
  int row, column, colour;
};

// One Screen lives through the steps of an input, so an operation starts from whatever the earlier
// ones left: a changed palette, a row half full, a cursor waiting to wrap. A step copies the
// state, runs one operation and compares the screen with the copy.
class ScreenRun {
 public:
  // The callback keeps `this` and counts into bells_, so the object must stay at one address while
  // the screen lives.
  ScreenRun() : screen_(std::make_unique<Screen>([this] { ++bells_; })) {
    screen_->setGraphicsScreen();
  }

  void step(Input& in) {
    // The copy must be taken before the operation runs, or the checks would compare with an
    // earlier step. State is filled by position, so the order of its fields matters.
    before_ = State{screen_->raster(), screen_->palette(), screen_->row(), screen_->column(),
                    screen_->colour()};
    switch (in.byte() % 12) {
      case 0:
      case 1:
        figure(in, Figure::kLine);
        break;
      case 2:
        figure(in, Figure::kBox);
        break;
      case 3:
        figure(in, Figure::kFill);
        break;
      case 4:
        locate(in);
        break;
      case 5:
        setColour(in);
        break;
      case 6:
      case 7:
      case 8:
        writing(in);
        break;
      case 9: {
        // Any bit pattern can come up, NaN, infinities and subnormal numbers included. The printed
        // digits are not judged, just where the cursor ends.
        const float value = std::bit_cast<float>(in.quad());
        screen_->printNumberLine(value);
        cursorOnGrid("printNumberLine");
        FUZZ_CHECK(screen_->column() == 1, "printNumberLine ends in column 1");
        break;
      }
      case 10:
        newLine();
        break;
      case 11:
        screen_->clearScreen();
        FUZZ_CHECK(fuzz::allZero(screen_->raster().data(), screen_->raster().size()),
                   "clearScreen left pixels");
        FUZZ_CHECK(screen_->row() == 1 && screen_->column() == 1, "clearScreen cursor");
        break;
    }
  }

  // Runs once, after the last step, and holds the final screen to the colour numbers 0 to 15.
  FUZZ_ORACLE void finish() const {
    for (std::size_t i = 0; i < screen_->raster().size(); ++i) {
      FUZZ_CHECK(screen_->raster()[i] <= 15, "pixel " + std::to_string(i) + " has colour " +
                                                 std::to_string(screen_->raster()[i]));
    }
  }

 private:
  enum class Figure { kLine, kBox, kFill };

  // Runs an operation that must raise "Illegal function call" exactly when
  // `bad`, with no effect then; true when it ran.
  template <typename Operation>
  bool guarded(bool bad, bool may_raise, const std::string& call, Operation operation) {
    // A bad call must raise, a call with neither flag must not, and may_raise without `bad`
    // accepts both outcomes. Colour 16 is the first case; a line to x = 40000 in colour 3 is the
    // last. Exceptions of other types pass through.
    try {
      operation();
    } catch (const ReportedError& e) {
      FUZZ_CHECK(std::string(e.what()) == message::kIllegalFunctionCall,
                 call + " raised " + e.what());
      FUZZ_CHECK(bad || may_raise, call + " raised Illegal function call");
      // Arguments must be checked before the first effect: a figure half drawn and then refused
      // fails here.
      unchanged(call);
      return false;
    }
    FUZZ_CHECK(!bad, call + " raised nothing");
    return true;
  }

  FUZZ_ORACLE void unchanged(const std::string& call) const {
    FUZZ_CHECK(sameRaster(), call + " changed the raster");
    FUZZ_CHECK(screen_->palette() == before_.palette, call + " changed the palette");
    FUZZ_CHECK(screen_->row() == before_.row && screen_->column() == before_.column &&
                   screen_->colour() == before_.colour,
               call + " moved the cursor or changed the colour");
  }

  void cursorOnGrid(const std::string& call) const {
    // kPendingWrapColumn counts as on the grid: the cursor waits there after a full row until the
    // next character takes it to the next one.
    FUZZ_CHECK(screen_->row() >= 1 && screen_->row() <= kTextRows && screen_->column() >= 1 &&
                   screen_->column() <= kPendingWrapColumn,
               call + " left the cursor at " + std::to_string(screen_->row()) + "," +
                   std::to_string(screen_->column()));
  }

  void figure(Input& in, Figure kind) {
    // The values are read one statement at a time because C++ does not fix the order in which a
    // call's arguments are evaluated, and the same input must give the same call in every build.
    const int x1 = coordinate(in, kScreenWidth);
    const int y1 = coordinate(in, kScreenHeight);
    const int x2 = coordinate(in, kScreenWidth);
    const int y2 = coordinate(in, kScreenHeight);
    const int colour = argument(in, 0, 15);
    // Indexed by the value of Figure, so the names must keep the order of its enumerators.
    const char* names[] = {"drawLine", "drawBox", "fillBox"};
    const std::string call = std::string(names[static_cast<int>(kind)]) + "(" + std::to_string(x1) +
                             ", " + std::to_string(y1) + ", " + std::to_string(x2) + ", " +
                             std::to_string(y2) + ", " + std::to_string(colour) + ")";
    const bool coordinates = isInt16(x1) && isInt16(y1) && isInt16(x2) && isInt16(y2);
    const bool bad = colour < 0 || colour > 15;
    // Coordinates beyond 16 bits are no coordinates of the screen: such a
    // call may be refused.
    const bool ran = guarded(bad, !coordinates, call, [&] {
      switch (kind) {
        case Figure::kLine:
          screen_->drawLine(x1, y1, x2, y2, colour);
          break;
        case Figure::kBox:
          screen_->drawBox(x1, y1, x2, y2, colour);
          break;
        case Figure::kFill:
          screen_->fillBox(x1, y1, x2, y2, colour);
          break;
      }
    });
    // guarded has already checked a refused call. One that ran with a coordinate beyond 16 bits
    // has no expected picture, so its pixels are not compared.
    if (!ran || !coordinates) return;
    FUZZ_CHECK(screen_->row() == before_.row && screen_->column() == before_.column,
               call + " moved the cursor");
    const auto c = static_cast<std::uint8_t>(colour);
    switch (kind) {
      case Figure::kLine:
        checkLine(call, x1, y1, x2, y2, c);
        break;
      case Figure::kBox:
        checkBox(call, x1, y1, x2, y2, c);
        break;
      case Figure::kFill:
        checkFill(call, x1, y1, x2, y2, c);
        break;
    }
  }

  // The pixels of a line from the end with the smaller x: along the major
  // axis one pixel per step, its minor offset j within [t - 1/4, t + 3/4] of
  // the exact offset t (the minor coordinate steps once the line has passed
  // a quarter of a pixel).
  struct Line {
    // major is the number of steps after the first pixel, minor the whole sideways offset, never
    // more than major, and sign is -1 when y falls along the line. With 16-bit ends, 4 * i * minor
    // in band can reach 4 * 65535 * 65535 = 17179344900, too much for 32 bits.
    long long x1, y1, major, minor, sign;
    bool x_major;

    Line(long long ax, long long ay, long long bx, long long by) {
      // The swap makes dx non-negative and the result independent of the direction given. (10,
      // 5)-(2, 8) becomes a start at (2, 8) with dx 8 and dy -3: sign -1, x_major, major 8, minor
      // 3.
      if (ax > bx) {
        std::swap(ax, bx);
        std::swap(ay, by);
      }
      x1 = ax;
      y1 = ay;
      const long long dx = bx - ax;
      const long long dy = by - ay;
      sign = dy < 0 ? -1 : 1;
      // An exact diagonal counts as y-major. Its band holds just the offset i, so both readings
      // give the same pixels.
      x_major = std::llabs(dy) < dx;
      major = std::max(dx, std::llabs(dy));
      minor = std::min(dx, std::llabs(dy));
    }
    // The band of minor offsets at step i, as [low, high].
    std::pair<long long, long long> band(long long i) const {
      // A single point has no steps, and the divisor below would be 0.
      if (major == 0) return {0, 0};
      // The exact offset is t = i * minor / major; scaling by 4 * major keeps both bounds in whole
      // numbers. Major 8, minor 3 and i = 2 give scaled 24, low 16, high 48 and d 32, so the band
      // is [1, 1] around t = 0.75.
      const long long scaled = 4 * i * minor;  // 4 * major * t
      const long long low = scaled - major;
      const long long high = scaled + 3 * major;
      const long long d = 4 * major;
      // The low bound is rounded up and the high one down. Division truncates towards zero, which
      // already rounds a negative low up, hence the two forms. The band is exactly one wide, so it
      // holds one offset, or two when t ends in 1/4: major 4, minor 1, i = 1 gives [0, 1].
      return {low >= 0 ? (low + d - 1) / d : -((-low) / d), high / d};
    }
    // Step i and minor offset j of a pixel, if it lies on the line's steps.
    bool covers(long long x, long long y) const {
      const long long i = x_major ? x - x1 : (y - y1) * sign;
      const long long j = x_major ? (y - y1) * sign : x - x1;
      if (i < 0 || i > major) return false;
      const auto [low, high] = band(i);
      return j >= low && j <= high;
    }
    // The inverse of covers; the result may lie off the screen.
    std::pair<long long, long long> at(long long i, long long j) const {
      return x_major ? std::pair{x1 + i, y1 + sign * j} : std::pair{x1 + j, y1 + sign * i};
    }
  };

  FUZZ_ORACLE void checkLine(const std::string& call, int x1, int y1, int x2, int y2,
                             std::uint8_t c) const {
    // Both passes are needed: drawing nothing would pass the first, and filling the whole screen
    // with the colour would pass the second.
    const Line line(x1, y1, x2, y2);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        // A pixel that already had colour c does not show whether it was drawn, so the first pass
        // judges changes and the second asks for the colour.
        if (now(x, y) != old(x, y)) {
          FUZZ_CHECK(now(x, y) == c && line.covers(x, y),
                     call + " changed pixel " + std::to_string(x) + "," + std::to_string(y));
        }
      }
    }
    // Every step whose candidate pixels all lie on the screen shows one.
    const long long size = line.x_major ? kScreenWidth : kScreenHeight;
    const long long start = line.x_major ? line.x1 : line.y1;
    // Runs over screen positions and not over steps, since a line can have 65535 steps with few of
    // them visible. For a y-major line from y = 100 with sign -1, position 97 is step 3.
    for (long long k = 0; k < size; ++k) {
      const long long i = line.x_major ? k - start : (k - start) * line.sign;
      if (i < 0 || i > line.major) continue;
      const auto [low, high] = line.band(i);
      bool all_on_screen = true;
      bool shown = false;
      for (long long j = low; j <= high; ++j) {
        const auto [x, y] = line.at(i, j);
        // Where the band offers two pixels and one is off the screen, the line may have taken that
        // one, so the step is not demanded.
        if (!onScreen(x, y)) {
          all_on_screen = false;
        } else if (now(x, y) == c) {
          shown = true;
        }
      }
      FUZZ_CHECK(!all_on_screen || shown, call + " left out step " + std::to_string(i));
    }
  }

  // The sides of a box: (x1, y1)-(x2, y1), (x2, y1)-(x2, y2), (x2, y2)-(x1, y2), (x1, y2)-(x1, y1).
  FUZZ_ORACLE void checkBox(const std::string& call, int x1, int y1, int x2, int y2,
                            std::uint8_t c) const {
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        // A side off the screen matches no pixel here, which is how clipping is expected to look.
        // The sides are level or upright, so there is no leeway as there is for a sloping line.
        const bool on_side = ((y == y1 || y == y2) && x >= left && x <= right) ||
                             ((x == x1 || x == x2) && y >= top && y <= bottom);
        if (on_side) {
          FUZZ_CHECK(now(x, y) == c,
                     call + " left out pixel " + std::to_string(x) + "," + std::to_string(y));
        } else {
          FUZZ_CHECK(now(x, y) == old(x, y), call + " changed pixel " + std::to_string(x) + "," +
                                                 std::to_string(y) + " off its sides");
        }
      }
    }
  }

  FUZZ_ORACLE void checkFill(const std::string& call, int x1, int y1, int x2, int y2,
                             std::uint8_t c) const {
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        // Both ends count and the corners may come in any order, so equal corners give one pixel.
        const bool inside = x >= std::min(x1, x2) && x <= std::max(x1, x2) &&
                            y >= std::min(y1, y2) && y <= std::max(y1, y2);
        FUZZ_CHECK(now(x, y) == (inside ? c : old(x, y)),
                   call + " pixel " + std::to_string(x) + "," + std::to_string(y));
      }
    }
  }

  FUZZ_ORACLE bool sameRaster() const {
    return fuzz::sameBytes(screen_->raster().data(), before_.raster.data(), before_.raster.size());
  }

  // The pixel now and before the operation.
  [[gnu::always_inline]] std::uint8_t now(long long x, long long y) const {
    // One byte per pixel, row after row. The position is not checked here: the callers stay within
    // the screen, and checkLine asks onScreen first.
    return screen_->raster()[static_cast<std::size_t>(y * kScreenWidth + x)];
  }
  [[gnu::always_inline]] std::uint8_t old(long long x, long long y) const {
    return before_.raster[static_cast<std::size_t>(y * kScreenWidth + x)];
  }

  void locate(Input& in) {
    const int row = argument(in, 1, kTextRows);
    const int column = argument(in, 1, kTextColumns);
    // Bits 0 to 2 decide which optional arguments are given. A stop without a start must be
    // refused, so a value whose low bits are 100 is bad whatever the row and column are.
    const std::uint8_t given = in.byte();
    std::optional<int> visible, start, stop;
    if (given & 1) visible = argument(in, 0, 1);
    if (given & 2) start = argument(in, 0, 31);
    if (given & 4) stop = argument(in, 0, 31);
    const bool bad = row < 1 || row > 25 || column < 1 || column > 80 ||
                     (visible && *visible != 0 && *visible != 1) ||
                     (start && (*start < 0 || *start > 31)) ||
                     (stop && (*stop < 0 || *stop > 31)) || (stop && !start);
    const std::string call = "locate(" + std::to_string(row) + ", " + std::to_string(column) +
                             ", given " + std::to_string(given & 7) + ")";
    if (guarded(bad, false, call, [&] { screen_->locate(row, column, visible, start, stop); })) {
      FUZZ_CHECK(screen_->row() == row && screen_->column() == column, call + " cursor");
      FUZZ_CHECK(sameRaster(), call + " changed the raster");
    }
  }

  void setColour(Input& in) {
    const int foreground = argument(in, 0, 15);
    std::optional<int> background;
    if (in.byte() & 1) background = argument(in, 0, 63);
    const bool bad =
        foreground < 0 || foreground > 15 || (background && (*background < 0 || *background > 63));
    const std::string call = "setColour(" + std::to_string(foreground) + ", " +
                             (background ? std::to_string(*background) : "none") + ")";
    if (guarded(bad, false, call, [&] { screen_->setColour(foreground, background); })) {
      FUZZ_CHECK(screen_->colour() == foreground, call + " colour");
      // Entry 0 alone may change. Pixels hold colour numbers, so a new background shows through
      // the palette and leaves the raster as it was.
      Palette expected = before_.palette;
      if (background) expected[0] = colourOfCode(*background);
      FUZZ_CHECK(screen_->palette() == expected, call + " palette");
      FUZZ_CHECK(sameRaster(), call + " changed the raster");
    }
  }

  void writing(Input& in) {
    const std::uint8_t kind = in.byte() % 3;
    const std::string t = text(in);
    const int bells = bells_;
    const char* names[] = {"printLine", "printToNextZone", "writeText"};
    const std::string call = std::string(names[kind]) + "(" + literal(t) + ") at " +
                             std::to_string(before_.row) + "," + std::to_string(before_.column);
    switch (kind) {
      case 0:
        screen_->printLine(t);
        FUZZ_CHECK(screen_->column() == 1,
                   call + " ends in column " + std::to_string(screen_->column()));
        break;
      case 1: {
        screen_->printToNextZone(t);
        const int c = screen_->column();
        // The stops lie 14 columns apart. None beyond 57 is accepted, although the row goes on to
        // column 80.
        FUZZ_CHECK(c == 1 || c == 15 || c == 29 || c == 43 || c == 57,
                   call + " ends in column " + std::to_string(c));
        break;
      }
      case 2:
        screen_->writeText(t);
        if (std::none_of(t.begin(), t.end(), isControl)) {
          // Plain characters: each goes to the next cell, wrapping from the
          // pending-wrap column to the next row (rows 24 and 25 scroll).
          int row = before_.row, column = before_.column;
          for (std::size_t i = 0; i < t.size(); ++i) {
            // The wrap comes before a character is placed, not after. From two columns before
            // kPendingWrapColumn, two characters stop there with the row unchanged, and a third
            // ends in column 2 of the next row.
            if (column == kPendingWrapColumn) {
              row = std::min(row + 1, kViewportBottom);
              column = 1;
            }
            ++column;
          }
          FUZZ_CHECK(screen_->row() == row && screen_->column() == column,
                     call + " ends at " + std::to_string(screen_->row()) + "," +
                         std::to_string(screen_->column()) + ", expected " + std::to_string(row) +
                         "," + std::to_string(column));
        }
        break;
    }
    cursorOnGrid(call);
    // bells_ counts over the whole run, so the difference is what this text rang: once for each
    // code 7 in it.
    FUZZ_CHECK(bells_ - bells == std::count(t.begin(), t.end(), '\a'), call + " bells");
    FUZZ_CHECK(screen_->colour() == before_.colour, call + " changed the colour");
  }

  void newLine() {
    screen_->newLine();
    const int row = before_.row;
    // From row 24 and from row 25 alike, the cursor ends in row 24.
    FUZZ_CHECK(screen_->column() == 1 && screen_->row() == std::min(row + 1, kViewportBottom),
               "newLine from row " + std::to_string(row));
    if (row < kViewportBottom) {
      FUZZ_CHECK(sameRaster(), "newLine changed the raster");
      return;
    }
    // Rows 2-24 move up, row 24 is cleared, row 25 stays.
    constexpr std::size_t kRow = kScreenWidth * 14;
    const std::uint8_t* now = screen_->raster().data();
    const std::uint8_t* old = before_.raster.data();
    // The old side starts one text row further on, so new row 1 is compared with old row 2, and so
    // on for 23 rows. With the two checks below, the whole raster is covered.
    FUZZ_CHECK(fuzz::sameBytes(now, old + kRow, kRow * 23), "newLine: rows 1-23");
    FUZZ_CHECK(fuzz::allZero(now + kRow * 23, kRow), "newLine: row 24");
    FUZZ_CHECK(fuzz::sameBytes(now + kRow * 24, old + kRow * 24, kRow), "newLine: row 25");
  }

  int bells_ = 0;
  std::unique_ptr<Screen> screen_;
  // Holds nothing meaningful until step fills it, so the checks that read it belong inside a step.
  State before_;
};

}  // namespace
}  // namespace angulon

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  angulon::fuzz::Input input(data, size);
  const auto run = std::make_unique<angulon::ScreenRun>();
  // The limit bounds the time spent on a long input, since a step copies and compares whole
  // rasters. Each input gets a fresh ScreenRun, so a failure can be repeated from its input alone.
  for (int steps = 0; steps < 64 && !input.empty(); ++steps) run->step(input);
  run->finish();
  return 0;
}
