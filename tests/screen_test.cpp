/*
 * Draws and writes on a Screen and reads the result back as pixels, recognised text, cursor place,
 * colour, palette, error text or a mask of changed rows. Text places count from 1 on a grid of 25
 * rows by 80 columns, while pixels count from 0, so a cell of 8 by 14 pixels starts at ((column -
 * 1) * 8, (row - 1) * 14). Several tests fill the screen with colour 6 first, so that a cell
 * painted incompletely, or a neighbour touched by mistake, shows up. Slanted lines are also
 * compared with a slow reference drawing kept here. The last test covers the step after the
 * screen: turning a raster of colour numbers into 32-bit pixels, or copying it, by marked text
 * rows.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/error.h"
#include "console/font.h"
#include "console/pixels.h"
#include "tests/support/errors.h"
#include "tests/support/screen_text.h"

namespace angulon {
namespace {

using test::cellAt;
using test::rasterOf;
using test::textAt;
using Point = std::pair<int, int>;

using test::errorOf;

// The pixels of a colour, ordered by x, then y.
std::vector<Point> pixelsOf(const Screen& s, int colour) {
  std::vector<Point> points;
  // With x in the outer loop the points come out in the order in which std::pair compares. The
  // expected lists further down must be written in that same order, and front() is the topmost
  // pixel of the leftmost column that has the colour.
  for (int x = 0; x < kScreenWidth; ++x) {
    for (int y = 0; y < kScreenHeight; ++y) {
      if (s.pixel(x, y) == colour) points.emplace_back(x, y);
    }
  }
  return points;
}

// Counts the pixels of all colours but 0. Together with pixelsOf for one colour it shows that an
// operation left no stray pixels in another colour.
int countNonZero(const Screen& s) {
  return static_cast<int>(
      std::count_if(s.raster().begin(), s.raster().end(), [](std::uint8_t p) { return p != 0; }));
}

// A whole row of the text grid as it is shown, trailing blanks removed.
std::string rowText(const Screen& s, int row) {
  // Blanks at the left stay, so the result also tells in which column the text begins. A row with
  // nothing on it gives the empty string, which the tests use to check that a row was cleared or
  // skipped.
  std::string text = textAt(s, row, 1, kTextColumns);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Whether the cell shows exactly the glyph of `code` in `colour` on colour 0.
bool cellIsGlyph(const Screen& s, int row, int column, std::uint8_t code, int colour) {
  // A glyph is 14 bytes, one for each pixel row from the top, with the highest bit at the left.
  const std::uint8_t* bits = glyph(code);
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 8; ++x) {
      const int want = (bits[y] & (0x80 >> x)) ? colour : 0;
      // Cell (3, 10), for example, starts at pixel (72, 28). The unset bits must read 0 as well,
      // so a cell that still shows some of an earlier fill fails. Asking for ' ' in colour 0 is
      // therefore the check for a fully erased cell.
      if (s.pixel((column - 1) * 8 + x, (row - 1) * 14 + y) != want) return false;
    }
  }
  return true;
}

// Gives each caller a screen of its own in graphics mode, with the state the first test below pins
// down: no pixel set, colour 15, cursor at 1, 1.
Screen graphicsScreen() {
  Screen s;
  s.setGraphicsScreen();
  return s;
}

// Entering graphics mode sets everything up, but asking for it while it is active must change
// nothing. Only the way through the text screen resets the state.
TEST(ScreenMode, GraphicsScreenStartsWithTheStandardPaletteAndIsNotResetTwice) {
  const Rgb kTable[16] = {
      {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
      {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
  };
  Screen s;
  s.setGraphicsScreen();
  EXPECT_TRUE(s.graphics());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(s.palette()[i], kTable[i]) << "colour " << i;
  EXPECT_EQ(countNonZero(s), 0);
  EXPECT_EQ(s.colour(), 15);
  EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(1, 1));

  // Drawing, cursor and colour are all moved away from their starting values, so a second reset
  // would be seen in each of them. Both ends of the line are drawn: x 10 to 20 makes 11 pixels.
  s.drawLine(10, 10, 20, 10, 4);
  s.locate(7, 9);
  s.setColour(3);
  s.setGraphicsScreen();  // already active: nothing happens
  EXPECT_EQ(pixelsOf(s, 4).size(), 11u);
  EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(7, 9));
  EXPECT_EQ(s.colour(), 3);

  // Leaving and entering again starts afresh.
  s.setTextScreen();
  EXPECT_FALSE(s.graphics());
  EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(1, 1));
  s.setGraphicsScreen();
  EXPECT_EQ(countNonZero(s), 0);
  EXPECT_EQ(s.colour(), 15);
}

TEST(ScreenMode, ClearScreenKeepsTheColourAndThePalette) {
  Screen s = graphicsScreen();
  // The background argument changes palette entry 0 and writes no pixels. That is why the screen
  // can be all 0 after the clear and still show 0x0000AA there.
  s.setColour(3, 1);
  s.fillBox(0, 0, 639, 349, 6);
  s.locate(7, 9);
  s.clearScreen();
  EXPECT_EQ(countNonZero(s), 0);
  EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(1, 1));
  EXPECT_EQ(s.colour(), 3);
  EXPECT_EQ(s.palette()[0], (Rgb{0x00, 0x00, 0xAA}));
}

TEST(TextGrid, PaintingACharacterRewritesItsWholeCell) {
  Screen s = graphicsScreen();
  // The fill makes the unset bits of the glyph matter: if painting set just the strokes of the A,
  // the rest of the cell would stay 6 and cellIsGlyph would fail.
  s.fillBox(0, 0, 639, 349, 6);
  s.locate(3, 10);
  s.setColour(4);
  s.printLine("A");
  EXPECT_TRUE(cellIsGlyph(s, 3, 10, 'A', 4));
  // A blank over a drawn line leaves the cell all colour 0 and the drawing
  // beside it as it was.
  s.clearScreen();
  s.drawLine(0, 30, 639, 30, 14);
  s.locate(3, 5);
  s.printLine(" ");
  EXPECT_TRUE(cellIsGlyph(s, 3, 5, ' ', 0));
  // Column 5 covers x 32 to 39, so 31 and 40 are its nearest neighbours. Of the 640 pixels of the
  // line the blank takes 8, which leaves the 632 counted next.
  EXPECT_EQ(s.pixel(31, 30), 14);
  EXPECT_EQ(s.pixel(40, 30), 14);
  EXPECT_EQ(pixelsOf(s, 14).size(), 632u);
}

// The scrolling part of the screen is rows 1 to 24. A line end on row 24 moves its pixels up by
// one text row, drawings included, clears row 24 and leaves the cursor there, while row 25 stays
// fixed.
TEST(TextGrid, PrintLineOnRow24ScrollsRows1To24WithTheDrawing) {
  Screen s = graphicsScreen();
  s.drawLine(100, 0, 100, 349, 9);   // through all 25 rows
  s.drawLine(200, 20, 300, 20, 10);  // inside row 2
  s.locate(1, 1);
  s.printLine("ONE");
  s.locate(2, 1);
  s.printLine("TWO");
  s.locate(25, 1);
  s.writeText("END");
  s.locate(24, 1);
  // The text is painted on row 24 first and the line end then scrolls it, so it is found on row
  // 23. "ONE" leaves at the top and "TWO" takes its place.
  s.printLine("abc");

  EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(24, 1));
  EXPECT_EQ(textAt(s, 1, 1, 3), "TWO");
  EXPECT_EQ(textAt(s, 23, 1, 3), "abc");
  EXPECT_EQ(textAt(s, 24, 1, 3), "   ");
  EXPECT_EQ(textAt(s, 25, 1, 3), "END");
  // The line inside row 2 moved up 14 pixels.
  EXPECT_EQ(pixelsOf(s, 10).front(), Point(200, 6));
  // The line from x 200 to 300 keeps all its 101 pixels: y 20 less 14 is 6, still on the screen.
  EXPECT_EQ(pixelsOf(s, 10).size(), 101u);
  // The vertical line: moved with rows 2-24, cleared in row 24, untouched in row 25.
  for (int y = 0; y < kScreenHeight; ++y) {
    // Row 24 covers y 322 to 335, since 23 * 14 is 322. The line reappears below it because row
    // 25, from y 336, does not take part in the scroll.
    const int want = (y >= 322 && y <= 335) ? 0 : 9;
    ASSERT_EQ(s.pixel(100, y), want) << "y " << y;
  }
}

// A line end on row 25 does not move the text just written there. It scrolls rows 1 to 24, which
// takes "XYZ" from row 24 to 23, and puts the cursor at the start of the emptied row 24.
TEST(TextGrid, PrintLineOnRow25ScrollsTheViewportAndKeepsRow25) {
  Screen s = graphicsScreen();
  s.locate(24, 1);
  s.writeText("XYZ");
  s.locate(25, 1);
  s.printLine("low");
  EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(24, 1));
  EXPECT_EQ(rowText(s, 23), "XYZ");
  EXPECT_EQ(rowText(s, 24), "");
  EXPECT_EQ(rowText(s, 25), "low");
}

// Writing into column 80 does not wrap at once. The cursor then reads column 81 of the same row,
// and the wrap happens when another character arrives, so a row can be filled to its end without
// scrolling or using up the next one.
TEST(TextGrid, PendingWrapColumn) {
  Screen s = graphicsScreen();
  s.locate(3, 78);
  s.writeText("abc");
  EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(3, 81));
  EXPECT_EQ(rowText(s, 4), "");
  // The pending wrap is carried out before the character is painted: "d" goes to row 4, column 1,
  // and the cursor ends in column 2.
  s.writeText("d");
  EXPECT_EQ(textAt(s, 3, 78, 3), "abc");
  EXPECT_EQ(rowText(s, 4), "d");
  EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(4, 2));

  // The wrap at the bottom of the viewport scrolls.
  s.locate(24, 80);
  // The "e" fills the last column of row 24. The "f" forces the wrap, which scrolls, so "e" is
  // found on row 23 and "f" at the start of row 24.
  s.writeText("ef");
  EXPECT_EQ(textAt(s, 23, 80, 1), "e");
  EXPECT_EQ(rowText(s, 24), "f");
  EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(24, 2));
}

// An item that does not fit in the rest of its row starts on the next row instead of being split.
// One longer than a whole row also begins at column 1, and wraps from there.
TEST(TextGrid, ItemFitRule) {
  const std::string k85(85, 'x');
  const std::string k80(80, 'y');
  enum class Op { kLine, kZone, kNumber };
  // With 80 characters from column 1 the row is filled and the wrap is still pending, so the line
  // end moves down one row and not two. With 85 characters, 80 go on row 5 and 5 on row 6, and the
  // cursor ends on row 7. A number takes up one place more than the text it shows: " 1234.5" has 7
  // characters but needs 8, so it fits from column 73 (73 to 80) and not from 74.
  const struct {
    const char* what;
    int row, column;
    Op op;
    std::string text;
    float number;
    // These differ from the starting place when the item was moved to a new row. The end fields
    // hold the cursor after the line end or the advance to the next zone.
    int text_row, text_column;  // where the item's first character lands
    int end_row, end_column;
  } cases[] = {
      {"3 chars at col 79 do not fit", 5, 79, Op::kLine, "abc", 0, 6, 1, 7, 1},
      {"2 chars at col 79 fill the row", 5, 79, Op::kLine, "ab", 0, 5, 79, 6, 1},
      {"empty text at col 80", 5, 80, Op::kLine, "", 0, 5, 80, 6, 1},
      {"80 chars from col 1 move down one row", 5, 1, Op::kLine, k80, 0, 5, 1, 6, 1},
      {"85 chars from col 1 wrap", 5, 1, Op::kLine, k85, 0, 5, 1, 7, 1},
      {"85 chars from col 10 start a row, then wrap", 5, 10, Op::kLine, k85, 0, 6, 1, 8, 1},
      {"zone item that does not fit", 5, 79, Op::kZone, "abc", 0, 6, 1, 6, 15},
      {"number item that does not fit", 5, 74, Op::kNumber, "", 1234.5f, 6, 1, 7, 1},
      {"number item that fits", 5, 73, Op::kNumber, "", 1234.5f, 5, 73, 6, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s = graphicsScreen();
    s.locate(c.row, c.column);
    std::string shown = c.text;
    switch (c.op) {
      case Op::kLine:
        s.printLine(c.text);
        break;
      case Op::kZone:
        s.printToNextZone(c.text);
        break;
      case Op::kNumber:
        s.printNumberLine(c.number);
        // The number is shown with a blank in front. The extra place that follows it cannot be
        // told from an empty cell, so it is left out of the comparison.
        shown = " 1234.5";
        break;
    }
    EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(c.end_row, c.end_column));
    // This many characters can stand on the item's first row. For 85 characters at column 1 it is
    // 80, and the other 5 are looked for one row down; for the empty text it is 0.
    const int first_row =
        std::min<int>(static_cast<int>(shown.size()), kTextColumns - (c.text_column - 1));
    EXPECT_EQ(textAt(s, c.text_row, c.text_column, first_row), shown.substr(0, first_row));
    if (shown.size() > static_cast<std::size_t>(first_row)) {
      EXPECT_EQ(rowText(s, c.text_row + 1), shown.substr(first_row));
    }
    // If the item moved, nothing of it may be left on the row where the cursor stood.
    if (c.text_row != c.row) {
      EXPECT_EQ(rowText(s, c.row), "");
    }
  }
}

// The zones start at columns 1, 15, 29, 43 and 57. Printing an item moves the cursor to the next
// start after the item's end, and from the last zone, which runs on to column 80, to the next row.
TEST(TextGrid, PrintZones) {
  {
    Screen s = graphicsScreen();
    s.locate(4, 6);
    s.printToNextZone("");
    s.printToNextZone("");
    // The first call goes from column 6 to 15. The second starts exactly on a zone start and still
    // moves a whole zone, to 29.
    EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(4, 29));
  }
  // An item that fills its zone exactly skips one: 14 characters from column 1 leave the cursor at
  // 15, already a zone start, so the advance goes on to 29. In the same way "x" at 42 ends at 43
  // and goes to 57. There is no stop after 57, so 57, 58 and 66 all lead to row 5, column 1.
  const struct {
    int column;
    const char* text;
    int end_row, end_column;  // starting on row 4
  } cases[] = {
      {1, "", 4, 15},  {1, "ab", 4, 15}, {1, "abcdefghijklmn", 4, 29},
      {15, "", 4, 29}, {29, "", 4, 43},  {43, "", 4, 57},
      {44, "", 4, 57}, {50, "", 4, 57},  {56, "", 4, 57},
      {57, "", 5, 1},  {58, "", 5, 1},   {70, "abc", 5, 1},
      {66, "", 5, 1},  {42, "x", 4, 57},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("from column ") + std::to_string(c.column) + " \"" + c.text + "\"");
    Screen s = graphicsScreen();
    s.locate(4, c.column);
    s.printToNextZone(c.text);
    EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(c.end_row, c.end_column));
  }
  // The blanks of the advance are painted and erase what lies under them.
  Screen s = graphicsScreen();
  s.fillBox(0, 0, 639, 349, 6);
  s.locate(3, 1);
  s.printToNextZone("");
  for (int column = 1; column <= 14; ++column) EXPECT_TRUE(cellIsGlyph(s, 3, column, ' ', 0));
  // Column 15 starts at x 112, and row 3 at y 28. This first pixel beyond the painted blanks must
  // still have the colour of the fill.
  EXPECT_EQ(s.pixel(14 * 8, 28), 6);
}

// Pins the exact choice of pixels, not just the shape. Several lines appear once in each direction
// with the same list, because the direction of the call must not change the picture.
TEST(ScreenLines, ExactPixels) {
  const struct {
    int x1, y1, x2, y2;
    std::vector<Point> pixels;
  } cases[] = {
      // Shallow: the minor step comes once a quarter pixel is passed.
      {0, 0, 4, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {4, 1, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {0, 0, 8, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}},
      {4, 0, 0, 1, {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      {0, 1, 4, 0, {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      // Steep, down and up, in both directions.
      {0, 0, 1, 4, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {1, 4, 0, 0, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {0, 4, 1, 0, {{0, 4}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}},
      {1, 0, 0, 4, {{0, 4}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}},
      {0, 0, 1, 8, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}}},
      // Diagonal, straight, a point.
      {3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {6, 5, 2, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
      {3, 7, 3, 4, {{3, 4}, {3, 5}, {3, 6}, {3, 7}}},
      {5, 5, 5, 5, {{5, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("(" + std::to_string(c.x1) + "," + std::to_string(c.y1) + ")-(" +
                 std::to_string(c.x2) + "," + std::to_string(c.y2) + ")");
    Screen s = graphicsScreen();
    s.drawLine(c.x1, c.y1, c.x2, c.y2, 12);
    EXPECT_EQ(pixelsOf(s, 12), c.pixels);
    // The list above covers colour 12 alone. This count shows that no pixel was set in another
    // colour.
    EXPECT_EQ(countNonZero(s), static_cast<int>(c.pixels.size()));
  }
}

// Coordinates may lie off the screen as long as they fit in 16 signed bits. The part outside is
// dropped silently, and a line that lies wholly outside draws nothing and raises nothing.
TEST(ScreenLines, ClippedAtTheScreenEdges) {
  Screen s = graphicsScreen();
  s.drawLine(-10, 3, 700, 3, 1);
  EXPECT_EQ(pixelsOf(s, 1).size(), 640u);
  s.drawLine(639, 400, 639, -5, 2);
  EXPECT_EQ(pixelsOf(s, 2).size(), 350u);
  s.drawLine(-32768, 200, 32767, 200, 5);
  EXPECT_EQ(pixelsOf(s, 5).size(), 640u);
  // The column at x 639 had 350 pixels of colour 2. The line across at y 200 has just replaced one
  // of them.
  EXPECT_EQ(pixelsOf(s, 2).size(), 349u);
  // From here on colour 3 is used for lines that meet no pixel of the screen, so one count at the
  // end covers all of them.
  s.drawLine(700, 0, 800, 10, 3);
  s.drawLine(0, -1, 639, -1, 3);
  // Straight lines wholly above, below or beside the screen.
  s.drawLine(5, 350, 5, 32767, 3);
  s.drawLine(5, -32768, 5, -1, 3);
  s.drawLine(-1, 0, -1, 349, 3);
  s.drawLine(640, 0, 640, 349, 3);
  s.drawLine(640, 10, 32767, 10, 3);
  s.drawLine(-32768, 10, -1, 10, 3);
  EXPECT_EQ(pixelsOf(s, 3).size(), 0u);
  // 40000 is beyond the 16-bit range, so the call is refused as a whole: even the part from x 0 to
  // 639 is not drawn.
  EXPECT_EQ(errorOf([&] { s.drawLine(0, 0, 40000, 0, 4); }), "Illegal function call");
  EXPECT_EQ(pixelsOf(s, 4).size(), 0u);
}

// The slanted line drawn a pixel at a time, each pixel tested against the
// screen's edges: from the left end (the lower one first where the ends
// share x), one pixel a step along the longer axis; the other coordinate
// moves after a step once the exact line has passed a quarter of a pixel.
void lineByPixels(Raster& raster, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  // Starting from the left end makes a slanted line the same in both directions. Drawn from the
  // other end, the quarter-pixel rule would move the steps to other places.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const long long across_x = x2 - x1;
  const long long across_y = y2 > y1 ? y2 - y1 : y1 - y2;
  const int sign_y = y2 < y1 ? -1 : 1;
  // An exact diagonal counts as steep. Its error stays at three times the length, so both
  // coordinates move at each step. A single point has length 0, and the loop runs once.
  const bool shallow = across_y < across_x;
  const long long longer = shallow ? across_x : across_y;
  const long long shorter = shallow ? across_y : across_x;
  // Divided by 4 * longer, the error is the exact offset of the line at the next step, less the
  // offset drawn so far, less a quarter. Zero already counts as passed. For (0,0)-(8,1) it starts
  // at 4 - 8 = -4, so x 1 stays on y 0; it is then 0, so x 2 goes to y 1.
  long long x = x1, y = y1, error = 4 * shorter - longer;
  for (long long i = 0; i <= longer; ++i) {
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
      // The index is formed after the test of the edges, because a negative coordinate would turn
      // into a huge unsigned index or into a pixel of a neighbouring row.
      raster[static_cast<std::size_t>(y * kScreenWidth + x)] = colour;
    }
    const bool moves = error >= 0;
    // A step along the longer axis adds 4 * shorter. When the other coordinate moves too, one
    // whole pixel, 4 * longer, is taken off again.
    error += moves ? 4 * (shorter - longer) : 4 * shorter;
    if (shallow) {
      ++x;
      if (moves) y += sign_y;
    } else {
      y += sign_y;
      if (moves) ++x;
    }
  }
}

// Lines clipped once and stepped without a test per pixel draw exactly the
// pixels of the line drawn a pixel at a time: lines on the screen, crossing
// its edges and corners, wholly beside it, and from one end of the 16-bit
// plane to the other. The lines of a batch overlap in their colours, in
// the same order on both sides.
TEST(ScreenLines, ClippedOnceTheSameAsPixelByPixel) {
  struct Line {
    int x1, y1, x2, y2;
  };
  // The outermost coordinates that drawLine accepts; one further, at 32768, it raises an error.
  constexpr int kLow = std::numeric_limits<std::int16_t>::min();
  constexpr int kHigh = std::numeric_limits<std::int16_t>::max();
  std::vector<Line> lines = {
      {kLow, kLow, kHigh, kHigh}, {kLow, kHigh, kHigh, kLow},
      {kLow, 0, kHigh, 349},      {0, kLow, 639, kHigh},
      {-1, -1, 640, 350},         {639, 0, 0, 349},
      {-350, 0, 0, 350},          {640, -1, 290, 349},
      {0, 349, 639, 0},           {-5, 3, 3, -5},
      {636, 353, 643, 346},       {-100, -1, 700, -2},
      {-100, 350, 700, 351},      {-2, -100, -1, 500},
      {640, -100, 641, 500},      {100, 100, 101, 101},
      {100, 100, 101, 100 + 4},   {0, 0, 1, 1},
      {639, 349, 640, 350},       {kLow, 349, 639, kLow},
      {5, kHigh, 6, kLow},        {kHigh, 1, kLow, 2},
      {-3, 174, 642, 175},        {320, -3, 321, 352},
  };
  // Corners and edge points against each other.
  const int xs[] = {kLow, -2, -1, 0, 1, 319, 638, 639, 640, 641, kHigh};
  const int ys[] = {kLow, -2, -1, 0, 1, 174, 348, 349, 350, 351, kHigh};
  for (int i = 0; i < 11; ++i) {
    // Here i picks the x of the first end and the y of the second, and j the other two. Each value
    // of both lists thus occurs at both ends over the 121 lines. For i and j 0 the line runs from
    // (kLow, kLow) to (kHigh, 0).
    for (int j = 0; j < 11; ++j) lines.push_back({xs[i], ys[j], xs[10 - j], ys[(i + 3) % 11]});
  }
  // A fixed seed gives the same lines again on the next run, so a failure can be repeated.
  std::mt19937 random(20270102);
  auto between = [&](int low, int high) {
    return std::uniform_int_distribution(low, high)(random);
  };
  for (int i = 0; i < 6000; ++i) {
    // Of the 6000 lines, 300 span the whole plane, 1900 run between places near the screen and
    // 3800 are short. Two random ends in the whole plane seldom give a line that meets the screen,
    // hence the small share.
    if (i % 20 == 0) {
      lines.push_back(
          {between(kLow, kHigh), between(kLow, kHigh), between(kLow, kHigh), between(kLow, kHigh)});
    } else if (i % 3 == 0) {
      // From near the screen to near it, often crossing its edges.
      lines.push_back(
          {between(-400, 1040), between(-400, 750), between(-400, 1040), between(-400, 750)});
    } else {
      // Short lines of every slope, many at the edges.
      const int x = between(-8, 647), y = between(-8, 357);
      lines.push_back({x, y, x + between(-40, 40), y + between(-40, 40)});
    }
  }
  constexpr std::size_t kBatch = 40;
  for (std::size_t first = 0; first < lines.size(); first += kBatch) {
    Screen s = graphicsScreen();
    // The braces set all pixels to 0, as on a fresh graphics screen; without them the comparison
    // would read unset values.
    Raster expected{};
    for (std::size_t i = first; i < std::min(first + kBatch, lines.size()); ++i) {
      const Line& l = lines[i];
      // Runs from 1 to 15 and skips 0, since a line in colour 0 could not be seen on the empty
      // screen. Neighbouring lines of a batch differ in colour, so drawing them in another order
      // would show where they cross.
      const auto colour = static_cast<std::uint8_t>(1 + i % 15);
      s.drawLine(l.x1, l.y1, l.x2, l.y2, colour);
      lineByPixels(expected, l.x1, l.y1, l.x2, l.y2, colour);
    }
    // One comparison of the whole raster serves up to 40 lines. It cannot tell which of them went
    // wrong, so the message lists the batch, and FAIL ends the test at the first bad one.
    if (s.raster() != expected) {
      std::string batch;
      for (std::size_t i = first; i < std::min(first + kBatch, lines.size()); ++i) {
        const Line& l = lines[i];
        batch += "(" + std::to_string(l.x1) + "," + std::to_string(l.y1) + ")-(" +
                 std::to_string(l.x2) + "," + std::to_string(l.y2) + ") ";
      }
      FAIL() << "the lines " << batch;
    }
  }
}

TEST(ScreenBoxes, ClippedAtTheScreenEdges) {
  Screen s = graphicsScreen();
  s.drawBox(1, 1, 640, 350, 12);
  for (int x = 1; x <= 639; ++x) ASSERT_EQ(s.pixel(x, 1), 12) << x;
  for (int y = 1; y <= 349; ++y) ASSERT_EQ(s.pixel(1, y), 12) << y;
  // The right side at x 640 and the bottom at y 350 lie off the screen and must not be pulled in
  // to its edge. What is left is the top with 639 pixels and the left side with 349, sharing one
  // corner.
  EXPECT_EQ(countNonZero(s), 639 + 349 - 1);

  s.fillBox(0, 0, 639, 349, 5);
  s.fillBox(1, 1, 640, 350, 0);
  for (int x = 0; x <= 639; ++x) ASSERT_EQ(s.pixel(x, 0), 5) << x;
  for (int y = 0; y <= 349; ++y) ASSERT_EQ(s.pixel(0, y), 5) << y;
  // Filling with colour 0 from (1, 1) leaves row 0 and column 0 of the earlier fill: 640 and 350
  // pixels with a common corner.
  EXPECT_EQ(countNonZero(s), 640 + 350 - 1);

  s.clearScreen();
  s.fillBox(640, 350, 600, 300, 3);  // corners in either order
  // Both corners of a fill belong to it. Clipped to the screen, x runs from 600 to 639 and y from
  // 300 to 349, hence 40 by 50.
  EXPECT_EQ(pixelsOf(s, 3).size(), 40u * 50u);
  EXPECT_EQ(pixelsOf(s, 3).front(), Point(600, 300));
  s.fillBox(-50, -50, -1, -1, 7);
  EXPECT_EQ(pixelsOf(s, 7).size(), 0u);
  s.fillBox(-5, 100, 5, 100, 2);
  EXPECT_EQ(pixelsOf(s, 2),
            (std::vector<Point>{{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 100}, {5, 100}}));
}

TEST(ScreenArguments, Locate) {
  const std::optional<int> none;
  // Rows 1 to 25 and columns 1 to 80 are accepted; the pending-wrap column 81 is not, although
  // setCursor takes it. The third argument may be 0 or 1, and the last two 0 to 31. The last of
  // them is refused when the one before it is missing, even if its own value is in range.
  const struct {
    int row, column;
    std::optional<int> visible, start, stop;
    bool valid;
  } cases[] = {
      {25, 1, none, none, none, true},  {1, 80, none, none, none, true},
      {26, 1, none, none, none, false}, {0, 1, none, none, none, false},
      {1, 0, none, none, none, false},  {1, 81, none, none, none, false},
      {-1, 5, none, none, none, false}, {3, 4, 0, none, none, true},
      {3, 4, 1, 31, none, true},        {3, 4, 1, 0, 31, true},
      {3, 4, 2, none, none, false},     {3, 4, -1, none, none, false},
      {3, 4, 1, 32, none, false},       {3, 4, 1, -1, none, false},
      {3, 4, 1, 0, 32, false},          {3, 4, none, none, 5, false},
      {3, 4, 1, none, 5, false},
  };
  for (const auto& c : cases) {
    // In the trace -9 stands for an argument that was left out; no case uses it as a value.
    SCOPED_TRACE("locate " + std::to_string(c.row) + ", " + std::to_string(c.column) + ", " +
                 std::to_string(c.visible.value_or(-9)) + ", " +
                 std::to_string(c.start.value_or(-9)) + ", " + std::to_string(c.stop.value_or(-9)));
    Screen s = graphicsScreen();
    // No case asks for this place, so a refused call that moved the cursor before raising its
    // error would be noticed.
    s.locate(10, 20);
    const std::string error =
        errorOf([&] { s.locate(c.row, c.column, c.visible, c.start, c.stop); });
    if (c.valid) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(c.row, c.column));
    } else {
      EXPECT_EQ(error, "Illegal function call");
      EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(10, 20));
    }
  }
}

TEST(ScreenArguments, SetColour) {
  // The foreground must be a colour number from 0 to 15, but the background may go up to 63.
  // Background 20 gives the same red, green and blue as standard colour 6. A refused call changes
  // neither part: 16 with the valid background 1 must leave entry 0 black.
  const struct {
    int foreground;
    std::optional<int> background;
    bool valid;
    Rgb colour_zero;  // palette entry 0 afterwards
  } cases[] = {
      {0, {}, true, {0, 0, 0}},           {15, {}, true, {0, 0, 0}},
      {16, {}, false, {0, 0, 0}},         {-1, {}, false, {0, 0, 0}},
      {15, 0, true, {0, 0, 0}},           {15, 1, true, {0x00, 0x00, 0xAA}},
      {15, 20, true, {0xAA, 0x55, 0x00}}, {15, 63, true, {0xFF, 0xFF, 0xFF}},
      {15, 64, false, {0, 0, 0}},         {15, -1, false, {0, 0, 0}},
      {16, 1, false, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("setColour " + std::to_string(c.foreground) + ", " +
                 std::to_string(c.background.value_or(-9)));
    Screen s = graphicsScreen();
    // None of the cases has 3 as its foreground, so an unchanged colour can be told from a newly
    // set one.
    s.setColour(3);
    const std::string error = errorOf([&] { s.setColour(c.foreground, c.background); });
    EXPECT_EQ(error, c.valid ? "" : "Illegal function call");
    EXPECT_EQ(s.colour(), c.valid ? c.foreground : 3);
    EXPECT_EQ(s.palette()[0], c.colour_zero);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(s.palette()[i], standardPalette()[i]);
  }
}

// Every operation that takes a place on the screen, at and beyond the edges
// of what it accepts: inside, it acts (clipping what lies off the screen);
// outside, it raises "Illegal function call" and leaves screen and cursor as
// they were. AddressSanitizer sees any write outside the raster.
TEST(ScreenArguments, EveryPlaceOperationAtAndBeyondItsEdges) {
  // The extreme values of int show that the range is tested before any arithmetic: multiplying
  // such a row or column out into pixels first would overflow.
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  // The limits differ from call to call. setCursor takes column 81 while the cell operations stop
  // at 80. Lines and boxes take the whole 16-bit plane and clip, but pixel refuses whatever lies
  // off the screen. Colours are limited to 0 to 15 in both cell and box calls.
  const struct {
    const char* what;
    std::function<void(Screen&)> call;
    bool valid;
  } cases[] = {
      {"paintCell 1, 1", [](Screen& s) { s.paintCell(1, 1, 'A', 15); }, true},
      {"paintCell 25, 80", [](Screen& s) { s.paintCell(25, 80, 'A', 0); }, true},
      {"paintCell 26, 1", [](Screen& s) { s.paintCell(26, 1, 'A', 15); }, false},
      {"paintCell 0, 1", [](Screen& s) { s.paintCell(0, 1, 'A', 15); }, false},
      {"paintCell 1, 81", [](Screen& s) { s.paintCell(1, 81, 'A', 15); }, false},
      {"paintCell 1, 0", [](Screen& s) { s.paintCell(1, 0, 'A', 15); }, false},
      {"paintCell -1, -1", [](Screen& s) { s.paintCell(-1, -1, 'A', 15); }, false},
      {"paintCell max, 1", [](Screen& s) { s.paintCell(kMax, 1, 'A', 15); }, false},
      {"paintCell 1, min", [](Screen& s) { s.paintCell(1, kMin, 'A', 15); }, false},
      {"paintCell colour 16", [](Screen& s) { s.paintCell(1, 1, 'A', 16); }, false},
      {"paintCell colour -1", [](Screen& s) { s.paintCell(1, 1, 'A', -1); }, false},
      {"xorCell 25, 80", [](Screen& s) { s.xorCell(25, 80, 219, 15); }, true},
      {"xorCell 26, 80", [](Screen& s) { s.xorCell(26, 80, 219, 15); }, false},
      {"xorCell 25, 81", [](Screen& s) { s.xorCell(25, 81, 219, 15); }, false},
      {"xorCell 0, 0", [](Screen& s) { s.xorCell(0, 0, 219, 15); }, false},
      {"xorCell colour 255", [](Screen& s) { s.xorCell(1, 1, 219, 255); }, false},
      {"setCursor 25, 81", [](Screen& s) { s.setCursor(25, 81); }, true},
      {"setCursor 1, 1", [](Screen& s) { s.setCursor(1, 1); }, true},
      {"setCursor 26, 1", [](Screen& s) { s.setCursor(26, 1); }, false},
      {"setCursor 0, 1", [](Screen& s) { s.setCursor(0, 1); }, false},
      {"setCursor 1, 82", [](Screen& s) { s.setCursor(1, 82); }, false},
      {"setCursor 1, 0", [](Screen& s) { s.setCursor(1, 0); }, false},
      {"pixel 639, 349", [](Screen& s) { s.pixel(639, 349); }, true},
      {"pixel 640, 0", [](Screen& s) { s.pixel(640, 0); }, false},
      {"pixel 0, 350", [](Screen& s) { s.pixel(0, 350); }, false},
      {"pixel -1, 0", [](Screen& s) { s.pixel(-1, 0); }, false},
      {"pixel 0, min", [](Screen& s) { s.pixel(0, kMin); }, false},
      {"drawLine corner to corner of the 16-bit plane",
       [](Screen& s) { s.drawLine(-32768, -32768, 32767, 32767, 4); }, true},
      {"drawLine 32768", [](Screen& s) { s.drawLine(0, 0, 32768, 0, 4); }, false},
      {"drawBox over the whole 16-bit plane",
       [](Screen& s) { s.drawBox(-32768, -32768, 32767, 32767, 4); }, true},
      {"drawBox -32769", [](Screen& s) { s.drawBox(-32769, 0, 5, 5, 4); }, false},
      {"drawBox colour 16", [](Screen& s) { s.drawBox(0, 0, 5, 5, 16); }, false},
      {"fillBox over the whole 16-bit plane",
       [](Screen& s) { s.fillBox(32767, 32767, -32768, -32768, 4); }, true},
      {"fillBox min", [](Screen& s) { s.fillBox(kMin, 0, 5, 5, 4); }, false},
      {"fillBox colour -1", [](Screen& s) { s.fillBox(0, 0, 5, 5, -1); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s = graphicsScreen();
    s.fillBox(0, 0, 639, 349, 6);
    s.locate(10, 20);
    // This is a copy, so it keeps the picture from before the call for the comparison below.
    const Raster before = s.raster();
    const std::string error = errorOf([&] { c.call(s); });
    EXPECT_EQ(error, c.valid ? "" : "Illegal function call");
    if (!c.valid) {
      EXPECT_TRUE(s.raster() == before);
      EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(10, 20));
    }
  }
}

// The cursor put in the pending-wrap column of row 25 (where the line editor
// can leave it) wraps the next character onto row 24, which scrolls.
TEST(ScreenArguments, WritingFromTheLastPlaceOfTheCursorStaysOnTheGrid) {
  Screen s = graphicsScreen();
  s.setCursor(25, kPendingWrapColumn);
  s.writeText("xy");
  EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(24, 3));
  EXPECT_EQ(rowText(s, 24), "xy");
}

TEST(TextGrid, ControlCharacters) {
  // Codes 10 and 13 both go to the start of the next row, and 11 goes to 1, 1. Codes 28 to 31 move
  // right, left, up and down. Right from column 80 continues on the next row and left from column
  // 1 on the row above. At 1, 1 and at 24, 80 the cursor stays where it is, as it does going up
  // from row 1 or down from row 24; none of these moves scrolls.
  const struct {
    int code;
    int row, column;
    int end_row, end_column;
  } cases[] = {
      {7, 5, 10, 5, 10},  {10, 5, 10, 6, 1},    {13, 5, 10, 6, 1},    {11, 5, 10, 1, 1},
      {28, 5, 10, 5, 11}, {28, 5, 80, 6, 1},    {28, 24, 80, 24, 80}, {29, 5, 10, 5, 9},
      {29, 5, 1, 4, 80},  {29, 1, 1, 1, 1},     {30, 5, 10, 4, 10},   {30, 1, 10, 1, 10},
      {31, 5, 10, 6, 10}, {31, 24, 10, 24, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " at " + std::to_string(c.row) + "," +
                 std::to_string(c.column));
    // The screen's bell callback holds a reference to this counter, so the counter is declared
    // first and outlives the screen.
    int bells = 0;
    Screen s([&bells] { ++bells; });
    s.setGraphicsScreen();
    s.fillBox(0, 0, 639, 349, 6);
    const Raster before = s.raster();
    s.locate(c.row, c.column);
    s.writeText(std::string(1, static_cast<char>(c.code)));
    EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(c.end_row, c.end_column));
    EXPECT_TRUE(s.raster() == before) << "the screen changed";
    EXPECT_EQ(bells, c.code == 7 ? 1 : 0);
  }

  // Tab writes blanks up to the column after the next multiple of 8.
  const struct {
    // A tab moves at least one column, so from 8 it goes to 9 and from 9 to 17. From 73 or 80 it
    // fills the row and ends in the pending-wrap column 81 without going to the next row.
    int column, end_column;
  } tabs[] = {{1, 9}, {8, 9}, {9, 17}, {2, 9}, {73, 81}, {80, 81}};
  for (const auto& t : tabs) {
    SCOPED_TRACE("tab from column " + std::to_string(t.column));
    Screen s = graphicsScreen();
    s.fillBox(0, 0, 639, 349, 6);
    s.locate(5, t.column);
    s.writeText("\t");
    EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(5, t.end_column));
    for (int column = t.column; column < t.end_column; ++column) {
      EXPECT_TRUE(cellIsGlyph(s, 5, column, ' ', 0)) << "column " << column;
    }
    // When the tab ends in column 81 there is no cell to its right, and reading x 640 would raise
    // an error.
    if (t.end_column <= kTextColumns) {
      EXPECT_EQ(s.pixel((t.end_column - 1) * 8, 4 * 14), 6);
    }
    // Column 1 has no left neighbour either; its x would be -1.
    if (t.column > 1) {
      EXPECT_EQ(s.pixel((t.column - 1) * 8 - 1, 4 * 14), 6);
    }
  }

  // Form feed clears all 25 rows.
  Screen s = graphicsScreen();
  s.fillBox(0, 0, 639, 349, 6);
  s.locate(5, 10);
  s.writeText("\f");
  EXPECT_EQ(countNonZero(s), 0);
  EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(1, 1));

  // Line feed on row 24 scrolls.
  s.locate(24, 5);
  // "ab" starts in column 5 of row 24 and is carried up to row 23 by the line feed. "cd" then
  // begins in column 1, not below "ab".
  s.writeText("ab\ncd");
  EXPECT_EQ(textAt(s, 23, 5, 2), "ab");
  EXPECT_EQ(rowText(s, 24), "cd");
}

TEST(TextGrid, OtherLowCodesPaintTheirGlyphs) {
  // With 14 to 27 added, the list holds all codes below 32 that do not act as control characters,
  // and some from 127 up.
  std::vector<int> codes = {0, 1, 2, 3, 4, 5, 6, 8, 127, 224, 225, 231, 255};
  for (int code = 14; code <= 27; ++code) codes.push_back(code);
  for (int code : codes) {
    SCOPED_TRACE("code " + std::to_string(code));
    int bells = 0;
    Screen s([&bells] { ++bells; });
    s.setGraphicsScreen();
    s.fillBox(0, 0, 639, 349, 6);
    s.locate(2, 1);
    s.setColour(11);
    // The length is given explicitly, so that code 0 is written as a character and does not end
    // the string. Codes from 128 up turn negative where char is signed, and must still find their
    // glyph.
    s.writeText(std::string(1, static_cast<char>(code)));
    EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(2, 2));
    EXPECT_TRUE(cellIsGlyph(s, 2, 1, static_cast<std::uint8_t>(code), 11));
    EXPECT_EQ(bells, 0);
  }
}

// A cell as 14 rows of "#" (set) and "." (colour 0).
std::vector<std::string> cellPicture(const Screen& s, int row, int column) {
  // Whatever is not colour 0 becomes "#", so a picture shows the shape alone; cellIsGlyph is the
  // check that also looks at the colour.
  std::vector<std::string> rows;
  for (int y = 0; y < 14; ++y) {
    std::string line;
    for (int x = 0; x < 8; ++x)
      line += s.pixel((column - 1) * 8 + x, (row - 1) * 14 + y) ? '#' : '.';
    rows.push_back(line);
  }
  return rows;
}

// Codes 16 and 17 are the solid triangles, not the arrows of 26 and 27.
TEST(TextGrid, TrianglesOf16And17AreNotTheArrowsOf26And27) {
  Screen s = graphicsScreen();
  s.locate(1, 1);
  s.writeText("\x10\x11\x1A\x1B");
  const std::vector<std::string> right_triangle = {
      "........", "........", "........", "#.......", "##......", "####....", "#####...",
      "#######.", "#####...", "####....", "##......", "#.......", "........", "........",
  };
  const std::vector<std::string> left_triangle = {
      "........", "........", "........", "......#.", ".....##.", "...####.", "..#####.",
      "#######.", "..#####.", "...####.", ".....##.", "......#.", "........", "........",
  };
  EXPECT_EQ(cellPicture(s, 1, 1), right_triangle);
  EXPECT_EQ(cellPicture(s, 1, 2), left_triangle);
  EXPECT_NE(cellPicture(s, 1, 3), right_triangle);
  EXPECT_NE(cellPicture(s, 1, 4), left_triangle);
}

// Every code has a glyph of its own: the console fonts stand in for some
// characters with another one's glyph (the double box lines with the single
// ones, the solid triangles 30 and 31 with the arrows 24 and 25) or leave the
// cell empty (the pilcrow, 20). Only the blanks 0, 32 and 255 share one.
TEST(TextGrid, EveryCodeButTheBlanksHasAGlyphOfItsOwn) {
  // Maps the 14 bytes of a glyph to the first code found with them.
  std::map<std::string, int> first_with;
  for (int code = 0; code < 256; ++code) {
    // The length has to be passed, since glyph rows without ink are zero bytes and would otherwise
    // end the string early.
    const std::string rows(reinterpret_cast<const char*>(glyph(static_cast<std::uint8_t>(code))),
                           14);
    const bool blank = rows == std::string(14, '\0');
    EXPECT_EQ(blank, code == 0 || code == 32 || code == 255) << "code " << code;
    if (blank) continue;
    // When the glyph is already known, emplace keeps the earlier entry and returns it, which lets
    // the message name both codes.
    const auto [it, added] = first_with.emplace(rows, code);
    EXPECT_TRUE(added) << "code " << code << " shows the glyph of code " << it->second;
  }
}

// The double lines of the box glyphs: two strokes where the single glyphs
// have one.
TEST(TextGrid, DoubleBoxLinesAreTwoStrokes) {
  Screen s = graphicsScreen();
  s.locate(1, 1);
  s.writeText("\xB3\xBA\xC4\xCD");  // single and double vertical, single and double horizontal
  // Counts runs of "#" by their first pixel: ".##.##.." has two strokes, however wide they are.
  const auto strokes = [](const std::string& line) {
    int count = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
      count += line[i] == '#' && (i == 0 || line[i - 1] != '#');
    return count;
  };
  // A vertical line crosses any pixel row of its cell, so one row from the middle is enough.
  EXPECT_EQ(strokes(cellPicture(s, 1, 1)[6]), 1);
  EXPECT_EQ(strokes(cellPicture(s, 1, 2)[6]), 2);
  // For the horizontal lines the strokes lie one below the other, so the pixel rows with any ink
  // are counted. This also requires each stroke to be one pixel high.
  const auto rows_with_ink = [](const std::vector<std::string>& picture) {
    return std::count_if(picture.begin(), picture.end(), [](const std::string& line) {
      return line.find('#') != std::string::npos;
    });
  };
  EXPECT_EQ(rows_with_ink(cellPicture(s, 1, 3)), 1);
  EXPECT_EQ(rows_with_ink(cellPicture(s, 1, 4)), 2);
}

// Calling beep reaches the same callback as writing code 7, once, and paints nothing.
TEST(TextGrid, BeepLeavesScreenAndCursor) {
  int bells = 0;
  Screen s([&bells] { ++bells; });
  s.setGraphicsScreen();
  s.locate(4, 4);
  s.beep();
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(4, 4));
  EXPECT_EQ(countNonZero(s), 0);
}

TEST(TextGrid, PrintTable) {
  Screen s = graphicsScreen();
  s.setColour(2, 1);
  // An entry holds row, column, colour and text. The entries are printed in order and each ends
  // its line, so the last one decides the state left behind: colour 9, and the cursor on row 2
  // after the text on row 1.
  const ScreenText texts[] = {{3, 5, 14, "first"}, {1, 70, 9, "second"}};
  s.print(texts);
  EXPECT_EQ(test::checkText(rasterOf(s), 3, 5, "first", 14), "");
  EXPECT_EQ(test::checkText(rasterOf(s), 1, 70, "second", 9), "");
  EXPECT_EQ(s.colour(), 9);
  EXPECT_EQ(s.palette()[0], (Rgb{0, 0, 0}));  // each text sets background 0
  EXPECT_EQ(std::pair(s.row(), s.column()), std::pair(2, 1));
  EXPECT_EQ(cellAt(rasterOf(s), 3, 4).code, ' ');
}

// The rows a back end looks at again: exactly those an operation reaches.
TEST(ChangedRows, EachOperationNamesTheRowsItReaches) {
  // Builds the expected mask, where bit 0 stands for row 1: rows 3 to 4 give binary 1100.
  const auto bits = [](int first, int last) {
    std::uint32_t mask = 0;
    for (int row = first; row <= last; ++row) mask |= 1u << (row - 1);
    return mask;
  };
  struct Case {
    const char* name;
    std::function<void(Screen&)> operation;
    std::uint32_t rows;
  };
  // The rows follow from y divided by 14. The slanted line runs from y 30 (row 3) to y 300 (row
  // 22), and the filled box from 70 to 83 lies just inside row 6. A clipped line names the rows of
  // its visible part alone. A new background names all 25 rows though no pixel changes, because
  // every 0 pixel gets another look. A clear does so even on an empty screen.
  const Case cases[] = {
      {"paint a cell", [](Screen& s) { s.paintCell(3, 10, 'A', 7); }, bits(3, 3)},
      {"invert a cell", [](Screen& s) { s.xorCell(25, 80, 'A', 7); }, bits(25, 25)},
      {"horizontal line", [](Screen& s) { s.drawLine(0, 349, 639, 349, 4); }, bits(25, 25)},
      {"vertical line", [](Screen& s) { s.drawLine(5, 13, 5, 14, 4); }, bits(1, 2)},
      {"slanted line", [](Screen& s) { s.drawLine(600, 300, 0, 30, 4); }, bits(3, 22)},
      {"line clipped", [](Screen& s) { s.drawLine(10, -50, 10, 20, 4); }, bits(1, 2)},
      {"line off the screen", [](Screen& s) { s.drawLine(-5, -9, 700, -9, 4); }, 0},
      {"box", [](Screen& s) { s.drawBox(10, 28, 90, 55, 4); }, bits(3, 4)},
      {"filled box", [](Screen& s) { s.fillBox(10, 70, 20, 83, 4); }, bits(6, 6)},
      {"scroll",
       [](Screen& s) {
         s.locate(24, 1);
         s.printLine("x");
       },
       bits(1, 24)},
      {"new background", [](Screen& s) { s.setColour(7, 1); }, bits(1, 25)},
      {"clear", [](Screen& s) { s.clearScreen(); }, bits(1, 25)},
      {"cursor only", [](Screen& s) { s.locate(5, 5); }, 0},
  };
  for (const Case& c : cases) {
    Screen s = graphicsScreen();
    const std::uint64_t before = s.generation();
    c.operation(s);
    EXPECT_EQ(s.rowsChangedSince(before), c.rows) << c.name;
    // Asked from the present generation, nothing has changed: a caller that keeps the latest
    // number is not told of the same rows twice.
    EXPECT_EQ(s.rowsChangedSince(s.generation()), 0u) << c.name;
  }
}

// Whatever a run of drawing does, a row whose pixels differ from an earlier
// picture is among the rows changed since that picture's generation.
TEST(ChangedRows, NoChangedPixelIsMissed) {
  Screen s = graphicsScreen();
  Screen other = graphicsScreen();
  std::uint32_t seed = 12345;
  const auto next = [&seed](int range) {
    // The unsigned product wraps around, which is well defined, so the numbers repeat from run to
    // run. The lowest 8 bits are dropped because in such a generator they cycle after a short
    // period.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
  };
  for (int step = 0; step < 400; ++step) {
    // Picture and generation are taken together before the step, so the mask read afterwards
    // refers to exactly this picture.
    const Raster before = s.raster();
    const std::uint64_t generation = s.generation();
    switch (next(6)) {
      case 0:
        // The ends range from -80 to 719 and from -80 to 419, so part of the lines are clipped or
        // miss the screen.
        s.drawLine(next(800) - 80, next(500) - 80, next(800) - 80, next(500) - 80, next(16));
        break;
      case 1:
        s.fillBox(next(700) - 30, next(400) - 30, next(700) - 30, next(400) - 30, next(16));
        break;
      case 2:
        s.locate(1 + next(25), 1 + next(80));
        // Up to 199 characters can run over several rows and, near the bottom, scroll. The empty
        // string can come up too.
        s.writeText(std::string(static_cast<std::size_t>(next(200)), 'W'));
        break;
      case 3:
        s.xorCell(1 + next(25), 1 + next(80), 'Q', next(16));
        break;
      case 4:
        s.drawBox(next(700) - 30, next(400) - 30, next(700) - 30, next(400) - 30, next(16));
        break;
      default:
        // The other screen keeps its cells from step to step. Its raster may therefore differ from
        // this one in rows beyond the single one that the mask marks.
        other.paintCell(1 + next(25), 1 + next(80), 'Z', 1 + next(15));
        s.takePicture(other.raster(), s.palette(), 1u << next(25));
        break;
    }
    const std::uint32_t named = s.rowsChangedSince(generation);
    for (int row = 0; row < kTextRows; ++row) {
      // Each text row is a block of 14 * 640 pixels in the raster, and the 25 blocks cover it
      // completely.
      const auto band = static_cast<std::ptrdiff_t>(row * 14 * kScreenWidth);
      const bool differs =
          !std::equal(before.begin() + band, before.begin() + band + 14 * kScreenWidth,
                      s.raster().begin() + band);
      // The check goes one way. A row may be named though its pixels are equal, as when a box is
      // redrawn in its old colour, but a row that differs must be named.
      if (differs) {
        EXPECT_TRUE(named >> row & 1) << "step " << step << ", row " << row + 1;
      }
    }
  }
}

}  // namespace
}  // namespace angulon

namespace angulon {
namespace {

// Both formats put 0xFF in the top byte, also for entries left at black. In kArgbPixels red comes
// next and blue last; in kRgbaBytePixels blue and red change places, which puts red in the lowest
// byte.
TEST(Pixels, ThePaletteInEachPixelFormatAndOnlyTheMarkedRowsConverted) {
  Palette palette{};
  palette[5] = {0x12, 0x34, 0x56};
  EXPECT_EQ(palettePixels(palette, kArgbPixels)[5], 0xFF123456u);
  EXPECT_EQ(palettePixels(palette, kRgbaBytePixels)[5], 0xFF563412u);
  EXPECT_EQ(palettePixels(palette, kArgbPixels)[0], 0xFF000000u);

  // Colour 5 everywhere (bits above the colour ignored); rows 2 and 4 to 5
  // (bits 1, 3 and 4) converted, the rest of the picture left as it was.
  Raster raster;
  // The low four bits hold colour 5. The others must be masked off, or the lookup would go past
  // the 16 palette entries.
  raster.fill(0xF5);
  // 7 cannot come from the conversion, whose pixels have 0xFF in the top byte, so pixels that were
  // not written can be recognised.
  std::vector<std::uint32_t> pixels(raster.size(), 7);
  convertRows(raster, palettePixels(palette, kArgbPixels), 0b11010, pixels.data());
  // Dividing by the width gives the pixel line, and dividing by the row height the text row. It
  // counts from 0 like the bits of the mask, hence the + 1 in the messages.
  const auto row_of = [](std::size_t i) { return int(i / kScreenWidth) / kRowHeight; };
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const int row = row_of(i);
    const bool marked = row == 1 || row == 3 || row == 4;
    ASSERT_EQ(pixels[i], marked ? 0xFF123456u : 7u) << "pixel " << i << ", text row " << row + 1;
  }
  Raster copied{};
  // Copying takes over the bytes as they are: 0xF5 keeps the upper bits that the conversion
  // ignores. Rows that are not marked keep their zeros.
  copyRows(raster, 0b11010, copied);
  for (std::size_t i = 0; i < copied.size(); ++i) {
    const int row = row_of(i);
    const bool marked = row == 1 || row == 3 || row == 4;
    ASSERT_EQ(copied[i], marked ? 0xF5 : 0) << "pixel " << i << ", text row " << row + 1;
  }
}

}  // namespace
}  // namespace angulon
