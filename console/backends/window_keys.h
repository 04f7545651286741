#pragma once

// The window's keyboard: what an SDL key press or text event means to the
// programs. Pure, so that it can be tested without a window.
//
// A key press gives a key of its own (Enter, Esc, the cursor and function
// keys, Ctrl or Alt with a letter, a modifier alone), an action of the
// window itself (Alt+Enter, PrintScreen), or nothing: a character key's
// character comes with the text event that follows the press, which knows
// the keyboard layout.

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/platform.h"

namespace angulon {

struct WindowKeyPress {
  enum class Action {
    kNone,              // nothing (a repeat of a key that does not repeat, a character key)
    kKey,               // `key` for the program
    kToggleFullScreen,  // Alt+Enter
    kSaveScreen,        // PrintScreen: the picture to a file, the text to the clipboard
  };
  Action action = Action::kNone;
  Key key{Key::Kind::kCharacter, 0};
  // Whether the text event that follows the press is to be dropped: a press
  // that gave a key of its own also types a character on most layouts (Alt+A
  // types "a"), and Ctrl or the left Alt with a character key type nothing.
  bool drop_text = true;

  friend bool operator==(const WindowKeyPress&, const WindowKeyPress&) = default;
};

namespace window_keys {

inline Key character(int code) {
  return Key{Key::Kind::kCharacter, static_cast<std::uint8_t>(code)};
}
inline Key extended(int scan) {
  return Key{Key::Kind::kExtended, static_cast<std::uint8_t>(scan)};
}

// The letter a key types, by the keyboard layout; by the key's place for a
// layout without Latin letters.
inline int letterOf(const SDL_Keysym& key) {
  if (key.sym >= 'a' && key.sym <= 'z') return key.sym;
  if (key.sym > 127 && !(key.sym & SDLK_SCANCODE_MASK) && key.scancode >= SDL_SCANCODE_A &&
      key.scancode <= SDL_SCANCODE_Z) {
    return 'a' + (key.scancode - SDL_SCANCODE_A);
  }
  return 0;
}

// The scan code of a letter key: the keyboard's rows Q-P, A-L and Z-M.
inline int letterScan(int letter) {
  static constexpr std::array<std::uint8_t, 26> kScans = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
  };
  return kScans[static_cast<std::size_t>(letter - 'a')];
}

// The cursor-block keys, and the keypad keys when they act as such, with
// their scan codes alone and with Ctrl and Alt.
struct CursorKey {
  SDL_Keycode sym;
  SDL_Scancode keypad;
  std::uint8_t plain, ctrl, alt;
};
inline constexpr CursorKey kCursorKeys[] = {
    {SDLK_UP, SDL_SCANCODE_KP_8, 72, 141, 152},
    {SDLK_DOWN, SDL_SCANCODE_KP_2, 80, 145, 160},
    {SDLK_LEFT, SDL_SCANCODE_KP_4, 75, 115, 155},
    {SDLK_RIGHT, SDL_SCANCODE_KP_6, 77, 116, 157},
    {SDLK_HOME, SDL_SCANCODE_KP_7, 71, 119, 151},
    {SDLK_END, SDL_SCANCODE_KP_1, 79, 117, 159},
    {SDLK_PAGEUP, SDL_SCANCODE_KP_9, 73, 132, 153},
    {SDLK_PAGEDOWN, SDL_SCANCODE_KP_3, 81, 118, 161},
    {SDLK_INSERT, SDL_SCANCODE_KP_0, 82, 146, 162},
    {SDLK_DELETE, SDL_SCANCODE_KP_PERIOD, 83, 147, 163},
};

// The scan code of a key without a character, if it is one.
inline std::optional<int> extendedScan(const SDL_Keysym& key) {
  const bool shift = key.mod & KMOD_SHIFT;
  const bool ctrl = key.mod & KMOD_CTRL;
  const bool alt = key.mod & KMOD_ALT;
  if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) {
    const int n = key.sym - SDLK_F1;
    return alt ? 104 + n : ctrl ? 94 + n : shift ? 84 + n : 59 + n;
  }
  if (key.sym == SDLK_F11 || key.sym == SDLK_F12) {
    const int n = key.sym - SDLK_F11;
    return alt ? 139 + n : ctrl ? 137 + n : shift ? 135 + n : 133 + n;
  }
  // The keypad gives digits while Num Lock is on, cursor keys while it is
  // off; Shift reverses it.
  const bool keypad_moves = ((key.mod & KMOD_NUM) != 0) == shift;
  for (const CursorKey& c : kCursorKeys) {
    if (key.sym == c.sym || (keypad_moves && key.scancode == c.keypad)) {
      return alt ? c.alt : ctrl ? c.ctrl : c.plain;
    }
  }
  if (key.sym == SDLK_TAB && (shift || ctrl || alt)) return alt ? 165 : ctrl ? 148 : 15;
  // The left Alt key only: on many layouts the right one is AltGr and types
  // characters.
  if ((key.mod & KMOD_LALT) && !ctrl) {
    if (const int letter = letterOf(key)) return letterScan(letter);
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_0) {
      return 120 + (key.scancode - SDL_SCANCODE_1);
    }
    if (key.scancode == SDL_SCANCODE_MINUS) return 130;
    if (key.scancode == SDL_SCANCODE_EQUALS) return 131;
    if (key.sym == SDLK_BACKSPACE) return 14;
  }
  return std::nullopt;
}

