#pragma once

// The screens that the package's programs draw alike, each from a table of
// (row, column, colour, text).

#include <span>
#include <string_view>

#include "console/console.h"

namespace angulon {

// The upper part of the main menu and of the solvers' knowns menus and
// result screens: clear, the graphics screen, three nested frame boxes, the
// title on row 2 (the title, a blank and the title notice, colour 13), the
// heading rows, DATE and TIME with the current date and time, the figure and
// the texts around it (a solver's labels, the main menu's choices).
struct ScreenHead {
  int title_column;
  std::string_view title;
  std::span<const ScreenText> heading;
  std::span<const ScreenLine> figure;
  std::span<const ScreenText> labels;
};
void drawScreenHead(Console& c, const ScreenHead& head);

// The start of every error screen: clear, beep, a light red screen with a
// black inner area. The fill reaches one pixel past the screen's edge and is
// clipped there.
void drawErrorFrame(Console& c);

// A message screen: the error frame, the rows in its black inner area, then
// colour 15 for the prompt that follows.
void showMessageScreen(Console& c, std::span<const ScreenText> rows);

// A farewell screen: a filled background with three nested boxes around a
// black area, the thanks on row 12 and the authors' notice on row 14.
void showFarewellScreen(Console& c, int background_colour, std::string_view thanks);

}  // namespace angulon
