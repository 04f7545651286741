#pragma once

// The window's events, read from the window library's queue: the keys they
// give the programs, in order, and what they ask of the window itself (to
// be drawn again, to make its textures anew, to switch full screen, to save
// the screen). Closing the window ends the program (PlatformExit, status 0).

#include <chrono>
#include <deque>
#include <optional>

#include "console/backends/window/window_wake.h"
#include "console/keys.h"
#include "console/system/posix.h"

union SDL_Event;
struct SDL_KeyboardEvent;

namespace angulon {

// What the events ask of the window.
class WindowActions {
 public:
  // The picture is to be drawn again (uncovered, resized): asked once for
  // the events that have come together, after they are all taken.
  virtual void redraw() = 0;
  // The renderer's device was reset, and its textures with it (or its
  // target textures lost what they held).
  virtual void remakeTextures() = 0;
  virtual void toggleFullScreen() = 0;
  virtual void saveScreen() = 0;

 protected:
  ~WindowActions() = default;
};

class WindowEvents {
 public:
  explicit WindowEvents(WindowActions& window) : window_(window) {}

  // The next key, waiting at most `timeout` (without limit when empty);
  // nullopt when the time ran out first.
  std::optional<Key> waitKey(std::optional<std::chrono::milliseconds> timeout);
  // Waits for the duration, the window kept drawn meanwhile; the keys typed
  // wait for the next read.
  void sleepFor(std::chrono::milliseconds duration);
  // Drops the keys that have come but were not read.
  void discardPendingKeys();
  // From now on waitKey() also returns (nullopt) when `fd` becomes readable
  // (the display host's socket).
  void wakeOnReadable(int fd) { wake_.watch(fd); }
  // The window has just been drawn whole: a redraw the events asked for is
  // done.
  void drawn() { redraw_ = false; }

 private:
  // Waits for the next event until the deadline (none: without limit);
  // false when the time ran out. The events that have come are taken
  // first; once none is left, the window is drawn again if they asked for
  // it, before the wait.
  bool nextEvent(SDL_Event& event, std::optional<SteadyClock::time_point> deadline);
  void handle(const SDL_Event& event);
  void onKeyDown(const SDL_KeyboardEvent& event);
  void onText(const char* text);

  WindowActions& window_;
  std::deque<Key> keys_;
  // A key press that gave a key of its own also types a character on most
  // layouts (Alt+A types "a"); that text event, which follows the press, is
  // dropped.
  bool drop_text_ = false;
  // Whether events taken asked for the window to be drawn again.
  bool redraw_ = false;
  WindowWake wake_;
  bool woke_ = false;
};

}  // namespace angulon
