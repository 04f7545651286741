#pragma once

// The window's keyboard: what an SDL key press or text event means to the
// programs. Pure, so that it can be tested without a window.
//
// A key press gives a key of its own (Enter, Esc, the cursor and function
// keys, Ctrl or Alt with a letter, a modifier alone), an action of the
// window itself (Alt+Enter, PrintScreen), or nothing: a character key's
// character comes with the text event that follows the press, which knows
// the keyboard layout.

#include <string_view>
#include <vector>

#include "console/keys.h"

struct SDL_Keysym;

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

// What a key press means; `repeat` is set for the presses a held key repeats.
WindowKeyPress windowKeyPress(const SDL_Keysym& key, bool repeat);

// The keys a text event types: its characters that code page 437 has. Bytes
// that are no UTF-8 type nothing.
std::vector<Key> windowTextKeys(std::string_view utf8);

}  // namespace angulon
