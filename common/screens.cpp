/*
 * Paints whole screens on a Console from the back forwards: each starts by clearing, then lays
 * down frames or filled boxes, and any text over them comes last, so the order of calls decides
 * what stays visible. The message screen writes its rows on the error frame.
 */
#include "common/screens.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/notice.h"

namespace angulon {

void drawScreenHead(Console& c, const ScreenHead& head) {
  c.clearScreen();
  c.setGraphicsScreen();
  c.drawBox(1, 1, 639, 349, 12);
  c.drawBox(6, 6, 634, 344, 15);
  c.drawBox(11, 11, 629, 339, 9);
  // The title row is put together in place; a title too long for that
  // (none is) takes a string.
  const std::string_view notice = kTitleNotice;
  char row[2 * kTextColumns];
  // Declared outside the branch because title may view its buffer until the print below.
  std::string long_title;
  std::string_view title;
  // The 1 is the space between title and notice: a 10-character title needs 10 + 1 + 23 = 34
  // bytes.
  if (head.title.size() + 1 + notice.size() <= sizeof row) {
    char* end = std::copy(head.title.begin(), head.title.end(), row);
    *end++ = ' ';
    end = std::copy(notice.begin(), notice.end(), end);
    title = std::string_view(row, static_cast<std::size_t>(end - row));
  } else {
    long_title = std::string(head.title) + " " + kTitleNotice;
    title = long_title;
  }
  c.print({{2, head.title_column, 13, title}});
  c.print(head.heading);
  c.print({{4, 13, 15, "DATE"},
           {5, 10, 14, c.dateText()},
           {4, 67, 15, "TIME"},
           {5, 65, 14, c.timeText()}});
  c.draw(head.figure);
  c.print(head.labels);
}

void drawErrorFrame(Console& c) {
  c.clearScreen();
  c.beep();
  // Filled first; the second box then covers its middle and leaves a border of colour 12.
  c.fillBox(1, 1, 640, 350, 12);
  c.fillBox(40, 40, 600, 310, 0);
}

void showMessageScreen(Console& c, std::span<const ScreenText> rows) {
  drawErrorFrame(c);
  c.print(rows);
  c.setColour(15);
}

void showFarewellScreen(Console& c, int background_colour, std::string_view thanks) {
  c.clearScreen();
  c.setGraphicsScreen();
  c.fillBox(1, 1, 639, 349, background_colour);
  c.fillBox(195, 120, 437, 225, 0);
  c.drawBox(200, 125, 432, 220, 9);
  c.drawBox(205, 130, 427, 215, 15);
  c.drawBox(210, 135, 422, 210, 12);
  c.print({{12, 28, 13, thanks}, {14, 30, 10, kFarewellNotice}});
}

}  // namespace angulon
