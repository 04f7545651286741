/*
 * Draws fixed arrangements of boxes and texts on a Console, and checks computed sides and angles
 * before a result is shown; a failed check leads through showRangeError to drawErrorFrame.
 */
#include "console/screens.h"

namespace angulon {

void drawFrame(Console& c) {
  c.drawBox(1, 1, 639, 349, 12);
  c.drawBox(6, 6, 634, 344, 15);
  c.drawBox(11, 11, 629, 339, 9);
}

void printDateAndTime(Console& c) {
  c.print({{4, 13, 15, "DATE"},
           {5, 10, 14, c.dateText()},
           {4, 67, 15, "TIME"},
           {5, 65, 14, c.timeText()}});
}

void drawErrorFrame(Console& c) {
  c.clearScreen();
  c.beep();
  c.fillBox(1, 1, 640, 350, 12);
  c.fillBox(40, 40, 600, 310, 0);
}

void drawFarewellFrame(Console& c, int background_colour) {
  c.clearScreen();
  c.setGraphicsScreen();
  c.fillBox(1, 1, 639, 349, background_colour);
  c.fillBox(195, 120, 437, 225, 0);
  c.drawBox(200, 125, 432, 220, 9);
  c.drawBox(205, 130, 427, 215, 15);
  c.drawBox(210, 135, 422, 210, 12);
}

void showRangeError(Console& c) {
  drawErrorFrame(c);
  c.print({{12, 10, 12, "Your Entry or a RESULT is TOO LARGE or TOO SMALL to Compute!!!"},
           {13, 10, 12, "Please use NUMBERS of a more REASONABLE Size and TRY AGAIN!!!"}});
  c.setColour(15);
}

bool passesResultRange(Console& c, std::initializer_list<Real> sides,
                       std::initializer_list<Real> angles, int angle_sum) {
  // One bad value is enough, and || skips the comparisons after it. Each angle is compared alone,
  // not their sum: with angle_sum 180, an angle of 180 fails and 179.5 passes.
  bool lost = false;
  for (Real side : sides) lost = lost || side <= 0;
  for (Real angle : angles) lost = lost || angle <= 0 || angle >= angle_sum;
  if (!lost) return true;
  showRangeError(c);
  return false;
}

}  // namespace angulon
