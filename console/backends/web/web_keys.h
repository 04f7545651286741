#pragma once

// The page's keyboard: what a browser key press means to the programs, the
// way the window back end reads its key presses. Pure, so that it is tested
// natively without a browser.
//
// A browser names a press by `key` (what it types on the user's layout, or
// the name of a key without a character: "Enter", "ArrowUp", "F1") and by
// `code` (the key's place: "KeyA", "Digit1", "Numpad8"). The character a
// key types comes with the press itself; a browser turns the keypad into
// cursor keys itself when Num Lock is off.

#include <string_view>

#include "console/keys.h"

namespace angulon {

struct WebKeyPress {
  enum class Action {
    kNone,              // nothing for the program: the browser keeps the key
    kKey,               // `key` for the program
    kToggleFullScreen,  // Alt+Enter
    kSaveScreen,        // PrintScreen: the picture to a download, the text to the clipboard
  };
  Action action = Action::kNone;
  Key key{Key::Kind::kCharacter, 0};

  friend bool operator==(const WebKeyPress&, const WebKeyPress&) = default;
};

struct WebKeyEvent {
  std::string_view key;   // KeyboardEvent.key, UTF-8
  std::string_view code;  // KeyboardEvent.code
  bool shift = false, ctrl = false, alt = false;
  bool repeat = false;
};

// What a key press (keydown) means.
WebKeyPress webKeyPress(const WebKeyEvent& event);

}  // namespace angulon
