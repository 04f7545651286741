#pragma once

// Screen pieces that several programs of the package draw alike, and the
// solvers' rule that leads to one of them.

#include <initializer_list>

#include "console/console.h"
#include "console/real.h"

namespace angulon {

// The three nested frame boxes of the menus and result screens.
void drawFrame(Console& c);

// DATE and TIME with the current date and time.
void printDateAndTime(Console& c);

// The start of every error screen: clear, beep, a light red screen with a
// black inner area. The fill reaches one pixel past the screen's edge and is
// clipped there.
void drawErrorFrame(Console& c);

// The farewell screen's boxes on a filled background.
void drawFarewellFrame(Console& c, int background_colour);

// The solvers' message for an entry or result beyond the range of a real.
void showRangeError(Console& c);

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