// The code of a key that types a control character, if it is one.
inline std::optional<int> controlCode(const SDL_Keysym& key) {
  const bool ctrl = key.mod & KMOD_CTRL;
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return ctrl ? 10 : 13;
    case SDLK_ESCAPE:
      return 27;
    case SDLK_BACKSPACE:
      return ctrl ? 127 : 8;
    case SDLK_TAB:
      return 9;
    default:
      break;
  }
  if (!ctrl || (key.mod & KMOD_LALT)) return std::nullopt;
  if (const int letter = letterOf(key)) return letter - 'a' + 1;
  switch (key.sym) {
    case SDLK_LEFTBRACKET:
      return 27;
    case SDLK_BACKSLASH:
      return 28;
    case SDLK_RIGHTBRACKET:
      return 29;
    default:
      return std::nullopt;
  }
}

// Code points of a UTF-8 text; malformed bytes are skipped.
inline std::vector<char32_t> decodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto first = static_cast<unsigned char>(text[i++]);
    int extra = 0;
    char32_t ch = first;
    if (first >= 0xF0 && first < 0xF8) {
      extra = 3;
      ch = first & 0x07;
    } else if (first >= 0xE0 && first < 0xF0) {
      extra = 2;
      ch = first & 0x0F;
    } else if (first >= 0xC0 && first < 0xE0) {
      extra = 1;
      ch = first & 0x1F;
    } else if (first >= 0x80) {
      continue;
    }
    bool whole = true;
    for (int k = 0; k < extra; ++k) {
      if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
        whole = false;
        break;
      }
      ch = (ch << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    if (whole) out.push_back(ch);
  }
  return out;
}

}  // namespace window_keys

// What a key press means; `repeat` is set for the presses a held key repeats.
inline WindowKeyPress windowKeyPress(const SDL_Keysym& key, bool repeat) {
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
      return repeat ? nothing : give(Key{Key::Kind::kModifier, 0});
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return repeat ? nothing : give(Key{Key::Kind::kModifier, 1});
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_MODE:
      return repeat ? nothing : give(Key{Key::Kind::kModifier, 2});
    default:
      break;
  }
  if ((key.mod & KMOD_CTRL) &&
      (key.sym == SDLK_PAUSE || key.sym == SDLK_CANCEL || key.scancode == SDL_SCANCODE_PAUSE ||
       key.scancode == SDL_SCANCODE_CANCEL)) {
    return give(Key{Key::Kind::kBreak, 0});
  }
  if (const auto scan = window_keys::extendedScan(key)) return give(window_keys::extended(*scan));
  if (const auto code = window_keys::controlCode(key)) return give(window_keys::character(*code));
  // A character key: its character comes with the text event, unless Ctrl
  // or the left Alt is held, with which it types nothing.
  WindowKeyPress none;
  none.drop_text = (key.mod & (KMOD_CTRL | KMOD_LALT)) != 0;
  return none;
}

// The keys a text event types: its characters that code page 437 has.
inline std::vector<Key> windowTextKeys(std::string_view utf8) {
  std::vector<Key> keys;
  for (const char32_t ch : window_keys::decodeUtf8(utf8)) {
    const auto code = unicodeToCp437(ch);
    if (code && *code != 0) keys.push_back(window_keys::character(*code));
  }
  return keys;
}

}  // namespace angulon
