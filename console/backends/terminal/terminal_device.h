#pragma once

// What the terminal back end asks of the terminal it runs in, so that the
// display's own logic (the frames, the too-small message, the key wait) is
// the same on every system: a POSIX terminal (termios, signals, poll) or the
// Windows console (console modes, control events, console input records).

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backends/terminal/terminal_render.h"
#include "console/keys.h"
#include "console/platform.h"
#include "console/system/deadline.h"

namespace angulon {

// Alternate screen, cursor hidden, cleared.
inline constexpr std::string_view kTerminalEnter = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// Colours reset, cleared, cursor home and shown, alternate screen left.
inline constexpr std::string_view kTerminalLeave = "\x1b[0m\x1b[2J\x1b[H\x1b[?25h\x1b[?1049l";

// The environment variable's value; empty when it is not set.
inline std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

// What ended a wait for input.
struct TerminalWoken {
  bool input = false;  // the terminal has something to read, or has gone
  bool host = false;   // the handle of wakeOnReadable
};

// What changed since the display last asked.
struct TerminalChanges {
  bool resized = false;  // the terminal's size may have changed
  bool redraw = false;   // the terminal's content is lost: draw it whole
};

// The terminal itself, taken (in the program's state) when it is made, with
// the enter sequence written. Its calls come from the display's one thread;
// the device may give the terminal back from elsewhere (a signal, a control
// event of the console), but not between hold() and release().
class TerminalDevice {
 public:
  virtual ~TerminalDevice() = default;

  virtual ColourSupport colours() const = 0;
  virtual BlockSet blocks() const = 0;

  // Nestable: the terminal stays in the state it is in until the matching
  // release(), so that it is not given back in the middle of a picture.
  virtual void hold() = 0;
  virtual void release() = 0;

  // Whether the terminal is in the program's state now.
  virtual bool taken() const = 0;
  virtual void write(std::string_view bytes) = 0;
  // Gives the terminal back as it was (leave sequence, settings); nothing
  // when it is not taken.
  virtual void restore() = 0;

  // The terminal's size, if it tells.
  virtual std::optional<TerminalSize> size() = 0;
  // Takes what changed since the last call.
  virtual TerminalChanges takeChanges() = 0;

  // Waits until the terminal has input, a change came or `until` (none:
  // without limit), whichever is first.
  virtual TerminalWoken wait(std::optional<SteadyClock::time_point> until) = 0;
  // Takes what the terminal has: its bytes go to `bytes`, keys that come
  // other than as bytes (Ctrl-Break) to `keys`. With `all` false it takes
  // no more than one key's worth, so that the rest stays for the next
  // program. False when nothing was there after all. Throws PlatformExit
  // when the terminal has gone.
  virtual bool read(std::string& bytes, std::vector<Key>& keys, bool all) = 0;
  // Drops the input that has come and was not read.
  virtual void discardInput() = 0;
  // From now on wait() also ends when the handle (a descriptor; on Windows
  // a waitable handle's value) is ready.
  virtual void wakeOnReadable(int handle) = 0;
};

// Keeps the device's terminal as it is while in scope (TerminalDevice::hold).
class TerminalHold {
 public:
  explicit TerminalHold(TerminalDevice& device) : device_(device) { device_.hold(); }
  ~TerminalHold() { device_.release(); }
  TerminalHold(const TerminalHold&) = delete;
  TerminalHold& operator=(const TerminalHold&) = delete;

 private:
  TerminalDevice& device_;
};

// The terminal of the system the program runs on: the one on standard input
// and output. Throws PlatformExit when there is none or it cannot be used.
std::unique_ptr<TerminalDevice> openSystemTerminal();

// The terminal display on `device`.
std::unique_ptr<Display> createTerminalPlatform(std::unique_ptr<TerminalDevice> device);

}  // namespace angulon
