#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/cells.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/font.h"
#include "console/system/program_files.h"
#include "tests/support/run.h"

namespace angulon {
namespace {

using test::ColourRaster;
using test::runScript;
using test::ScriptRun;

constexpr const char* kModule = "INPUTEST";

// The 25 rows of the screen as text; rows[r] is row r (rows[0] is unused).
std::vector<std::string> rowsOf(const ColourRaster& raster) {
  std::vector<std::string> rows{""};
  std::istringstream in(test::screenText(raster));
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  rows.resize(kTextRows + 1);
  return rows;
}
std::vector<std::string> rowsOf(const ScriptRun& run) {
  return rowsOf(test::rasterOf(run.screen()));
}

// `length` cells from a position, continuing on the following rows, as
// UTF-8.
std::string cellsFrom(const ColourRaster& raster, int row, int column, int length) {
  std::string out;
  while (length > 0) {
    const int n = std::min(length, kTextColumns - column + 1);
    out += test::textAt(raster, row, column, n);
    length -= n;
    ++row;
    column = 1;
  }
  return out;
}

// A text of code page 437 codes padded with blanks, as the screen shows it.
std::string shown(const std::string& text, std::size_t cells) {
  std::string padded = text;
  padded.resize(std::max(cells, text.size()), ' ');
  return cp437ToUtf8(padded);
}

struct LineRun {
  ScriptRun run;
  std::string got;
  int row_after = 0;  // the text cursor after the input
  int column_after = 0;
};

// Runs one inputLine at a position of the graphics screen in a colour.
LineRun lineInput(const std::string& keys, int row = 5, int column = 1,
                  const std::string& prompt = "", int colour = 15) {
  LineRun r;
  r.run = runScript(
      kModule,
      [&](Console& c) {
        c.setGraphicsScreen();
        c.setColour(colour);
        c.locate(row, column);
        r.got = c.inputLine(prompt);
        r.row_after = c.screen().row();
        r.column_after = c.screen().column();
      },
      keys);
  return r;
}

// The screen's text as the clipboard gets it, taken at each {Shot} of a
// line input: the cursor's mark is left out, and the character under it
// shows as it is.
TEST(InputLineTest, TheCopiedTextLeavesOutTheCursor) {
  std::map<std::string, std::string> copied, plain;
  auto display = HeadlessPlatform::fromText(
      "12{Shot end}{Left}{Shot on}{Insert}{Shot insert}{Home}{Shot first}{Enter}",
      test::kTestClock);
  display->setShotHandler([&](const std::string& name, const Screen& screen) {
    copied[name] = screenLines(screen.raster(), U' ', screen.mark());
    plain[name] = screenLines(screen.raster());
  });
  Console console(*display, diskProgramStarter(), ANGULON_BIN_DIR);
  runOnConsole(console, kModule, [](Console& c) {
    c.setGraphicsScreen();
    c.setColour(14);
    c.locate(5, 1);
    c.inputLine("Value");
  });
  const auto row5 = [](const std::string& text) {
    std::istringstream in(text);
    std::string line;
    for (int row = 1; row <= 5; ++row) std::getline(in, line);
    return line;
  };
  // As drawn, the cursor shows: a block after the entry, the 2 inverted.
  EXPECT_EQ(row5(plain["end"]), "Value? 12\u2588");
  EXPECT_EQ(row5(plain["on"]), "Value? 1");
  for (const char* shot : {"end", "on", "insert", "first"}) {
    SCOPED_TRACE(shot);
    EXPECT_EQ(row5(copied[shot]), "Value? 12");
  }
}

TEST(InputLineTest, ReturnsTheTypedText) {
  struct Case {
    std::string keys;
    std::string expected;
  } const cases[] = {
      {"  Yes  {Enter}", "Yes"}, {"\"a,b\"{Enter}", "a,b"}, {"\"  a b  \"  {Enter}", "  a b  "},
      {"\"open{Enter}", "open"}, {"{Enter}", ""},           {"   {Enter}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const LineRun r = lineInput(c.keys, 5, 10, "Name");
    EXPECT_EQ(r.run.outcome.status, 0);
    EXPECT_EQ(r.got, c.expected);
    EXPECT_EQ(r.run.platform->bells(), 0);
    // The prompt and the mark, then the echo; the cursor ends on the next
    // row.
    EXPECT_EQ(test::textAt(r.run.screen(), 5, 1, 15), "         Name? ");
    EXPECT_EQ(r.row_after, 6);
    EXPECT_EQ(r.column_after, 1);
    EXPECT_EQ(rowsOf(r.run)[7], "");
  }
}

TEST(InputLineTest, MoreThanOneItemAsksAgain) {
  struct Case {
    std::string keys;
  } const cases[] = {{"a,b{Enter}"}, {"\"a\"b{Enter}"}, {"\"a\",{Enter}"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const LineRun r = lineInput(c.keys + "ok{Enter}", 5, 10, "Name");
    EXPECT_EQ(r.got, "ok");
    const auto rows = rowsOf(r.run);
    EXPECT_EQ(rows[5], "         Name? " + c.keys.substr(0, c.keys.size() - 7));
    EXPECT_EQ(rows[6], "");
    EXPECT_EQ(rows[7], "Redo from start");
    EXPECT_EQ(rows[8], "Name? ok");
    EXPECT_EQ(rows[9], "");
    EXPECT_EQ(r.row_after, 9);
  }
}

TEST(InputLineTest, AskingAgainAtTheBottomScrolls) {
  std::string got;
  const ScriptRun run = runScript(
      kModule,
      [&](Console& c) {
        c.setGraphicsScreen();
        c.locate(5, 1);
        c.writeText("marker");
        c.locate(25, 1);
        c.writeText("row 25");
        c.locate(23, 1);
        got = c.inputLine("");
      },
      "a,b{Enter}ok{Enter}");
  EXPECT_EQ(got, "ok");
  const auto rows = rowsOf(run);
  // Three scrolls: two while asking again, one after the second entry.
  EXPECT_EQ(rows[2], "marker");
  EXPECT_EQ(rows[20], "? a,b");
  EXPECT_EQ(rows[21], "");
  EXPECT_EQ(rows[22], "Redo from start");
  EXPECT_EQ(rows[23], "? ok");
  EXPECT_EQ(rows[24], "");
  EXPECT_EQ(rows[25], "row 25");
  EXPECT_EQ(run.screen().row(), 24);
}

TEST(InputNumberTest, ReadsTheNumberOrAsksAgain) {
  struct Case {
    std::string keys;
    float expected;
    std::vector<std::string> rows;  // from the entry's row (5) on
  } const cases[] = {
      {"1 2{Enter}", 12.0f, {"? 1 2", ""}},
      {"-{Enter}", 0.0f, {"? -", ""}},
      {"{Enter}", 0.0f, {"?", ""}},
      {"  -2.5E1 {Enter}", -25.0f, {"?   -2.5E1", ""}},
      {"7%{Enter}", 7.0f, {"? 7%", ""}},
      {"12abc{Enter}3{Enter}", 3.0f, {"? 12abc", "", "Redo from start", "? 3", ""}},
      {"1,2{Enter}3{Enter}", 3.0f, {"? 1,2", "", "Redo from start", "? 3", ""}},
      {"-x{Enter}3{Enter}", 3.0f, {"? -x", "", "Redo from start", "? 3", ""}},
      {"1E39{Enter}3{Enter}", 3.0f, {"? 1E39", "", "Overflow", "Redo from start", "? 3", ""}},
      {"1.5%{Enter}3{Enter}", 3.0f, {"? 1.5%", "", "Type mismatch", "Redo from start", "? 3", ""}},
      {"1E39{Enter}x{Enter}4{Enter}",
       4.0f,
       {"? 1E39", "", "Overflow", "Redo from start", "? x", "", "Redo from start", "? 4", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    float got = -1;
    const ScriptRun run = runScript(
        kModule,
        [&](Console& con) {
          con.setGraphicsScreen();
          con.locate(5, 1);
          got = con.inputNumber("");
        },
        c.keys);
    EXPECT_EQ(run.outcome.status, 0);
    EXPECT_EQ(got, c.expected);
    const auto rows = rowsOf(run);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(rows[5 + i], c.rows[i]) << "row " << 5 + i;
    }
    EXPECT_EQ(run.screen().row(), 5 + static_cast<int>(c.rows.size()) - 1);
  }
}

// Each case types its keys, then Enter; the entry is checked as the echo
// shows it after Enter (every cell of the four rows from the mark, so cells
// that an edit has freed must be blank) and as inputLine returns it.
TEST(LineEditorTest, EditingKeys) {
  const std::string x255(255, 'x');
  struct Case {
    std::string keys;
    std::string entry;
    int bells;
  } const cases[] = {
      // Typed characters, the Ctrl ones and those above 127 included.
      {"abc", "abc", 0},
      {"{Ctrl+A}{Ctrl+D}{Ctrl+O}{Ctrl+S}{Ctrl+Y}", "\x01\x04\x0F\x13\x19", 0},
      {"\xCE\xB1{Code 225}", "\xE0\xE1", 0},  // α ß
      // Right at the end types a blank.
      {"abc{Right}d", "abc d", 0},
      {"abc{Code 28}{Code 28}d", "abc  d", 0},
      {"abc{Left}{Left}{Right}X", "abX", 0},
      // Left stops at 0; Ctrl-] is Left.
      {"abc{Left}{Left}{Left}{Left}X", "Xbc", 0},
      {"abc{Code 29}{Code 29}X", "aXc", 0},
      // Backspace deletes before the edit position, at 0 the character there.
      {"abc{Left}{Backspace}", "ac", 0},
      {"abc{Home}{Backspace}", "bc", 0},
      {"abc{Home}{Backspace}{Backspace}{Backspace}{Backspace}", "", 0},
      {"abcdef{Backspace}{Backspace}", "abcd", 0},
      // Delete takes the character at the edit position, nothing at the end.
      {"abc{Home}{Delete}", "bc", 0},
      {"abc{Delete}", "abc", 0},
      {"abcd{Left}{Left}{Left}{Delete}{Delete}", "ad", 0},
      {"{Backspace}{Delete}x", "x", 0},
      // Home, End and their Ctrl keys.
      {"abc{Home}X", "Xbc", 0},
      {"abc{Ctrl+K}X", "Xbc", 0},
      {"abc{Home}{End}X", "abcX", 0},
      {"abc{Home}{Ctrl+N}X", "abcX", 0},
      // Insert mode: toggled by Insert and Ctrl-R; kept by typing,
      // Backspace, Delete, Tab and Ctrl-T; ended by the moving keys.
      {"abc{Home}{Insert}X", "Xabc", 0},
      {"abc{Home}{Ctrl+R}XY", "XYabc", 0},
      {"abc{Home}{Insert}{Insert}X", "Xbc", 0},
      {"abc{Home}{Insert}{Backspace}X", "Xbc", 0},
      {"abcd{Home}{Insert}{Delete}X", "Xbcd", 0},
      {"ab{Home}{Insert}{Tab}X", "        Xab", 0},
      {"ab{Home}{Insert}{Ctrl+T}X", "Xab", 0},
      {"abc{Left}{Insert}{Left}X", "aXc", 0},
      {"abc{Home}{Insert}{Right}X", "aXc", 0},
      {"abc{Insert}{Home}X", "Xbc", 0},
      {"ab cd{Home}{Insert}{Ctrl+Right}X", "ab Xd", 0},
      {"ab cd{Insert}{Ctrl+Left}X", "ab Xd", 0},
      {"abc{Home}{Insert}{Ctrl+Enter}X", "Xbc", 0},
      // Tab types blanks up to the next multiple of 8.
      {"ab{Tab}X", "ab      X", 0},
      {"{Tab}X", "        X", 0},
      {"abcdefgh{Tab}X", "abcdefgh        X", 0},
      {"abcdefghij{Home}{Tab}X", "        Xj", 0},
      // Word moves: a word is a run of digits and letters.
      {"one two three{Ctrl+Left}X", "one two Xhree", 0},
      {"one two three{Ctrl+Left}{Ctrl+Left}X", "one Xwo three", 0},
      {"one two{Ctrl+B}{Ctrl+B}{Ctrl+B}X", "Xne two", 0},
      {"x-y.z9 {Ctrl+Left}Q", "x-y.Q9 ", 0},
      {"one two three{Home}{Ctrl+Right}X", "one Xwo three", 0},
      {"one  two{Home}{Right}{Ctrl+Right}X", "one  Xwo", 0},
      {"one two{Home}{Ctrl+F}{Ctrl+F}X", "one twoX", 0},
      // Ctrl-End erases to the end, Esc and Ctrl-U the whole entry.
      {"abcdef{Left}{Left}{Left}{Ctrl+End}X", "abcX", 0},
      {"abcdef{Home}{Right}{Ctrl+E}", "a", 0},
      {"abc{Esc}d", "d", 0},
      {"abc{Left}{Ctrl+U}d", "d", 0},
      // Keys that are ignored, and keys that only beep.
      {"a{F1}{F10}{F11}{F12}{Ctrl+Enter}{Ctrl+T}b", "ab", 0},
      {"a{Up}{Down}{PgUp}{PgDn}{Ctrl+Home}{Ctrl+PgDn}{Shift+Tab}{Ctrl+G}{Ctrl+L}{Alt+X}{Scan "
       "200}b",
       "ab", 11},
      // At most 255 characters; replacing one of a full entry is allowed.
      {x255, x255, 0},
      {x255 + "y", x255, 1},
      {x255 + "{Home}{Insert}y", x255, 1},
      {x255 + "{Right}", x255, 1},
      {x255 + "{Home}y", "y" + x255.substr(1), 0},
      {std::string(250, 'x') + "{Tab}", std::string(250, 'x') + "     ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.substr(0, 80));
    const LineRun r = lineInput(c.keys + "{Enter}");
    EXPECT_EQ(r.run.outcome.status, 0);
    EXPECT_EQ(cellsFrom(test::rasterOf(r.run.screen()), 5, 1, 4 * kTextColumns),
              shown("? " + c.entry, 4 * kTextColumns));
    const std::size_t first = c.entry.find_first_not_of(' ');
    const std::size_t last = c.entry.find_last_not_of(' ');
    EXPECT_EQ(r.got, first == std::string::npos ? "" : c.entry.substr(first, last - first + 1));
    EXPECT_EQ(r.run.platform->bells(), c.bells);
  }
}

// The number of pixels of a cell that differ from `plain` with the glyph's
// set pixels exclusive-ored with the colour.
int cursorMismatches(const ColourRaster& shot, const ColourRaster& plain, int row, int column,
                     std::uint8_t shape, int colour) {
  const std::uint8_t* bits = glyph(shape);
  int mismatches = 0;
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 8; ++x) {
      const int px = (column - 1) * 8 + x;
      const int py = (row - 1) * 14 + y;
      const int mask = (bits[y] & (0x80 >> x)) ? colour : 0;
      if (shot.at(px, py) != (plain.at(px, py) ^ mask)) ++mismatches;
    }
  }
  return mismatches;
}

TEST(LineEditorTest, CursorIsDrawnByExclusiveOrAndRemoved) {
  const LineRun r = lineInput("ab{Left}{Shot overwrite}{Insert}{Shot insert}{End}{Shot end}{Enter}",
                              5, 1, "", 14);
  const ColourRaster plain = test::rasterOf(r.run.screen());
  // The finished entry in the text colour, the cells restored.
  EXPECT_EQ(test::textAt(plain, 5, 1, 6), "? ab  ");
  EXPECT_EQ(test::checkText(plain, 5, 1, "? ab", 14), "");
  // Over "b": the character shows inverted, the full block in overwrite
  // mode, the lower half block in insert mode.
  EXPECT_EQ(cursorMismatches(r.run.shot("overwrite"), plain, 5, 4, 219, 14), 0);
  EXPECT_EQ(cursorMismatches(r.run.shot("insert"), plain, 5, 4, 220, 14), 0);
  EXPECT_NE(cursorMismatches(r.run.shot("insert"), plain, 5, 4, 219, 14), 0);
  // After the entry End ended insert mode: a full block on a blank cell.
  const test::Cell at_end = test::cellAt(r.run.shot("end"), 5, 5);
  EXPECT_EQ(at_end.code, 219);
  EXPECT_EQ(at_end.colour, 14);
  EXPECT_EQ(test::textAt(r.run.shot("end"), 5, 1, 4), "? ab");
}

TEST(LineEditorTest, EchoWrapsAndScrollsWithTheEntry) {
  std::string got;
  const ScriptRun run = runScript(
      kModule,
      [&](Console& c) {
        c.setGraphicsScreen();
        c.locate(3, 1);
        c.writeText("marker");
        c.locate(25, 1);
        c.writeText("row 25");
        c.locate(24, 70);
        got = c.inputLine("");
      },
      // Nine characters fill row 24; the tenth scrolls. Home then reaches
      // the entry's first character on the row it has moved to.
      "abcdefghijKLMNO{Shot wrapped}{Home}z{End}{Shot home}{Enter}");
  EXPECT_EQ(got, "zbcdefghijKLMNO");
  const auto wrapped = rowsOf(run.shot("wrapped"));
  EXPECT_EQ(wrapped[2], "marker");
  EXPECT_EQ(wrapped[23], std::string(69, ' ') + "? abcdefghi");
  EXPECT_EQ(wrapped[24], "jKLMNO\xE2\x96\x88");  // the cursor after the entry
  EXPECT_EQ(wrapped[25], "row 25");
  const auto home = rowsOf(run.shot("home"));
  EXPECT_EQ(home[23].substr(69), "? zbcdefghi");
  EXPECT_EQ(home[24], "jKLMNO\xE2\x96\x88");
  // Enter leaves the entry's end and scrolls once more.
  const auto rows = rowsOf(run);
  EXPECT_EQ(rows[1], "marker");
  EXPECT_EQ(rows[22].substr(69), "? zbcdefghi");
  EXPECT_EQ(rows[23], "jKLMNO");
  EXPECT_EQ(rows[24], "");
  EXPECT_EQ(rows[25], "row 25");
}

TEST(LineEditorTest, EntryEndingInColumn80LeavesThePendingWrapColumn) {
  std::string got;
  const ScriptRun run = runScript(
      kModule,
      [&](Console& c) {
        c.setGraphicsScreen();
        c.locate(10, 1);
        got = c.inputLine("");
        c.writeText("Z");
      },
      // 80 characters reach row 11; three Backspaces and a y end the entry
      // in column 80 of row 10.
      std::string(80, 'x') + "{Shot long}{Backspace}{Backspace}{Backspace}y{Shot full}{Enter}");
  EXPECT_EQ(got, std::string(77, 'x') + "y");
  const auto long_rows = rowsOf(run.shot("long"));
  EXPECT_EQ(long_rows[10], "? " + std::string(78, 'x'));
  EXPECT_EQ(long_rows[11], "xx\xE2\x96\x88");
  // The freed cells of row 11 are blank; the cursor waits where the next
  // character would go, at the start of row 11.
  const auto full = rowsOf(run.shot("full"));
  EXPECT_EQ(full[10], "? " + std::string(77, 'x') + "y");
  EXPECT_EQ(full[11], "\xE2\x96\x88");
  // Enter moves down one row only.
  const auto rows = rowsOf(run);
  EXPECT_EQ(rows[11], "Z");
  EXPECT_EQ(rows[12], "");
}

TEST(LineEditorTest, BreakEndsTheProgramAfterTheEntry) {
  struct Case {
    std::string keys;
  } const cases[] = {
      {"abc{Home}{Ctrl+C}"},
      {"abc{Left}{Insert}{Ctrl+Break}"},
      {"abc{Left}{Ctrl+C}more keys{Enter}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    bool returned = false;
    const ScriptRun run = runScript(
        kModule,
        [&](Console& con) {
          con.setGraphicsScreen();
          con.locate(5, 10);
          con.inputLine("Go");
          returned = true;
        },
        c.keys);
    EXPECT_FALSE(returned);
    EXPECT_EQ(run.outcome.status, kStatusBreak);
    const auto rows = rowsOf(run);
    EXPECT_EQ(rows[5], "         Go? abc*Break*");
    EXPECT_EQ(rows[6], "Hit any key to return to system");
  }
}

}  // namespace
}  // namespace angulon
