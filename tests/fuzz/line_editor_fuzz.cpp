// The line editor fed random key streams on the headless console: line
// inputs of texts and numbers, one after another, until the keys run out or
// a break ends them. Checked: an entry never longer than 255 characters, a
// fitting number finite, the cursor on the grid, and a screen without a trace
// of the line-input cursor (every cell shows one allowed glyph in the text
// colour, or nothing). AddressSanitizer catches a write outside the raster.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/backends/headless/headless.h"
#include "console/console.h"
#include "console/error.h"
#include "console/font.h"
#include "console/system/program_files.h"
#include "tests/fuzz/fuzz_support.h"

namespace angulon {
namespace {

using fuzz::Input;
using fuzz::literal;
using Pattern = std::array<std::uint8_t, kGlyphHeight>;

Pattern patternOf(std::uint8_t code) {
  Pattern p;
  const std::uint8_t* bits = glyph(code);
  for (int y = 0; y < kGlyphHeight; ++y) p[y] = bits[y];
  return p;
}

Pattern exclusiveOr(const Pattern& a, const Pattern& b) {
  Pattern p;
  for (int y = 0; y < kGlyphHeight; ++y) p[y] = static_cast<std::uint8_t>(a[y] ^ b[y]);
  return p;
}

// The codes that may be typed or shown. A cell left with the line-input
// cursor drawn in it (by exclusive-or) shows a pattern that no allowed code
// has: the set is chosen so that no two allowed glyphs differ by exactly a
// cursor shape. Printable ASCII (the prompts and messages) is always in.
struct Alphabet {
  std::vector<std::uint8_t> typed;
  std::set<Pattern> shown;

  Alphabet() {
    const Pattern cursors[] = {patternOf(219), patternOf(220)};
    std::vector<Pattern> allowed = {Pattern{}};  // an empty cell
    auto fits = [&](std::uint8_t code) {
      const Pattern p = patternOf(code);
      for (const Pattern& other : allowed) {
        const Pattern difference = exclusiveOr(p, other);
        for (const Pattern& cursor : cursors) {
          if (difference == cursor) return false;
        }
      }
      return true;
    };
    auto add = [&](std::uint8_t code) {
      allowed.push_back(patternOf(code));
      typed.push_back(code);
    };
    for (int code = 32; code < 127; ++code) {
      FUZZ_CHECK(fits(static_cast<std::uint8_t>(code)),
                 "the glyph of " + std::to_string(code) + " differs from another by a cursor");
      add(static_cast<std::uint8_t>(code));
    }
    // The codes typed with Ctrl, and the upper half.
    std::vector<int> more = {1, 4, 15, 16, 17, 19, 22, 23, 24, 25, 26};
    for (int code = 127; code < 256; ++code) more.push_back(code);
    for (const int code : more) {
      if (fits(static_cast<std::uint8_t>(code))) add(static_cast<std::uint8_t>(code));
    }
    shown.insert(allowed.begin(), allowed.end());
  }
};

const Alphabet& alphabet() {
  static const Alphabet a;
  return a;
}

// Keys other than typed characters, as key script items.
const char* const kEditingKeys[] = {
    "{Code 2}",   "{Code 5}",    "{Code 6}",    "{Code 7}",    "{Code 8}",    "{Code 9}",
    "{Code 10}",  "{Code 11}",   "{Code 12}",   "{Code 14}",   "{Code 18}",   "{Code 20}",
    "{Code 21}",  "{Code 27}",   "{Code 28}",   "{Code 29}",   "{Code 30}",   "{Code 31}",
    "{Home}",     "{Up}",        "{PgUp}",      "{Left}",      "{Right}",     "{End}",
    "{Down}",     "{PgDn}",      "{Insert}",    "{Delete}",    "{Ctrl+Left}", "{Ctrl+Right}",
    "{Ctrl+End}", "{Ctrl+PgDn}", "{Ctrl+Home}", "{Shift+Tab}", "{F1}",        "{F2}",
    "{F10}",      "{F11}",       "{F12}",       "{Alt+X}",     "{Alt+Q}",
};

std::string typedItem(std::uint8_t code) {
  if (code >= 32 && code < 127 && code != '{') return std::string(1, static_cast<char>(code));
  return "{Code " + std::to_string(code) + "}";
}

// One key item from the input; `count` how often to repeat it.
std::string keyItem(Input& in, std::uint8_t b, int& count) {
  count = 1;
  if (b >= 0xE0 && b < 0xF0) {  // a repeated key: count, then the key
    count = in.byte();
    b = static_cast<std::uint8_t>(in.byte() % 0xE0);
  }
  if (b < 0xA0) return typedItem(alphabet().typed[b % alphabet().typed.size()]);
  if (b < 0xE0) return kEditingKeys[(b - 0xA0) % std::size(kEditingKeys)];
  switch (b) {
    case 0xF8:
      return "{Ctrl+C}";
    case 0xF9:
      return "{Ctrl+Break}";
    case 0xFA:
      return "{Shift}";
    case 0xFB:
      return "{Wait 50}";
    case 0xFC:
    case 0xFD:
      return "{Scan " + std::to_string(in.byte()) + "}";
    default:
      return "{Enter}";
  }
}

// The screen after the line inputs: nothing but allowed glyphs in the text
// colour. (The check itself is kept out of the fuzzer's coverage.)
FUZZ_ORACLE void checkScreen(const Screen& screen) {
  const auto colour = static_cast<std::uint8_t>(screen.colour());
  const std::uint8_t* raster = screen.raster().data();
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kTextColumns; ++column) {
      const std::uint8_t* cell =
          raster + (row - 1) * kGlyphHeight * kScreenWidth + (column - 1) * kGlyphWidth;
      Pattern p{};
      bool blank = true;
      for (int y = 0; y < kGlyphHeight; ++y) {
        std::uint64_t eight;
        std::memcpy(&eight, cell + y * kScreenWidth, sizeof eight);
        if (eight == 0) continue;
        blank = false;
        for (int x = 0; x < kGlyphWidth; ++x) {
          const std::uint8_t pixel = cell[y * kScreenWidth + x];
          FUZZ_CHECK(pixel == 0 || pixel == colour, "cell " + std::to_string(row) + "," +
                                                        std::to_string(column) + " has colour " +
                                                        std::to_string(pixel));
          if (pixel != 0) p[y] = static_cast<std::uint8_t>(p[y] | (0x80 >> x));
        }
      }
      if (blank) continue;
      FUZZ_CHECK(alphabet().shown.count(p) == 1, "cell " + std::to_string(row) + "," +
                                                     std::to_string(column) +
                                                     " shows no allowed glyph (cursor left?)");
    }
  }
}

