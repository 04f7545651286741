#pragma once

// The keyboard vocabulary of the console and of every back end: the key as
// the programs see it, the PC keyboard's scan codes (set 1) by name, the
// tables of the keys that give scan codes alone and with Shift, Ctrl and
// Alt, and UTF-8, in which the key scripts, the terminal and the window's
// text input arrive. A back end keeps only what is its own: how its events
// or bytes name a key of this vocabulary.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace angulon {

// A key as the programs see it.
struct Key {
  enum class Kind : std::uint8_t {
    kCharacter,  // `code` is the code page 437 code 1-255
    kExtended,   // `code` is the scan code (set 1)
    kModifier,   // Shift, Ctrl or Alt pressed alone: ends a pause, nothing else
    kBreak,      // Ctrl-Break
  };
  Kind kind;
  std::uint8_t code = 0;

  friend bool operator==(Key, Key) = default;
};

// The modifier a kModifier key is (its `code`).
enum class Modifier : std::uint8_t { kShift = 0, kCtrl = 1, kAlt = 2 };

constexpr Key characterKey(int code) {
  return Key{Key::Kind::kCharacter, static_cast<std::uint8_t>(code)};
}
constexpr Key extendedKey(int scan) {
  return Key{Key::Kind::kExtended, static_cast<std::uint8_t>(scan)};
}
constexpr Key modifierKey(Modifier modifier) {
  return Key{Key::Kind::kModifier, static_cast<std::uint8_t>(modifier)};
}
constexpr Key breakKey() {
  return Key{Key::Kind::kBreak, 0};
}

// The character codes of the keys that type control characters.
namespace code {
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kCtrlEnter = 10;
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;
inline constexpr int kCtrlBackspace = 127;
}  // namespace code

// The scan codes of the extended keys.
namespace scan {
inline constexpr int kCtrlAt = 3;  // Ctrl+2, the key of "@" on the PC keyboard
inline constexpr int kAltBackspace = 14;
inline constexpr int kShiftTab = 15;
inline constexpr int kAltEnter = 28;
inline constexpr int kF1 = 59;  // F1-F10 are 59-68
inline constexpr int kF10 = 68;
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPageUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPageDown = 81;
inline constexpr int kInsert = 82;
inline constexpr int kDelete = 83;
inline constexpr int kShiftF1 = 84;  // Shift+F1-F10 are 84-93
inline constexpr int kCtrlF1 = 94;   // Ctrl+F1-F10 are 94-103
inline constexpr int kAltF1 = 104;   // Alt+F1-F10 are 104-113
inline constexpr int kCtrlLeft = 115;
inline constexpr int kCtrlRight = 116;
inline constexpr int kCtrlEnd = 117;
inline constexpr int kCtrlPageDown = 118;
inline constexpr int kCtrlHome = 119;
inline constexpr int kAlt1 = 120;  // Alt+1-9 and Alt+0 are 120-129
inline constexpr int kAltMinus = 130;
inline constexpr int kAltEquals = 131;
inline constexpr int kCtrlPageUp = 132;
inline constexpr int kF11 = 133;
inline constexpr int kF12 = 134;
inline constexpr int kShiftF11 = 135;
inline constexpr int kShiftF12 = 136;
inline constexpr int kCtrlF11 = 137;
inline constexpr int kCtrlF12 = 138;
inline constexpr int kAltF11 = 139;
inline constexpr int kAltF12 = 140;
inline constexpr int kCtrlUp = 141;
inline constexpr int kCtrlDown = 145;
inline constexpr int kCtrlInsert = 146;
inline constexpr int kCtrlDelete = 147;
inline constexpr int kCtrlTab = 148;
inline constexpr int kAltHome = 151;
inline constexpr int kAltUp = 152;
inline constexpr int kAltPageUp = 153;
inline constexpr int kAltLeft = 155;
inline constexpr int kAltRight = 157;
inline constexpr int kAltEnd = 159;
inline constexpr int kAltDown = 160;
inline constexpr int kAltPageDown = 161;
inline constexpr int kAltInsert = 162;
inline constexpr int kAltDelete = 163;
inline constexpr int kAltTab = 165;
}  // namespace scan

// The modifiers held with a key.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The scan codes of a key alone and with Shift, Ctrl and Alt.
struct ModifiedScans {
  int plain, shift, ctrl, alt;

  // With several modifiers Alt wins over Ctrl and Ctrl over Shift, as on the
  // PC keyboard.
  constexpr int with(Modifiers held) const {
    return held.alt ? alt : held.ctrl ? ctrl : held.shift ? shift : plain;
  }
};

// The cursor-block keys (and the keypad keys when they act as such). Shift
// does not change their scan codes.
enum class CursorKey : std::uint8_t {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
};
ModifiedScans cursorScans(CursorKey key);

// F1-F12 (`number` 1-12): F1-F10 run 59-68, with Shift 84-93, Ctrl 94-103
// and Alt 104-113; F11 and F12 come later in their own order.
ModifiedScans functionScans(int number);

// The control character that Ctrl with the key typing `c` gives: 1-26 for
// the letters (either case), 27-29 for "[", "\" and "]".
std::optional<int> ctrlCode(char c);

// The scan code that Alt with the key typing `c` gives: the key's own scan
// code for a letter or sign of the main block (either shift state),
// 120-131 for the digit row with "-" and "=" (and their shifted signs),
// Backspace (DEL or BS) 14, Enter (CR or LF) 28, Tab 165.
std::optional<int> altScan(char c);

// One step of UTF-8 decoding: the character at the start of the bytes.
struct Utf8Step {
  enum class Status : std::uint8_t {
    kCharacter,   // `ch`, of `length` bytes
    kIncomplete,  // the bytes are the valid beginning of a longer character
    kInvalid,     // the first `length` bytes (at least 1) form no character
  };
  Status status;
  char32_t ch = 0;
  std::size_t length = 0;

  friend bool operator==(const Utf8Step&, const Utf8Step&) = default;
};

// Strict UTF-8: no overlong forms, no surrogates (U+D800-U+DFFF), nothing
// above U+10FFFF. An invalid sequence's `length` is its longest beginning
// that some character could have (so "E2 82 41" drops E2 82 and then gives
// "A", and "E0 81" drops E0 alone, since E0 is never followed by 81): a
// reader that drops those bytes and starts afresh after them loses no
// character.
Utf8Step decodeUtf8(std::string_view bytes);

// Appends the UTF-8 form of a character.
void appendUtf8(std::string& out, char32_t ch);

}  // namespace angulon
