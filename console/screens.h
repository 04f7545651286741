#pragma once

// Screen pieces that several programs of the package draw alike.

#include "console/console.h"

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

}  // namespace angulon
