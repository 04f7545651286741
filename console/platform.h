#pragma once

// The boundary between the console and the platform it runs on. A back end
// (window, terminal, headless) implements this interface; the console never
// touches the platform any other way.
//
// Call order, for every back end:
//   - present() is called with the screen whenever the console is about to
//     look for a key (waitKey); a back end may skip presenting a screen whose
//     generation it has shown already.
//   - waitKey() may be called any number of times; bell(), the clocks,
//     sleepFor() and findProgramFile() at any time.
//   - restoreTextScreen() is called once when the program ends, before the
//     process exits or execProgram() replaces it; nothing else follows it
//     except execProgram().

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "console/keys.h"

namespace angulon {

class Screen;

// The date and time of day, in local time.
struct WallClock {
  int year, month, day, hour, minute, second, hundredths;
};

// Thrown by waitKey() when the platform has no further key to give and never
// will (the headless back end at the end of its script).
struct InputExhausted {};

// Thrown by a back end that must end the program at once (the window was
// closed, a key script is malformed): the runner restores the text screen,
// writes the message, if any, to standard error and exits with the status;
// while an error or break report is on screen, with the report's status.
struct PlatformExit {
  int status;
  std::string message;
};

// Why no program file can be started from a name.
enum class ProgramFileFault {
  kNone,
  kNotFound,      // no entry of that name, or one that is no regular file
  kAccessDenied,  // a folder or the file may not be searched, read or run, or
                  // the file is no program this system starts
  kTooManyFiles,  // no file handle was left to look with
};

// What the search for a program file found: the file, or the fault.
struct ProgramFileSearch {
  std::filesystem::path file;
  ProgramFileFault fault = ProgramFileFault::kNone;
};

class Platform {
 public:
  virtual ~Platform() = default;

  virtual void present(const Screen& screen) = 0;

  // The next key event, waiting at most `timeout` (without limit when it is
  // empty); nullopt when the time ran out first.
  virtual std::optional<Key> waitKey(std::optional<std::chrono::milliseconds> timeout) = 0;

  // A key event that has arrived already and was not read yet, without
  // waiting for one; nullopt when there is none.
  virtual std::optional<Key> arrivedKey() { return waitKey(std::chrono::milliseconds(0)); }

  // Drops the key events that have arrived but were not read yet.
  virtual void discardPendingKeys() = 0;

  virtual void bell() = 0;

  virtual std::chrono::milliseconds monotonicNow() = 0;
  virtual WallClock wallNow() = 0;
  virtual void sleepFor(std::chrono::milliseconds duration) = 0;

  // Returns the display to the text state the package was started in.
  virtual void restoreTextScreen() = 0;

  // The program file reached from `folder` through the folders and the file
  // named by `parts`, in order, each matched by its exact name or else by a
  // name that differs in the letter case of a-z; found only when it is a
  // regular file that begins like a program this system starts.
  virtual ProgramFileSearch findProgramFile(const std::filesystem::path& folder,
                                            std::span<const std::string> parts) = 0;

  // Replaces this process by the program file, handing over what the next
  // program needs of the platform (clock, window place). Returns only when
  // the file could not be started.
  virtual void execProgram(const std::filesystem::path& file) = 0;
};

}  // namespace angulon
