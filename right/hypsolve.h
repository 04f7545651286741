#pragma once

#include <string>

#include "console/console.h"

namespace angulon {

// The program `hypsolve.agn`: the right-triangle solver. Its triangle has the
// right angle at C, the hypotenuse c and the legs a and b; the user gives two
// of the values and the solver shows all of them with the ratios and the area.
class HypSolve {
 public:
  explicit HypSolve(Console& console) : c_(console) {}

  // The main loop: knowns menu, case, more-calculations prompt, until the
  // user leaves for the main menu or ends the package.
  void run();

  void showKnownsMenu();
  void showResultScreen();
  void showEntryError();
  void showSelectionError();
  void showFarewell();

  // The nine cases, one per menu number; each reads its two known values on
  // the result screen and fills in the rest.
  void solveCase1();  // sides a and b
  void solveCase2();  // side a and the hypotenuse c
  void solveCase3();  // side b and the hypotenuse c
  void solveCase4();  // side a and angle alpha
  void solveCase5();  // side a and angle beta
  void solveCase6();  // side b and angle alpha
  void solveCase7();  // side b and angle beta
  void solveCase8();  // the hypotenuse c and angle alpha
  void solveCase9();  // the hypotenuse c and angle beta

 private:
  // The table of the nine cases: which values are known, the formulas for
  // the rest, the checks and the adjustment.
  struct RightCase;
  static const RightCase kCases[9];

  // The steps every case shares: reading and checking the known values, the
  // case's formulas, the area, the equal-angles adjustment and the output.
  void solveRightTriangle(const RightCase& known);
  // The messages of cases 2 and 3 for a leg that is not shorter than the
  // hypotenuse, drawn over the result screen.
  void showLegTooLong();
  void showLegEqualsHypotenuse();

  Console& c_;
  std::string answer_;
};

}  // namespace angulon
