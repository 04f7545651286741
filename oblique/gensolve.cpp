/*
 * Drives the oblique solver: it shows the nineteen combinations of knowns, turns a two-key choice
 * into a call through a table of member functions, and asks whether to go on. The result screen is
 * drawn before the case runs, since a case only moves to the value fields and brings no captions.
 * The rest serves those cases: reading entries, checking them, showing values and drawing notices.
 * A failed check has already put up its message, so the case just returns and control falls back
 * to the question in run.
 */
#include "oblique/gensolve.h"

#include <string_view>

#include "common/quantities.h"
#include "common/screens.h"
#include "common/solvers.h"

namespace angulon {

using namespace oblique;

namespace {

constexpr ScreenText kMorePrompt = {
    7, 6, 11, "[Y]es Runs OBLIQUE Menu Again, [N]o Returns to MAIN Trigonometry Menu"};

// The triangle figure's vertex letters, angle glyphs and side letters.
constexpr ScreenText kFigureLabels[] = {
    {3, 34, 15, "A"},    {12, 27, 15, "B"},  {12, 50, 15, "C"},
    {5, 35, 13, kAlpha}, {10, 43, 11, kTau}, {10, 32, 14, kBeta},
    {12, 38, 9, "a"},    {8, 30, 10, "c"},   {8, 44, 12, "b"},
};

// One line of the knowns menu. showKnownsMenu places the parts at fixed offsets from column, with
// one cell for each quantity's text: the number takes 4 cells, the joiner starts at 8 and the
// third quantity stands at 13. A joiner may be one character too long, as in entry 03: its sixth
// character falls on the cell of the third quantity, which is listed after it.
struct MenuEntry {
  int row;
  int column;
  std::string_view number;
  Quantity first;
  Quantity second;
  Quantity third;
  std::string_view joiner = " and ";
};

// The number printed for an entry is what the user types, so each entry must name the knowns that
// the matching element of kCases asks for.
constexpr MenuEntry kKnownsMenu[] = {
    {16, 9, "01. ", kSideA, kSideB, kSideC},
    {17, 9, "02. ", kSideA, kAngleA, kAngleB},
    {18, 9, "03. ", kSideA, kAngleA, kAngleC, " and  "},
    {19, 9, "04. ", kSideA, {kBeta, 12}, kAngleC},
    {20, 9, "05. ", kSideA, kSideB, kAngleA},
    {21, 9, "06. ", kSideA, kSideB, kAngleB},
    {16, 32, "07. ", kSideA, kSideB, kAngleC},
    {17, 32, "08. ", kSideA, kSideC, kAngleA},
    {18, 32, "09. ", kSideA, kSideC, kAngleB},
    {19, 32, "10. ", kSideA, kSideC, kAngleC},
    {20, 32, "11. ", kSideB, kAngleA, kAngleB},
    {21, 32, "12. ", kSideB, kAngleA, kAngleC},
    {22, 32, "13. ", kSideB, kAngleB, kAngleC},
    {16, 55, "14. ", kSideB, kSideC, kAngleA},
    {17, 55, "15. ", kSideB, kSideC, kAngleB},
    {18, 55, "16. ", kSideB, kSideC, kAngleC},
    {19, 55, "17. ", kSideC, kAngleA, kAngleB},
    {20, 55, "18. ", kSideC, kAngleA, kAngleC},
    {21, 55, "19. ", kSideC, kAngleB, kAngleC},
};

constexpr ScreenText kKnownsMenuFooter[] = {
    {14, 8, 3, "Press ANY ALPHA Key or [ENTER], or [Esc] TWICE to Exit the Program!"},
    {23, 9, 15, "Enter a 2 DIGIT NUMBER (01 ... 19) Corresponding to your `KNOWNS'"},
};

// The captions fit the value fields in the header: "Equals:" from column 15 ends at 21 and
// sideField starts at 23; from column 55 it ends at 61 and angleField starts at 63. Move a caption
// and its field together.
constexpr ScreenText kResultCaptions[] = {
    {14, 5, 7, "1. Side "},      {14, 13, 9, "a"},     {14, 15, 7, "Equals:"},
    {15, 5, 7, "2. Side "},      {15, 13, 12, "b"},    {15, 15, 7, "Equals:"},
    {16, 5, 7, "3. Side "},      {16, 13, 10, "c"},    {16, 15, 7, "Equals:"},
    {14, 44, 7, "4. Angle "},    {14, 53, 13, kAlpha}, {14, 55, 7, "Equals:"},
    {15, 44, 7, "5. Angle"},     {15, 53, 14, kBeta},  {15, 55, 7, "Equals:"},
    {16, 44, 7, "6. Angle"},     {16, 53, 11, kTau},   {16, 55, 7, "Equals:"},
    {18, 25, 6, "AREA EQUALS:"},
};

// The captions of the sine, cosine and tangent of each angle, under it.
constexpr ScreenText kRatioCaptions[] = {
    {20, 5, 13, "SIN \xE0 ="}, {20, 31, 14, "SIN \xE1 ="}, {20, 57, 11, "SIN \xE7 ="},
    {21, 5, 13, "COS \xE0 ="}, {21, 31, 14, "COS \xE1 ="}, {21, 57, 11, "COS \xE7 ="},
    {22, 5, 13, "TAN \xE0 ="}, {22, 31, 14, "TAN \xE1 ="}, {22, 57, 11, "TAN \xE7 ="},
};

constexpr ScreenText kSelectionError[] = {
    {12, 8, 12, "Your Selection MUST be a NUMBER  1 thru 19 or [Q] or [Esc] to QUIT!"},
};

constexpr ScreenText kEntryError[] = {
    {12, 17, 12, "Your Entry MUST be a NUMBER  GREATER than Zero and,"},
    {13, 17, 12, "in the case of ANGLES, LESS than 180 Degrees!!!"},
};

constexpr ScreenText kAngleRangeError[] = {
    {12, 8, 12, "If you entered 90 Degrees, use RIGHT Triangle (Other PROGRAM)!!!"},
    {13, 8, 12, "OR...you entered an angle GREATER than or EQUAL to 180 Degrees"},
    {14, 8, 12, "which is NOT ALLOWED (the TOTAL VALUE of all 3 angles is 180 Deg)!!!"},
};

constexpr ScreenText kTriangleInequalityError[] = {
    {12, 10, 12, "The SUM of any two (2) sides MUST be GREATER than the REMAINING"},
    {13, 36, 12, "SIDE!"},
    {15, 34, 10, "TRY AGAIN!!!"},
};

constexpr ScreenText kNoSolution[] = {
    {12, 10, 7, "This is an AMBIGUOUS CASE!  The SINE or COSINE computed as a"},
    {13, 10, 7, "result of your input is GREATER than the value 1.  Therefore"},
    {14, 10, 7, "there is NO SOLUTION as an OBLIQUE Triangle.  Use the RIGHT"},
    {15, 10, 7, "Triangle Formulas!"},
    {19, 27, 10, "Please TRY AGAIN!!!"},
};

using CaseProcedure = void (GenSolve::*)();
// Indexed by the menu number less one: choice 07 takes element 6, solveCase07. The order must stay
// that of the menu, and the limit of 19 in showKnownsMenu must follow the table's length.
constexpr CaseProcedure kCases[] = {
    &GenSolve::solveCase01, &GenSolve::solveCase02, &GenSolve::solveCase03, &GenSolve::solveCase04,
    &GenSolve::solveCase05, &GenSolve::solveCase06, &GenSolve::solveCase07, &GenSolve::solveCase08,
    &GenSolve::solveCase09, &GenSolve::solveCase10, &GenSolve::solveCase11, &GenSolve::solveCase12,
    &GenSolve::solveCase13, &GenSolve::solveCase14, &GenSolve::solveCase15, &GenSolve::solveCase16,
    &GenSolve::solveCase17, &GenSolve::solveCase18, &GenSolve::solveCase19,
};

// The triangle: apex A at the top, B lower left, C lower right.
constexpr ScreenLine kFigure[] = {
    {230, 151, 380, 151, 7}, {380, 151, 270, 40, 7}, {270, 40, 230, 151, 7}};

// The upper part shared by the knowns menu and the result screen.
constexpr ScreenHead kScreenHead = {
    10, "ANGULON v2.5 Oblique Triangles", {}, kFigure, kFigureLabels};

}  // namespace

void GenSolve::run() {
  loop_flag_ = 1;
  while (loop_flag_ != 0) {
    showKnownsMenu();
    // The question is written over whatever the case left on the screen.
    c_.print({kMorePrompt});
    c_.locate(6, 16);
    c_.setColour(15);
    answer_ = upperCase(c_.inputLine("Perform More OBLIQUE Triangle Calculations (Y/N):"));
    // Only a bare N, in either case, leaves; another answer, an empty line included, brings the
    // menu back.
    if (answer_ == "N") {
      loop_flag_ = 0;
      c_.runProgram("angulon.agn");
    }
  }
}

void GenSolve::showKnownsMenu() {
  drawScreenHead(c_, kScreenHead);
  for (const MenuEntry& e : kKnownsMenu) {
    const int k = e.column;
    c_.print({{e.row, k, 7, e.number},
              {e.row, k + 4, e.first.colour, e.first.text},
              {e.row, k + 5, 7, ", "},
              {e.row, k + 7, e.second.colour, e.second.text},
              {e.row, k + 8, 7, e.joiner},
              {e.row, k + 13, e.third.colour, e.third.text},
              {e.row, k + 14, 7, "."}});
  }
  c_.print(kKnownsMenuFooter);

  // Two keys without Enter. Anything that does not begin a number (letters,
  // Esc, Enter, and 0 0 alike) reads as 0, the exit.
  const std::string selection = upperCase(c_.readKeys(2));
  const int number = wholeNumber(valueOf(selection));
  if (number == 0) {
    showFarewell();
    c_.pause(1);
    c_.endProgram();
  }
  // Two digits can reach 99. Without this test a choice of 20 would read element 19, past the end
  // of kCases.
  if (number < 1 || number > 19) {
    showSelectionError();
    return;
  }
  showResultScreen();
  solveInRange(c_, [&] { (this->*kCases[number - 1])(); });
}

void GenSolve::showResultScreen() {
  drawScreenHead(c_, kScreenHead);
  c_.print(kResultCaptions);
  c_.print(kRatioCaptions);
}

void GenSolve::showSelectionError() {
  showMessageScreen(c_, kSelectionError);
}

void GenSolve::showFarewell() {
  showSolverFarewell(c_);
}

void GenSolve::showEntryError() {
  showMessageScreen(c_, kEntryError);
}

void GenSolve::showAngleRangeError() {
  showMessageScreen(c_, kAngleRangeError);
}

void GenSolve::showTriangleInequalityError() {
  showMessageScreen(c_, kTriangleInequalityError);
}

void GenSolve::showNoSolution() {
  // The one message screen that leaves the colour of its last row.
  drawErrorFrame(c_);
  c_.print(kNoSolution);
}

void GenSolve::showRightTriangleNotice() {
  c_.fillBox(64, 112, 576, 152, 9);
  c_.fillBox(72, 120, 568, 144, 0);
  // The colour stays 12: a case that prints in the current colour shows its
  // values in it.
  c_.print({{10, 22, 12, "You Entered Values for a RIGHT Triangle!"}});
}

void GenSolve::showEquilateralNotice() {
  c_.fillBox(64, 100, 576, 136, 13);
  c_.fillBox(72, 108, 568, 128, 0);
  c_.print({{9, 26, 10, "This is an EQUILATERAL TRIANGLE!"}});
  c_.setColour(15);
}

// Returns the entry unchecked, rounded to a Real by store. A typed line that begins no number
// comes back as 0, which passesPositiveEntry then turns down, so callers test the result before
// computing with it.
Real GenSolve::readEntry(ValueField field, int colour, Entry entry) {
  c_.setColour(colour);
  if (entry == Entry::kLineShowingCursor) {
    c_.locate(field.row, field.column, 1, 7, 7);
  } else {
    c_.locate(field.row, field.column);
  }
  if (entry == Entry::kNumber) return store(c_.inputNumber(""));
  return store(valueOf(c_.inputLine("")));
}

// Prints in the current colour. The cases set 15 after the notices, because the right-triangle
// notice leaves 12 behind.
void GenSolve::showValue(ValueField field, Real value) {
  c_.locate(field.row, field.column);
  c_.printNumberLine(value.value());
}

// Needs a completely filled triangle. The columns step by 26 per vertex, so the ratios of A, B and
// C start at 13, 39 and 65.
void GenSolve::showRatiosAndArea(const Triangle& t) {
  for (Vertex v : {kA, kB, kC}) {
    showValue(sineField(v), t.sine[v]);
    showValue(cosineField(v), t.cosine[v]);
    showValue(tangentField(v), t.tangent[v]);
  }
  showValue(kAreaField, t.area);
}

bool GenSolve::passesPositiveEntry(Real value) {
  if (value > 0) return true;
  c_.setColour(15);
  showEntryError();
  return false;
}

// There is no lower limit here: -5 would pass. Callers therefore run passesPositiveEntry on an
// angle first. An entry of 89 or 179 passes, while 90 and 180 end the case.
bool GenSolve::passesAngleRange(Real angle) {
  if (angle != 90 && angle < 180) return true;
  c_.setColour(15);
  showAngleRangeError();
  return false;
}

// Takes computed angles, since passesAngleRange has already refused an entered 90. The comparison
// is exact: entries of 60 and 30 leave 180 - 90 = 90 and raise the notice, but a result rounded to
// a neighbouring value does not. One match is enough, so the band is drawn at most once.
void GenSolve::applyRightAngleNotice(std::initializer_list<Real> computed_angles) {
  for (Real angle : computed_angles) {
    if (angle == 90) {
      showRightTriangleNotice();
      return;
    }
  }
}

// Call it once all sides and angles are set, as a fresh Triangle of zeros would also match. Equal
// angles or equal sides suffice, because rounding in the law of sines can leave one set slightly
// uneven: entries of 60 and 60 give a third angle of 60 whatever the last digits of the computed
// sides.
void GenSolve::applyEquilateralNotice(const Triangle& t) {
  const auto& [a, b, c] = t.side;
  const auto& [A, B, C] = t.angle;
  if ((A == B && B == C) || (a == b && b == c)) showEquilateralNotice();
}

}  // namespace angulon
