#pragma once

// The boundary between the console and the platform it runs on, in two
// parts: the display (the picture, the keys, the bell, the clocks and the
// text screen), which each back end (window, terminal, headless, the display
// host's client, the page) implements, and the program starter, which finds
// a program file and starts it (one for program files on disk, one for the
// page's program folder). The console never touches the platform any other
// way.
//
// Call order, for every display:
//   - present() is called with the screen whenever the console is about to
//     look for a key (waitKey); a display may skip presenting a screen whose
//     generation it has shown already.
//   - waitKey() may be called any number of times; bell(), the clocks and
//     sleepFor() at any time, and the starter's findProgramFile() too.
//   - restoreTextScreen() is called once when the program ends, before the
//     process exits or the next program is started; nothing else follows it
//     except prepareHandOver(), the starter's startProgram() and, should that
//     fail, handOverFailed().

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

// Exit statuses: after endProgram and a hand-over 0, after the error report
// 1, after the break report 130; a back end's own ends have theirs (a key
// script that runs out: 3); a program that cannot start (a bad setting, no
// display, its own folder not found) 2.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusError = 1;
inline constexpr int kStatusCannotStart = 2;
inline constexpr int kStatusBreak = 130;
inline constexpr int kStatusInputExhausted = 3;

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

// What passes to the next program besides the environment and the standard
// streams.
struct HandOver {
  bool all_descriptors = false;  // every descriptor not marked close-on-exec
  int kept_descriptor = -1;      // this one too, when not negative
};

class Display {
 public:
  virtual ~Display() = default;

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

  // Readies the display for the next program, started right after: leaves
  // in the environment what the next program takes over of it (the clock,
  // the window's place) and says what else passes.
  virtual HandOver prepareHandOver() = 0;
  // The next program could not be started (errno tells why); what follows is
  // this program's message of it.
  virtual void handOverFailed() {}

  // For the display host, whose display also waits for the programs'
  // messages: from now on waitKey() also returns (nullopt) as soon as `fd`
  // is readable or hung up and no key has come. On Windows `fd` is the value
  // of a waitable handle (an event of the host's; HandleToLong and
  // LongToHandle convert, as a kernel handle's value fits 32 bits on 64-bit
  // Windows), and waitKey() returns as soon as it is signalled. A display
  // that is never a host's does without it.
  virtual void wakeOnReadable(int fd) { static_cast<void>(fd); }
};

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;

  // The program file reached from `folder` through the folders and the file
  // named by `parts`, in order, each matched by its exact name or else by a
  // name that differs in the letter case of a-z; found only when it is a
  // regular file that begins like a program this system starts.
  virtual ProgramFileSearch findProgramFile(const std::filesystem::path& folder,
                                            std::span<const std::string> parts) const = 0;

  // Starts the program file in this program's place, with what `hand_over`
  // names. Returns only when the file could not be started, errno telling
  // why.
  virtual void startProgram(const std::filesystem::path& file, const HandOver& hand_over) const = 0;
};

// Hands the run over to the program file: the display is readied for it and
// the file started. Returns only when the file could not be started, with
// errno telling why and the display told so.
void handOverTo(Display& display, const ProgramStarter& starter, const std::filesystem::path& file);

}  // namespace angulon
