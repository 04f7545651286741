#include "console/backends/window/window_keys.h"

#include <SDL.h>

#include <optional>

#include "console/cp437.h"

namespace angulon {
namespace {

// The letter a key types, by the keyboard layout; by the key's place for a
// layout without Latin letters.
char letterOf(const SDL_Keysym& key) {
  if (key.sym >= 'a' && key.sym <= 'z') return static_cast<char>(key.sym);
  if (key.sym > 127 && !(key.sym & SDLK_SCANCODE_MASK) && key.scancode >= SDL_SCANCODE_A &&
      key.scancode <= SDL_SCANCODE_Z) {
    return static_cast<char>('a' + (key.scancode - SDL_SCANCODE_A));
  }
  return 0;
}

// The SDL keys of the cursor block, and the keypad keys that act as them
// when they do not type digits.
struct SdlCursorKey {
  SDL_Keycode sym;
  SDL_Scancode keypad;
  CursorKey key;
};
constexpr SdlCursorKey kCursorKeys[] = {
    {SDLK_UP, SDL_SCANCODE_KP_8, CursorKey::kUp},
    {SDLK_DOWN, SDL_SCANCODE_KP_2, CursorKey::kDown},
    {SDLK_LEFT, SDL_SCANCODE_KP_4, CursorKey::kLeft},
    {SDLK_RIGHT, SDL_SCANCODE_KP_6, CursorKey::kRight},
    {SDLK_HOME, SDL_SCANCODE_KP_7, CursorKey::kHome},
    {SDLK_END, SDL_SCANCODE_KP_1, CursorKey::kEnd},
    {SDLK_PAGEUP, SDL_SCANCODE_KP_9, CursorKey::kPageUp},
    {SDLK_PAGEDOWN, SDL_SCANCODE_KP_3, CursorKey::kPageDown},
    {SDLK_INSERT, SDL_SCANCODE_KP_0, CursorKey::kInsert},
    {SDLK_DELETE, SDL_SCANCODE_KP_PERIOD, CursorKey::kDelete},
};

// The scan code of a key without a character, if it is one.
std::optional<int> extendedScan(const SDL_Keysym& key) {
  const Modifiers held{.shift = (key.mod & KMOD_SHIFT) != 0,
                       .ctrl = (key.mod & KMOD_CTRL) != 0,
                       .alt = (key.mod & KMOD_ALT) != 0};
  if (key.sym >= SDLK_F1 && key.sym <= SDLK_F12) {
    return functionScans(static_cast<int>(key.sym - SDLK_F1) + 1).with(held);
  }
  // The keypad gives digits while Num Lock is on, cursor keys while it is
  // off; Shift reverses it.
  const bool keypad_moves = ((key.mod & KMOD_NUM) != 0) == held.shift;
  for (const SdlCursorKey& c : kCursorKeys) {
    if (key.sym == c.sym || (keypad_moves && key.scancode == c.keypad)) {
      return cursorScans(c.key).with(held);
    }
  }
  if (key.sym == SDLK_TAB && (held.shift || held.ctrl || held.alt)) {
    return ModifiedScans{0, scan::kShiftTab, scan::kCtrlTab, scan::kAltTab}.with(held);
  }
  // The left Alt key only: on many layouts the right one is AltGr and types
  // characters.
  if ((key.mod & KMOD_LALT) && !held.ctrl) {
    if (const char letter = letterOf(key)) return altScan(letter);
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_0) {
      return scan::kAlt1 + (key.scancode - SDL_SCANCODE_1);
    }
    if (key.scancode == SDL_SCANCODE_MINUS) return scan::kAltMinus;
    if (key.scancode == SDL_SCANCODE_EQUALS) return scan::kAltEquals;
    if (key.sym == SDLK_BACKSPACE) return scan::kAltBackspace;
  }
  return std::nullopt;
}

// The code of a key that types a control character, if it is one.
std::optional<int> controlCode(const SDL_Keysym& key) {
  const bool ctrl = key.mod & KMOD_CTRL;
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return ctrl ? code::kCtrlEnter : code::kEnter;
    case SDLK_ESCAPE:
      return code::kEsc;
    case SDLK_BACKSPACE:
      return ctrl ? code::kCtrlBackspace : code::kBackspace;
    case SDLK_TAB:
      return code::kTab;
    default:
      break;
  }
  if (!ctrl || (key.mod & KMOD_LALT)) return std::nullopt;
  if (const char letter = letterOf(key)) return ctrlCode(letter);
  switch (key.sym) {
    case SDLK_LEFTBRACKET:
      return ctrlCode('[');
    case SDLK_BACKSLASH:
      return ctrlCode('\\');
    case SDLK_RIGHTBRACKET:
      return ctrlCode(']');
    default:
      return std::nullopt;
  }
}

}  // namespace

WindowKeyPress windowKeyPress(const SDL_Keysym& key, bool repeat) {
  using Action = WindowKeyPress::Action;
  const auto give = [](Key k) { return WindowKeyPress{Action::kKey, k, true}; };
  const WindowKeyPress nothing{};
  if ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT)) {
    return repeat ? nothing : WindowKeyPress{Action::kToggleFullScreen};
  }
  if (key.sym == SDLK_PRINTSCREEN || key.scancode == SDL_SCANCODE_PRINTSCREEN) {
    return repeat ? nothing : WindowKeyPress{Action::kSaveScreen};
  }
  switch (key.sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return repeat ? nothing : give(modifierKey(Modifier::kShift));
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return repeat ? nothing : give(modifierKey(Modifier::kCtrl));
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_MODE:
      return repeat ? nothing : give(modifierKey(Modifier::kAlt));
    default:
      break;
  }
  if ((key.mod & KMOD_CTRL) &&
      (key.sym == SDLK_PAUSE || key.sym == SDLK_CANCEL || key.scancode == SDL_SCANCODE_PAUSE ||
       key.scancode == SDL_SCANCODE_CANCEL)) {
    return give(breakKey());
  }
  if (const auto scan_code = extendedScan(key)) return give(extendedKey(*scan_code));
  if (const auto code = controlCode(key)) return give(characterKey(*code));
  // A character key: its character comes with the text event, unless Ctrl
  // or the left Alt is held, with which it types nothing.
  WindowKeyPress none;
  none.drop_text = (key.mod & (KMOD_CTRL | KMOD_LALT)) != 0;
  return none;
}

std::vector<Key> windowTextKeys(std::string_view utf8) {
  std::vector<Key> keys;
  while (!utf8.empty()) {
    const Utf8Step step = decodeUtf8(utf8);
    if (step.status == Utf8Step::Status::kIncomplete) break;  // cut short: nothing more
    if (step.status == Utf8Step::Status::kCharacter) {
      const auto code = unicodeToCp437(step.ch);
      if (code && *code != 0) keys.push_back(characterKey(*code));
    }
    utf8.remove_prefix(step.length);
  }
  return keys;
}

}  // namespace angulon
