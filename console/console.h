#pragma once

// The console the programs call: the screen with its text grid, the keyboard
// buffer, line input, the clock texts and the hand-over between programs.

#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/error.h"
#include "console/number.h"
#include "console/platform.h"
#include "console/screen.h"

namespace angulon {

// Thrown by runProgram and endProgram; the program runner ends the program
// and, for a hand-over, starts the next program file.
struct ProgramEnd {
  std::filesystem::path next;  // empty: the package ends
};

// A text of one character with the code; outside 0-255 "Illegal function
// call".
std::string charText(int code, SourcePlace where = SourcePlace::current());

// The text with a-z changed to A-Z; every other code stays.
std::string upperCase(std::string_view text);

struct ProgramOutcome;
class Console;

// A program's body: what it does on its console, from its first screen to
// its end.
using ProgramBody = std::function<void(Console&)>;

// The console of one running program. It has the screen and shows the
// program the screen operations the programs use; the cell operations
// beneath them (paintCell, xorCell, setCursor) are reached only by line
// input, a part of the console itself, and by the program runner for its
// reports. The display and the program starter are the console's own as
// well.
class Console {
 public:
  // `program_folder` is where runProgram finds the package's program files,
  // through `starter`.
  Console(Display& display, const ProgramStarter& starter, std::filesystem::path program_folder);

  // The screen operations (screen.h), each raising its errors at the
  // caller's place.
  void setGraphicsScreen() { screen_.setGraphicsScreen(); }
  void setTextScreen() { screen_.setTextScreen(); }
  void clearScreen() { screen_.clearScreen(); }
  void drawLine(int x1, int y1, int x2, int y2, int colour,
                SourcePlace where = SourcePlace::current()) {
    screen_.drawLine(x1, y1, x2, y2, colour, where);
  }
  void drawBox(int x1, int y1, int x2, int y2, int colour,
               SourcePlace where = SourcePlace::current()) {
    screen_.drawBox(x1, y1, x2, y2, colour, where);
  }
  void fillBox(int x1, int y1, int x2, int y2, int colour,
               SourcePlace where = SourcePlace::current()) {
    screen_.fillBox(x1, y1, x2, y2, colour, where);
  }
  void draw(std::span<const ScreenLine> lines) { screen_.draw(lines); }
  void locate(int row, int column, std::optional<int> visible = {}, std::optional<int> start = {},
              std::optional<int> stop = {}, SourcePlace where = SourcePlace::current()) {
    screen_.locate(row, column, visible, start, stop, where);
  }
  void setColour(int foreground, std::optional<int> background = {},
                 SourcePlace where = SourcePlace::current()) {
    screen_.setColour(foreground, background, where);
  }
  void printLine(std::string_view text) { screen_.printLine(text); }
  void printToNextZone(std::string_view text) { screen_.printToNextZone(text); }
  void printNumberLine(float value) { screen_.printNumberLine(value); }
  void print(std::span<const ScreenText> texts) { screen_.print(texts); }
  void print(std::initializer_list<ScreenText> texts) { screen_.print(texts); }
  void beep() { screen_.beep(); }
  void writeText(std::string_view text) { screen_.writeText(text); }
  void newLine() { screen_.newLine(); }

  // The screen as it stands, to be read (by what shows or checks it); it
  // changes only through the operations above.
  const Screen& screen() const { return screen_; }

  // Keys. pollKey does not wait: the empty text when no key waits, one
  // character for an ordinary key, code 0 and the scan code for an extended
  // key, code 0 alone for Ctrl-Break.
  std::string pollKey();
  // Waits for n keys; an extended key and Ctrl-Break give code 0.
  std::string readKeys(int count, SourcePlace where = SourcePlace::current());
  // Waits until the seconds have passed or a key is pressed (Shift, Ctrl and
  // Alt alone included); the key stays in the buffer. Keys already waiting
  // do not end it. With 0 seconds only a key ends it.
  void pause(int seconds);
  // The next key for a reader that waits (line input, the reports): from the
  // buffer, or the next one pressed.
  Key nextKey();

  // Line input: prompt, "? " mark, the editor, then parsing; an entry that
  // does not fit asks again after "Redo from start".
  std::string inputLine(std::string_view prompt);
  float inputNumber(std::string_view prompt);

  // mm-dd-yyyy and hh:mm:ss (rounded to the nearest second).
  std::string dateText();
  std::string timeText();

  // Ends this program and starts the named program file of the package in
  // its place. Raises "Bad file name", "File not found", "Path/File access
  // error" or "Too many files" when it cannot.
  [[noreturn]] void runProgram(std::string_view name, SourcePlace where = SourcePlace::current());
  // Ends this program and the package.
  [[noreturn]] void endProgram();

 private:
  // The program runner (program.h) writes its reports cell by cell, waits
  // for their key and gives the display back at the end.
  friend ProgramOutcome runOnConsole(Console& console, std::string_view module_name,
                                     const ProgramBody& body);

  std::optional<Key> waitForKey(std::optional<std::chrono::milliseconds> timeout);
  // Drops the waiting keys, those in the buffer and those not yet read.
  void discardKeys();
  std::string editLine();

  Display& display_;
  const ProgramStarter& starter_;
  Screen screen_;
  std::filesystem::path program_folder_;
  std::deque<Key> buffer_;
  // The screen generation at the last pollKey that found no key: a poll
  // that follows it with nothing shown in between may sleep until a key
  // comes, since the program cannot tell the difference.
  std::optional<std::uint64_t> idle_since_;
};

}  // namespace angulon
