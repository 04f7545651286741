#pragma once

// The console the programs call: the screen with its text grid, the keyboard
// buffer, line input, the clock texts and the hand-over between programs.

#include <deque>
#include <filesystem>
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

class Console : public Screen {
 public:
  // `program_folder` is where runProgram finds the package's program files.
  Console(Platform& platform, std::filesystem::path program_folder);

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

  // The next key for a reader that waits (line input, the reports): from the
  // buffer, or the next one pressed.
  Key nextKey();
  // Drops the waiting keys, those in the buffer and those not yet read.
  void discardKeys();
  Platform& platform() { return platform_; }

 private:
  std::optional<Key> waitForKey(std::optional<std::chrono::milliseconds> timeout);
  std::string editLine();

  Platform& platform_;
  std::filesystem::path program_folder_;
  std::deque<Key> buffer_;
  // The screen generation at the last pollKey that found no key: a poll
  // that follows it with nothing shown in between may sleep until a key
  // comes, since the program cannot tell the difference.
  std::optional<std::uint64_t> idle_since_;
};

}  // namespace angulon
