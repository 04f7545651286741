/*
 * Puts the solvers' fixed wording on the shared screens and decides whether a case's values still
 * describe a triangle; a failed check has already replaced the screen when it returns.
 */
#include "common/solvers.h"

#include "common/screens.h"

namespace angulon {
namespace {

constexpr ScreenText kRangeError[] = {
    {12, 10, 12, "Your Entry or a RESULT is TOO LARGE or TOO SMALL to Compute!!!"},
    {13, 10, 12, "Please use NUMBERS of a more REASONABLE Size and TRY AGAIN!!!"},
};

}  // namespace

void showSolverFarewell(Console& c) {
  showFarewellScreen(c, 1, "THANKS for using PLANOMAT");
}

void showRangeError(Console& c) {
  showMessageScreen(c, kRangeError);
}

bool passesResultRange(Console& c, std::initializer_list<Real> sides,
                       std::initializer_list<Real> angles, int angle_sum) {
  bool lost = false;
  for (Real side : sides) lost = lost || side <= 0;
  // Both ends are excluded: with an angle_sum of 90, 0 and 90 fail while 89.5 passes. Sides have
  // no upper limit here.
  for (Real angle : angles) lost = lost || angle <= 0 || angle >= angle_sum;
  if (!lost) return true;
  showRangeError(c);
  return false;
}

}  // namespace angulon
