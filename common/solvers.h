#pragma once

// What the two solvers share beyond the screens of every program: their
// farewell screen, the range message and the rule that leads to it.

#include <initializer_list>

#include "console/console.h"
#include "console/error.h"
#include "console/real.h"

namespace angulon {

// The solvers' farewell screen, the same in both.
void showSolverFarewell(Console& c);

// The solvers' message for an entry or result beyond the range of a real.
void showRangeError(Console& c);

// Runs a case on its result screen: a value beyond the range of a real, an
// entry or a result, ends the case with the range message, not the program
// with the error report.
template <class Solve>
void solveInRange(Console& c, Solve&& solve) {
  try {
    solve();
  } catch (const ArithmeticError&) {
    showRangeError(c);
  }
}

// The solvers' one rule for results that the precision of a real has lost,
// applied to a case's values once its own refusals are behind it and before
// anything is shown: a side or an angle that is not greater than 0 (a value
// that underflows, or an angle lost in the rounding of the others), or an
// angle that takes the whole of `angle_sum` (180 degrees in an oblique
// triangle, 90 for an acute angle of a right one) leaves no triangle to
// show. Entered values pass it by the stricter entry checks, so only
// computed ones can fail. Returns whether the values pass; when they do not,
// the range screen has been shown and the case is to end.
bool passesResultRange(Console& c, std::initializer_list<Real> sides,
                       std::initializer_list<Real> angles, int angle_sum);

}  // namespace angulon
