#pragma once

// The screen model: a 640x350 raster of colour numbers with a palette and an
// 80x25 text grid on top of it. Pure state; a back end presents it.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "console/error.h"

namespace angulon {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;
inline constexpr int kTextRows = 25;
inline constexpr int kTextColumns = 80;
inline constexpr int kViewportBottom = 24;  // rows 1-24 scroll; row 25 never does
inline constexpr int kPendingWrapColumn = 81;
// Every text row as a mask of rows, bit r for row r + 1
// (Screen::rowsChangedSince).
inline constexpr std::uint32_t kAllTextRows = (std::uint32_t{1} << kTextRows) - 1;

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(Rgb, Rgb) = default;
};

using Raster = std::array<std::uint8_t, kScreenWidth * kScreenHeight>;
using Palette = std::array<Rgb, 16>;

// The colour of a 6-bit display colour code: bits 0-2 add two thirds of full
// intensity to blue, green and red, bits 3-5 one third.
Rgb displayColour(int code);

// The palette of the graphics screen after it is entered.
const Palette& standardPalette();

// One positioned text of a screen: locate, setColour, printLine.
struct ScreenText {
  int row;
  int column;
  int colour;
  std::string_view text;
};

// One line of a drawing: drawLine from (x1, y1) to (x2, y2).
struct ScreenLine {
  int x1, y1, x2, y2;
  int colour;
};

// A glyph drawn into one cell by exclusive-or with a colour, which drawing
// it again takes away: the line input's cursor.
struct CellMark {
  int row = 0;
  int column = 0;
  std::uint8_t code = 0;
  int colour = 0;
  friend bool operator==(const CellMark&, const CellMark&) = default;
};

class Screen {
 public:
  // `bell` sounds the bell for beep and for code 7 in a text.
  explicit Screen(std::function<void()> bell = {});

  // Enters the graphics screen; when it is active already nothing happens.
  void setGraphicsScreen();
  // Leaves for the plain text screen, cleared, cursor at row 1, column 1.
  void setTextScreen();
  // All pixels to colour 0, cursor to row 1, column 1.
  void clearScreen();

  // Lines and boxes; points outside the screen are clipped.
  void drawLine(int x1, int y1, int x2, int y2, int colour,
                SourcePlace where = SourcePlace::current());
  void drawBox(int x1, int y1, int x2, int y2, int colour,
               SourcePlace where = SourcePlace::current());
  void fillBox(int x1, int y1, int x2, int y2, int colour,
               SourcePlace where = SourcePlace::current());
  // Each line of the drawing in turn.
  void draw(std::span<const ScreenLine> lines);

  // Moves the text cursor; bad arguments raise "Illegal function call".
  void locate(int row, int column, std::optional<int> visible = {}, std::optional<int> start = {},
              std::optional<int> stop = {}, SourcePlace where = SourcePlace::current());
  // Text colour 0-15; a background (display colour code 0-63) recolours
  // colour number 0.
  void setColour(int foreground, std::optional<int> background = {},
                 SourcePlace where = SourcePlace::current());

  void printLine(std::string_view text);
  void printToNextZone(std::string_view text);
  void printNumberLine(float value);
  // Each row: locate, setColour, printLine.
  void print(std::span<const ScreenText> texts);
  void print(std::initializer_list<ScreenText> texts) {
    print(std::span(texts.begin(), texts.size()));
  }
  void beep();

  // Writes characters at the cursor with the control characters acting; no
  // item-fit rule, no newLine at the end.
  void writeText(std::string_view text);
  void newLine();

  // Cell operations for line input and the reports. A cell outside the
  // grid (row 1-25, column 1-80) or a colour outside 0-15 raises "Illegal
  // function call", and nothing is drawn.
  void paintCell(int row, int column, std::uint8_t code, int colour,
                 SourcePlace where = SourcePlace::current());
  // Exclusive-or of a glyph's set pixels with the colour.
  void xorCell(int row, int column, std::uint8_t code, int colour,
               SourcePlace where = SourcePlace::current());
  // Draws the mark into its cell by xorCell, or takes it away again where
  // the same mark stands: the screen's text is read without it (mark()).
  void toggleMark(const CellMark& mark, SourcePlace where = SourcePlace::current());
  // Moves every pixel row of the screen up by one text row (all 25 rows).
  void scrollWholeScreen();
  // Puts the cursor anywhere it can stand: row 1-25, column 1-81 (the
  // pending-wrap column); elsewhere "Illegal function call".
  void setCursor(int row, int column, SourcePlace where = SourcePlace::current());

  // Takes the picture of another screen (the display host shows a
  // program's screen this way): the palette, and of the raster the bands of
  // the text rows in the mask (bit r for row r + 1, 14 pixel lines each);
  // false, and no change, when nothing differs. The other screen's mark
  // comes with it.
  bool takePicture(const Raster& raster, const Palette& palette, std::uint32_t rows,
                   const std::optional<CellMark>& mark = std::nullopt);

  bool graphics() const { return graphics_; }
  int row() const { return row_; }
  int column() const { return column_; }
  int colour() const { return colour_; }
  // The colour number of a pixel; outside the screen "Illegal function call".
  std::uint8_t pixel(int x, int y, SourcePlace where = SourcePlace::current()) const;
  const Raster& raster() const { return raster_; }
  const Palette& palette() const { return palette_; }
  // The mark drawn into a cell (toggleMark) and standing there, if nothing
  // else changed on the screen since.
  const std::optional<CellMark>& mark() const { return mark_; }
  // Grows with every change of what the screen shows.
  std::uint64_t generation() const { return generation_; }
  // The text rows whose band of pixels may have changed after `generation`
  // (bit r for row r + 1): what a back end that shows this screen already
  // has to look at again. A new palette counts for every row.
  std::uint32_t rowsChangedSince(std::uint64_t generation) const;

 private:
  // The window module's boundary checks the layout of what crosses it.
  friend struct ScreenLayout;

  void paintCharacter(std::uint8_t code);
  // Paints a cell of the grid in a colour 0-15, unchecked; the pixels
  // alone, or as a change of the cell's row.
  void paintGlyphPixels(int row, int column, std::uint8_t code, int colour);
  void paintGlyph(int row, int column, std::uint8_t code, int colour);
  // The first pixel of a cell on the grid, after the cell and colour are
  // checked.
  std::uint8_t* cellPixels(int row, int column, int colour, const SourcePlace& where);
  void itemFit(std::size_t length);
  // A change of the whole screen, or of the bands of the pixel lines
  // `top` to `bottom` (clipped to the screen).
  void changed() { changed(0, kScreenHeight - 1); }
  void changed(int top, int bottom);
  // A change within one text row (0-24), the cheap case of every character.
  void changedRow(int row) {
    row_generations_[static_cast<std::size_t>(row)] = ++generation_;
    mark_.reset();
  }

  std::function<void()> bell_;
  Raster raster_{};
  Palette palette_;
  bool graphics_ = false;
  int row_ = 1;
  int column_ = 1;
  int colour_ = 15;
  int cursor_visible_ = 0;
  int cursor_start_ = 0;
  int cursor_stop_ = 0;
  std::uint64_t generation_ = 0;
  // The generation of each text row's last change.
  std::array<std::uint64_t, kTextRows> row_generations_{};
  // Forgotten at every other change of the screen.
  std::optional<CellMark> mark_;
};

}  // namespace angulon
