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

#include <deque>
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

// The keys of the page's keys=, a key script (console/key_script.h) of keys
// only, at most 64 KB; throws PlatformExit (status 2) with the reason for
// one that is malformed, too long or holds a {Wait} or {Shot} item.
std::deque<Key> webScriptKeys(std::string_view script);

}  // namespace angulon
