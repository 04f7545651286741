/*
 * Turns SDL's events into queued keys, window actions and, on closing, a PlatformExit thrown out
 * of the wait in progress. waitKey() and sleepFor() both draw events through nextEvent() and pass
 * them to handle(), so the window is redrawn during either. Key presses and text events fill
 * keys_, and drop_text_ carries a press's verdict to the text event after it.
 */
#include "console/backends/window_events.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "console/backends/posix.h"
#include "console/backends/window_keys.h"
#include "console/platform.h"

namespace angulon {

using std::chrono::milliseconds;

bool WindowEvents::nextEvent(SDL_Event& event, std::optional<milliseconds> deadline) {
  if (!deadline) {
    if (SDL_WaitEvent(&event)) return true;
    throw PlatformExit{2, std::string("angulon: the window's events failed: ") + SDL_GetError()};
  }
  for (;;) {
    // Worked out anew each turn, as one wait may cover only part of the time: it is capped at 1 <<
    // 30 ms, about 12 days, to fit an int.
    const milliseconds left = *deadline - steadyNow();
    // Even with no time left a waiting event is taken, so a timeout of 0 still finds keys already
    // typed.
    if (left <= milliseconds(0)) return SDL_PollEvent(&event) == 1;
    if (SDL_WaitEventTimeout(
            &event, static_cast<int>(std::min<milliseconds::rep>(left.count(), 1 << 30)))) {
      return true;
    }
  }
}

std::optional<Key> WindowEvents::waitKey(std::optional<milliseconds> timeout) {
  std::optional<milliseconds> deadline;
  // One deadline for the whole wait, so that events without a key do not lengthen it.
  if (timeout) deadline = steadyNow() + *timeout;
  SDL_Event event;
  while (keys_.empty()) {
    if (!nextEvent(event, deadline)) return std::nullopt;
    handle(event);
  }
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void WindowEvents::sleepFor(milliseconds duration) {
  const milliseconds deadline = steadyNow() + duration;
  SDL_Event event;
  while (steadyNow() < deadline) {
    if (nextEvent(event, deadline)) handle(event);
  }
}

void WindowEvents::discardPendingKeys() {
  keys_.clear();
  drop_text_ = false;
  // Brings in what the system still holds, so that the flush reaches it too. The flushed range
  // also covers key releases, while window events stay queued.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
}

void WindowEvents::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      throw PlatformExit{0, ""};
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          throw PlatformExit{0, ""};
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          window_.redraw();
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      window_.remakeTextures();
      break;
    case SDL_RENDER_TARGETS_RESET:
      window_.redraw();
      break;
    case SDL_KEYDOWN:
      onKeyDown(event.key);
      break;
    case SDL_KEYUP:
      // A press that typed nothing must not cost a later text event its characters.
      drop_text_ = false;
      break;
    case SDL_TEXTINPUT:
      onText(event.text.text);
      break;
    default:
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
  // One text event may give several keys, or none.
  for (const Key key : windowTextKeys(text)) keys_.push_back(key);
}

}  // namespace angulon
