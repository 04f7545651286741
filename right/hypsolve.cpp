#include "right/hypsolve.h"

#include <string_view>

#include "common/quantities.h"
#include "common/screens.h"
#include "common/solvers.h"

namespace angulon {
namespace {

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
  Quantity side;
  int middle_column;
  std::string_view middle;
  int item_column;
  Quantity item;
  int stop_column;
};
constexpr KnownsMenuLine kKnownsMenuLines[] = {
    {17, 10, "1. Known: Side ", 25, kSideA, 26, " and Side ", 36, kSideB, 37},
    {18, 10, "2. Known: Side ", 25, kSideA, 26, " and Side ", 36, kSideC, 37},
    {19, 10, "3. Known: Side ", 25, kSideB, 26, " and Side ", 36, kSideC, 37},
    {20, 10, "4. Known: Side ", 25, kSideA, 26, " and Angle ", 37, kAngleA, 38},
    {17, 42, "5. Known: Side ", 57, kSideA, 58, " and Angle ", 69, kAngleB, 70},
    {18, 42, "6. Known: Side ", 57, kSideB, 58, " and Angle ", 69, kAngleA, 70},
    {19, 42, "7. Known: Side ", 57, kSideB, 58, " and Angle ", 69, kAngleB, 70},
    {20, 42, "8. Known: Side ", 57, kSideC, 58, " and Angle ", 69, kAngleA, 70},
    {21, 26, "9. Known: Side ", 41, kSideC, 42, " and Angle ", 53, kAngleB, 54},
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

// What the knowns menu and the result screen begin with.
constexpr ScreenHead kScreenHead = {11, "ANGULON v2.5 Right Triangles", {}, kFigure, kFigureLabels};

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
  drawScreenHead(c_, kScreenHead);
  for (const KnownsMenuLine& line : kKnownsMenuLines) {
    c_.print({{line.row, line.words_column, 7, line.words},
              {line.row, line.side_column, line.side.colour, line.side.text},
              {line.row, line.middle_column, 7, line.middle},
              {line.row, line.item_column, line.item.colour, line.item.text},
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
    solveInRange(c_, [&] { (this->*choice.solve)(); });
    return;
  }
  showSelectionError();
}

void HypSolve::showResultScreen() {
  drawScreenHead(c_, kScreenHead);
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
  showMessageScreen(c_, kEntryErrorText);
}

void HypSolve::showSelectionError() {
  showMessageScreen(c_, kSelectionErrorText);
}

void HypSolve::showFarewell() {
  showSolverFarewell(c_);
}

}  // namespace angulon