void run(Input& in) {
  const std::uint8_t modes = in.byte();
  const int row = 1 + in.byte() % kTextRows;
  const int column = 1 + in.byte() % kTextColumns;
  const int colour = 1 + in.byte() % 15;
  std::string prompt;
  for (std::size_t n = in.byte() % 24; n > 0; --n) {
    prompt += static_cast<char>(32 + in.byte() % 95);
  }
  std::string script;
  for (std::size_t items = 0; !in.empty() && items < 4000;) {
    int count = 1;
    const std::string item = keyItem(in, in.byte(), count);
    for (int i = 0; i < count; ++i) script += item;
    items += static_cast<std::size_t>(count);
  }

  auto platform = HeadlessPlatform::fromText(script, "1994-02-03 09:05:07.49");
  Console console(*platform, diskProgramStarter(), "/nonexistent");
  console.setGraphicsScreen();
  console.setColour(colour);
  console.locate(row, column);
  const std::string what = "script " + literal(script) + " prompt " + literal(prompt);
  const Screen& shown = console.screen();
  try {
    for (unsigned input = 0;; ++input) {
      if (modes >> (input % 8) & 1) {
        const float value = console.inputNumber(prompt);
        FUZZ_CHECK(std::isfinite(value), what + ": inputNumber gave " + std::to_string(value));
      } else {
        const std::string text = console.inputLine(prompt);
        FUZZ_CHECK(text.size() <= 255,
                   what + ": inputLine gave " + std::to_string(text.size()) + " characters");
      }
      FUZZ_CHECK(shown.column() == 1 && shown.row() >= 1 && shown.row() <= kViewportBottom,
                 what + ": after the input the cursor is at " + std::to_string(shown.row()) + "," +
                     std::to_string(shown.column()));
    }
  } catch (const InputExhausted&) {
  } catch (const BreakRequest&) {
  }
  FUZZ_CHECK(shown.row() >= 1 && shown.row() <= kTextRows && shown.column() >= 1 &&
                 shown.column() <= kPendingWrapColumn,
             what + ": the cursor ends at " + std::to_string(shown.row()) + "," +
                 std::to_string(shown.column()));
  checkScreen(shown);
}

}  // namespace
}  // namespace angulon

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  angulon::fuzz::Input input(data, size);
  angulon::run(input);
  return 0;
}
