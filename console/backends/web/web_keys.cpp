/*
 * Turns one browser key press into what a program receives, and a key script into a queue of such
 * keys. A press runs through a fixed series of tests: page actions first, then modifier keys and
 * Break, then keys with a scan code, then control codes, and last plain characters. The first test
 * that matches decides, so a key that fits several meanings gets the earliest one. Nothing is kept
 * between presses; each result depends on its event alone.
 */
#include "console/backends/web/web_keys.h"

#include <optional>
#include <string>

#include "console/cp437.h"
#include "console/key_script.h"
#include "console/platform.h"

namespace angulon {
namespace {

struct NamedCursorKey {
  std::string_view name;
  CursorKey key;
};
constexpr NamedCursorKey kCursorKeys[] = {
    {"ArrowUp", CursorKey::kUp},     {"ArrowDown", CursorKey::kDown},
    {"ArrowLeft", CursorKey::kLeft}, {"ArrowRight", CursorKey::kRight},
    {"Home", CursorKey::kHome},      {"End", CursorKey::kEnd},
    {"PageUp", CursorKey::kPageUp},  {"PageDown", CursorKey::kPageDown},
    {"Insert", CursorKey::kInsert},  {"Delete", CursorKey::kDelete},
};

// The one character `text` consists of, if it is exactly one.
std::optional<char32_t> singleCharacter(std::string_view text) {
  // Comparing the decoded length with the whole size tells characters from key names: "é" is one
  // character of two bytes and passes, while "Enter" decodes to E with length 1 of 5 and is
  // refused.
  const Utf8Step step = decodeUtf8(text);
  if (step.status != Utf8Step::Status::kCharacter || step.length != text.size()) {
    return std::nullopt;
  }
  return step.ch;
}

// The letter a press types: by the layout, or by the key's place for a
// layout without Latin letters (or where Alt changed what the key types).
char letterOf(const WebKeyEvent& e) {
  if (const auto ch = singleCharacter(e.key)) {
    if (*ch >= U'a' && *ch <= U'z') return static_cast<char>(*ch);
    if (*ch >= U'A' && *ch <= U'Z') return static_cast<char>(*ch - U'A' + U'a');
  }
  // Reached when the key's text is no Latin letter: with key "ф" and code "KeyA" the result is
  // 'a'. The size test comes first, so that index 3 exists.
  if (e.code.size() == 4 && e.code.starts_with("Key") && e.code[3] >= 'A' && e.code[3] <= 'Z') {
    return static_cast<char>(e.code[3] - 'A' + 'a');
  }
  return 0;
}

// An empty result passes the press on to controlCode. Tab is taken here only with a modifier held;
// plain Tab goes on to its control code.
std::optional<int> extendedScan(const WebKeyEvent& e) {
  const Modifiers held{.shift = e.shift, .ctrl = e.ctrl, .alt = e.alt};
  for (int f = 1; f <= 12; ++f) {
    if (e.key == "F" + std::to_string(f)) return functionScans(f).with(held);
  }
  for (const NamedCursorKey& c : kCursorKeys) {
    if (e.key == c.name) return cursorScans(c.key).with(held);
  }
  if (e.key == "Tab" && (held.shift || held.ctrl || held.alt)) {
    return ModifiedScans{0, scan::kShiftTab, scan::kCtrlTab, scan::kAltTab}.with(held);
  }
  if (e.alt && !e.ctrl) {
    if (const char letter = letterOf(e)) return altScan(letter);
    // Digit1 gives kAlt1 + 0, Digit9 gives kAlt1 + 8 and Digit0 gives kAlt1 + 9.
    if (e.code.size() == 6 && e.code.starts_with("Digit") && e.code[5] >= '0' && e.code[5] <= '9') {
      // The digit row runs 1 ... 9, 0.
      return scan::kAlt1 + (e.code[5] == '0' ? 9 : e.code[5] - '1');
    }
    if (e.code == "Minus") return scan::kAltMinus;
    if (e.code == "Equal") return scan::kAltEquals;
    if (e.key == "Backspace") return scan::kAltBackspace;
  }
  return std::nullopt;
}

std::optional<int> controlCode(const WebKeyEvent& e) {
  if (e.key == "Enter") return e.ctrl ? code::kCtrlEnter : code::kEnter;
  if (e.key == "Escape") return code::kEsc;
  if (e.key == "Backspace") return e.ctrl ? code::kCtrlBackspace : code::kBackspace;
  if (e.key == "Tab") return code::kTab;
  // With Alt held as well, Ctrl makes no control code, so an AltGr character can still be typed by
  // the last step of webKeyPress.
  if (!e.ctrl || e.alt) return std::nullopt;
  if (const char letter = letterOf(e)) return ctrlCode(letter);
  if (e.code == "BracketLeft") return ctrlCode('[');
  if (e.code == "Backslash") return ctrlCode('\\');
  if (e.code == "BracketRight") return ctrlCode(']');
  return std::nullopt;
}

}  // namespace

WebKeyPress webKeyPress(const WebKeyEvent& e) {
  using Action = WebKeyPress::Action;
  const auto give = [](Key k) { return WebKeyPress{Action::kKey, k}; };
  const WebKeyPress nothing{};
  // Must stand before controlCode, which would make Enter of it. A held key repeats its keydown;
  // ignoring repeats keeps the screen from switching back and forth.
  if (e.key == "Enter" && e.alt) return e.repeat ? nothing : WebKeyPress{Action::kToggleFullScreen};
  if (e.key == "PrintScreen" || e.code == "PrintScreen") {
    return e.repeat ? nothing : WebKeyPress{Action::kSaveScreen};
  }
  if (e.key == "Shift") return e.repeat ? nothing : give(modifierKey(Modifier::kShift));
  if (e.key == "Control") return e.repeat ? nothing : give(modifierKey(Modifier::kCtrl));
  if (e.key == "Alt" || e.key == "AltGraph") {
    return e.repeat ? nothing : give(modifierKey(Modifier::kAlt));
  }
  // Ctrl+Break: the browser names the key Pause, or Cancel with Ctrl held.
  if (e.ctrl && (e.key == "Pause" || e.key == "Cancel" || e.code == "Pause")) {
    return give(breakKey());
  }
  // Must come before controlCode, which ignores Shift and Alt for Tab and Alt for Backspace and
  // would give their plain codes.
  if (const auto scan_code = extendedScan(e)) return give(extendedKey(*scan_code));
  if (const auto control = controlCode(e)) return give(characterKey(*control));
  // A character key types its character, unless Ctrl or Alt alone is held
  // (Ctrl with Alt is AltGr on some systems, and types).
  if (e.ctrl != e.alt) return nothing;
  if (const auto ch = singleCharacter(e.key)) {
    // A character without a place in code page 437, or with code 0, types nothing.
    if (const auto cp = unicodeToCp437(*ch); cp && *cp != 0) return give(characterKey(*cp));
  }
  return nothing;
}

std::deque<Key> webScriptKeys(std::string_view script) {
  constexpr std::size_t kLongest = 64 * 1024;
  if (script.size() > kLongest) {
    throw PlatformExit{
        2, "angulon: keys= is longer than 64 KB (" + std::to_string(script.size()) + " bytes)"};
  }
  std::size_t at = 0;
  KeyScriptReader reader([&script, &at] {
    // The cast keeps bytes from 0x80 up positive; as a signed char, 0xFF would equal the -1 that
    // marks the end.
    return at < script.size() ? static_cast<int>(static_cast<unsigned char>(script[at++])) : -1;
  });
  std::deque<Key> keys;
  try {
    while (const auto item = reader.next()) {
      if (item->kind != KeyScriptItem::Kind::kKey) {
        throw PlatformExit{2, "angulon: keys= holds keys only, no {Wait} or {Shot} item"};
      }
      keys.push_back(item->key);
    }
  } catch (const KeyScriptError& error) {
    throw PlatformExit{2, "angulon: keys=: " + error.what};
  }
  return keys;
}

}  // namespace angulon
