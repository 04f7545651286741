#include "console/backends/window/window_events.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "console/backends/window/window_keys.h"
#include "console/platform.h"
#include "console/system/posix.h"

namespace angulon {

using std::chrono::milliseconds;

bool WindowEvents::nextEvent(SDL_Event& event, std::optional<SteadyClock::time_point> deadline) {
  if (redraw_) {
    if (SDL_PollEvent(&event)) return true;
    // Drawn once for the whole burst (an uncovering under X comes as a
    // string of exposures, a resize as sizes and exposures).
    window_.redraw();
    redraw_ = false;
  }
  if (!deadline) {
    if (SDL_WaitEvent(&event)) return true;
    throw PlatformExit{kStatusCannotStart,
                       std::string("angulon: the window's events failed: ") + SDL_GetError()};
  }
  for (;;) {
    const int wait_ms = waitTimeoutMs(*deadline);
    if (wait_ms == 0) return SDL_PollEvent(&event) == 1;
    if (SDL_WaitEventTimeout(&event, wait_ms)) return true;
  }
}

std::optional<Key> WindowEvents::waitKey(std::optional<milliseconds> timeout) {
  std::optional<SteadyClock::time_point> deadline;
  if (timeout) deadline = deadlineAfter(*timeout);
  SDL_Event event;
  while (keys_.empty()) {
    if (woke_) {
      woke_ = false;
      return std::nullopt;
    }
    wake_.arm();
    if (!nextEvent(event, deadline)) return std::nullopt;
    handle(event);
  }
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void WindowEvents::sleepFor(milliseconds duration) {
  const SteadyClock::time_point deadline = deadlineAfter(duration);
  SDL_Event event;
  while (SteadyClock::now() < deadline) {
    if (nextEvent(event, deadline)) handle(event);
  }
}

void WindowEvents::discardPendingKeys() {
  keys_.clear();
  drop_text_ = false;
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
}

void WindowEvents::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      throw PlatformExit{kStatusOk, ""};
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          throw PlatformExit{kStatusOk, ""};
        // Two events say that what the window showed is gone: an exposure
        // (under X without a compositor, a window uncovered, mapped again
        // after being minimised, or made larger has lost what it showed
        // there) and a new size of the drawable, where the picture has to
        // be laid out anew. The others that come with a window shown,
        // restored or maximised lose nothing by themselves: under X the
        // exposure of the area that needs it follows them, a maximised
        // window has a new size, and a compositor keeps what the window
        // showed meanwhile. So only these two ask for a redraw, and it is
        // made once for the events that came together.
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          redraw_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      window_.remakeTextures();
      break;
    case SDL_RENDER_TARGETS_RESET:
      // The whole-number step's texture lost what it held.
      window_.remakeTextures();
      break;
    case SDL_KEYDOWN:
      onKeyDown(event.key);
      break;
    case SDL_KEYUP:
      drop_text_ = false;
      break;
    case SDL_TEXTINPUT:
      onText(event.text.text);
      break;
    default:
      if (wake_.taken(event.type)) woke_ = true;
      break;
  }
}

void WindowEvents::onKeyDown(const SDL_KeyboardEvent& event) {
  const WindowKeyPress press = windowKeyPress(event.keysym, event.repeat != 0);
  drop_text_ = press.drop_text;
  switch (press.action) {
    case WindowKeyPress::Action::kKey:
      keys_.push_back(press.key);
      break;
    case WindowKeyPress::Action::kToggleFullScreen:
      window_.toggleFullScreen();
      break;
    case WindowKeyPress::Action::kSaveScreen:
      window_.saveScreen();
      break;
    case WindowKeyPress::Action::kNone:
      break;
  }
}

void WindowEvents::onText(const char* text) {
  if (drop_text_) {
    drop_text_ = false;
    return;
  }
  for (const Key key : windowTextKeys(text)) keys_.push_back(key);
}

}  // namespace angulon
