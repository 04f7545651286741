#include "right/hypsolve.h"

#include <string_view>

#include "console/error.h"
#include "console/notice.h"
#include "console/screens.h"

namespace angulon {
namespace {

// The code page 437 glyphs of the angles at A (alpha) and B (beta).
constexpr std::string_view kAlpha = "\xE0";
constexpr std::string_view kBeta = "\xE1";

constexpr ScreenText kMorePrompt[] = {
    {6, 18, 15, "Perform More RIGHT Triangle Calculations (Y/N):"},
    {7, 15, 11, "[Y]es Runs RIGHT Menu Again, [N]o Returns to MAIN Menu"},
};

// The vertices, the angles at A and B and the sides of the figure.
constexpr ScreenText kFigureLabels[] = {
    {3, 48, 15, "A"},    {11, 29, 15, "B"}, {11, 49, 15, "C"}, {5, 47, 13, kAlpha},
    {10, 36, 14, kBeta}, {12, 40, 9, "a"},  {8, 35, 10, "c"},  {8, 50, 12, "b"},
};

// A line of the knowns menu, printed in five pieces: the opening words, the
// side letter in its colour, the middle words, the second item in its colour
// and the full stop. The words are in colour 7.
struct KnownsMenuLine {
  int row;
  int words_column;
  std::string_view words;
  int side_column;
  std::string_view side;
  int side_colour;
  int middle_column;
  std::string_view middle;
  int item_column;
  std::string_view item;
  int item_colour;
  int stop_column;
};
constexpr KnownsMenuLine kKnownsMenuLines[] = {
    {17, 10, "1. Known: Side ", 25, "a", 9, 26, " and Side ", 36, "b", 12, 37},
    {18, 10, "2. Known: Side ", 25, "a", 9, 26, " and Side ", 36, "c", 10, 37},
    {19, 10, "3. Known: Side ", 25, "b", 12, 26, " and Side ", 36, "c", 10, 37},
    {20, 10, "4. Known: Side ", 25, "a", 9, 26, " and Angle ", 37, kAlpha, 13, 38},
    {17, 42, "5. Known: Side ", 57, "a", 9, 58, " and Angle ", 69, kBeta, 14, 70},
    {18, 42, "6. Known: Side ", 57, "b", 12, 58, " and Angle ", 69, kAlpha, 13, 70},
    {19, 42, "7. Known: Side ", 57, "b", 12, 58, " and Angle ", 69, kBeta, 14, 70},
    {20, 42, "8. Known: Side ", 57, "c", 10, 58, " and Angle ", 69, kAlpha, 13, 70},
    {21, 26, "9. Known: Side ", 41, "c", 10, 42, " and Angle ", 53, kBeta, 14, 54},
};

constexpr ScreenText kKnownsMenuFooter[] = {
    {14, 10, 3, "Press [Q] to QUIT to MAIN Trigonometry Menu or [Esc] to EXIT"},
    {23, 8, 15, "Enter a NUMBER (1 ... 9) Corresponding to the `KNOWNS' you Have."},
};

constexpr ScreenText kLegend[] = {
    {23, 4, 11, "Sides are LOWER case letters, Vertices UPPER case,"},
    {23, 55, 11, "and Angles are SYMBOLS."},
};

// The captions of the sides and angles; each starts at column 29, where two
// print zones from column 6 lead.
struct Caption {
  int row;
  int colour;
  std::string_view text;
};
constexpr Caption kValueCaptions[] = {
    {13, 9, "Side a Equals"},      {14, 12, "Side b Equals"},     {15, 10, "Side c Equals"},
    {16, 13, "Angle \xE0 Equals"}, {17, 14, "Angle \xE1 Equals"},
};

constexpr ScreenText kRatioCaptions[] = {
    {19, 5, 13, "SIN of"},  {19, 12, 13, kAlpha},  {19, 14, 13, "Equals:"},
    {20, 5, 13, "COS of"},  {20, 12, 13, kAlpha},  {20, 14, 13, "Equals:"},
    {21, 5, 13, "TAN of"},  {21, 12, 13, kAlpha},  {21, 14, 13, "Equals:"},
    {19, 50, 14, "SIN of"}, {19, 57, 14, kBeta},   {19, 59, 14, "Equals:"},
    {20, 50, 14, "COS of"}, {20, 57, 14, kBeta},   {20, 59, 14, "Equals:"},
    {21, 50, 14, "TAN of"}, {21, 57, 14, kBeta},   {21, 59, 14, "Equals:"},
    {19, 40, 6, "AREA"},    {20, 39, 6, "EQUALS"},
};

constexpr ScreenText kEntryErrorText[] = {
    {12, 17, 12, "Your Entry MUST be a NUMBER  GREATER than Zero and,"},
    {13, 17, 12, "in the case of ANGLES, LESS than 90 Degrees!!!"},
};

constexpr ScreenText kSelectionErrorText[] = {
    {12, 13, 12, "Your Selection MUST be a NUMBER  1 thru 9 or [Q] to QUIT!!!"},
};

// The knowns menu's choices and the case each one starts.
struct MenuChoice {
  std::string_view key;
  void (HypSolve::*solve)();
};
constexpr MenuChoice kMenuChoices[] = {
    {"1", &HypSolve::solveCase1}, {"2", &HypSolve::solveCase2}, {"3", &HypSolve::solveCase3},
    {"4", &HypSolve::solveCase4}, {"5", &HypSolve::solveCase5}, {"6", &HypSolve::solveCase6},
    {"7", &HypSolve::solveCase7}, {"8", &HypSolve::solveCase8}, {"9", &HypSolve::solveCase9},
};

// The triangle with its right angle at C, bottom right, and the mark of the
// right angle.
constexpr ScreenLine kFigure[] = {
    {230, 151, 380, 151, 7}, {380, 151, 380, 40, 7},  {380, 40, 230, 151, 7},
    {355, 150, 355, 137, 7}, {355, 137, 379, 137, 7},
};

// The frame, title, date and time and the triangle figure that the knowns
// menu and the result screen begin with.
void drawScreenHead(Console& c) {
  c.clearScreen();
  c.setGraphicsScreen();
  drawFrame(c);
  c.print({{2, 11, 13, std::string("ANGULON v2.5 Right Triangles ") + kTitleNotice}});
  printDateAndTime(c);
  c.draw(kFigure);
  c.print(kFigureLabels);
}

}  // namespace

void HypSolve::run() {
  for (;;) {
    showKnownsMenu();
    c_.print(kMorePrompt);
    // The input's question mark takes the place of the prompt's colon.
    c_.locate(6, 64);
    c_.setColour(15);
    answer_ = c_.inputLine("");
    answer_ = upperCase(answer_);
    if (answer_ == "N") c_.runProgram("angulon.agn");
  }
}

void HypSolve::showKnownsMenu() {
  drawScreenHead(c_);
  for (const KnownsMenuLine& line : kKnownsMenuLines) {
    c_.print({{line.row, line.words_column, 7, line.words},
              {line.row, line.side_column, line.side_colour, line.side},
              {line.row, line.middle_column, 7, line.middle},
              {line.row, line.item_column, line.item_colour, line.item},
              {line.row, line.stop_column, 7, "."}});
  }
  c_.print(kKnownsMenuFooter);

  std::string key;
  while (key.empty()) {
    key = c_.pollKey();
    if (key == charText(27)) {
      showFarewell();
      c_.pause(1);
      c_.endProgram();
    }
  }
  key = upperCase(key);

  if (key == "Q") c_.runProgram("angulon.agn");
  for (const MenuChoice& choice : kMenuChoices) {
    if (key != choice.key) continue;
    showResultScreen();
    // A value too large or too small for a real ends the case with its own
    // message instead of the error report.
    try {
      (this->*choice.solve)();
    } catch (const ArithmeticError&) {
      showRangeError(c_);
    }
    return;
  }
  showSelectionError();
}

void HypSolve::showResultScreen() {
  drawScreenHead(c_);
  c_.print(kLegend);
  for (const Caption& caption : kValueCaptions) {
    c_.locate(caption.row, 6);
    c_.printToNextZone("");
    c_.printToNextZone("");
    c_.setColour(caption.colour, 0);
    c_.printLine(caption.text);
  }
  c_.print(kRatioCaptions);  // leaves colour 6
}

void HypSolve::showEntryError() {
  drawErrorFrame(c_);
  c_.print(kEntryErrorText);
  c_.setColour(15);
}

void HypSolve::showSelectionError() {
  drawErrorFrame(c_);
  c_.print(kSelectionErrorText);
  c_.setColour(15);
}

void HypSolve::showFarewell() {
  drawFarewellFrame(c_, 1);
  c_.print({{12, 28, 13, "THANKS for using PLANOMAT"}, {14, 30, 10, kFarewellNotice}});
}

}  // namespace angulon
