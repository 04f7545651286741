#include "console/backends/web/web_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "console/platform.h"

namespace angulon {
namespace {

using Action = WebKeyPress::Action;

WebKeyPress gives(Key key) {
  return {Action::kKey, key};
}
WebKeyPress scan(int code) {
  return gives(extendedKey(code));
}
WebKeyPress code(int c) {
  return gives(characterKey(c));
}
constexpr WebKeyPress kNothing{};

// Modifiers held: S Shift, C Ctrl, A Alt; R a repeat.
struct PressCase {
  const char* key;
  const char* code;
  const char* held;
  WebKeyPress expected;
};

WebKeyEvent eventOf(const PressCase& c) {
  const std::string_view held = c.held;
  return {c.key,
          c.code,
          held.find('S') != std::string_view::npos,
          held.find('C') != std::string_view::npos,
          held.find('A') != std::string_view::npos,
          held.find('R') != std::string_view::npos};
}

TEST(WebKeys, KeyPresses) {
  const PressCase cases[] = {
      // A character key types what the layout gives, in code page 437.
      {"a", "KeyA", "", code('a')},
      {"A", "KeyA", "S", code('A')},
      {"7", "Numpad7", "", code('7')},
      {"é", "Digit2", "", code(0x82)},
      {"½", "Digit5", "S", code(0xAB)},
      {"€", "KeyE", "CA", kNothing},  // AltGr+E on some systems: no CP437 code
      {"@", "KeyQ", "CA", code('@')},
      {"a", "KeyA", "R", code('a')},
      {"Dead", "BracketRight", "", kNothing},
      {"Unidentified", "", "", kNothing},
      {"1", "Digit1", "C", kNothing},
      // Control characters.
      {"Enter", "Enter", "", code(13)},
      {"Enter", "NumpadEnter", "", code(13)},
      {"Enter", "Enter", "C", code(10)},
      {"Escape", "Escape", "", code(27)},
      {"Backspace", "Backspace", "", code(8)},
      {"Backspace", "Backspace", "C", code(127)},
      {"Tab", "Tab", "", code(9)},
      {"c", "KeyC", "C", code(3)},
      {"Z", "KeyZ", "SC", code(26)},
      {"ф", "KeyA", "C", code(1)},  // a layout without Latin letters: by place
      {"[", "BracketLeft", "C", code(27)},
      {"\\", "Backslash", "C", code(28)},
      // Keys without a character: scan codes, with Shift, Ctrl and Alt.
      {"F1", "F1", "", scan(59)},
      {"F10", "F10", "S", scan(93)},
      {"F11", "F11", "", scan(133)},
      {"F12", "F12", "A", scan(140)},
      {"F13", "F13", "", kNothing},
      {"ArrowUp", "ArrowUp", "", scan(72)},
      {"ArrowUp", "Numpad8", "", scan(72)},  // the keypad with Num Lock off
      {"ArrowLeft", "ArrowLeft", "C", scan(115)},
      {"Home", "Home", "C", scan(119)},
      {"PageDown", "PageDown", "", scan(81)},
      {"Insert", "Insert", "", scan(82)},
      {"Delete", "Delete", "A", scan(163)},
      {"Tab", "Tab", "S", scan(15)},
      {"Tab", "Tab", "C", scan(148)},
      {"a", "KeyA", "A", scan(30)},
      {"å", "KeyA", "A", scan(30)},  // Alt+A where Alt changes the letter
      {"1", "Digit1", "A", scan(120)},
      {"0", "Digit0", "A", scan(129)},
      {"-", "Minus", "A", scan(130)},
      {"=", "Equal", "A", scan(131)},
      {"Backspace", "Backspace", "A", scan(14)},
      // Ctrl+Break: Ctrl with Pause (Cancel, where the browser renames it).
      {"Pause", "Pause", "C", gives(breakKey())},
      {"Cancel", "Pause", "C", gives(breakKey())},
      {"Cancel", "", "C", gives(breakKey())},  // a Break key the browser cannot place
      {"Pause", "Pause", "", kNothing},
      // The modifiers alone, once however long they are held.
      {"Shift", "ShiftLeft", "S", gives(modifierKey(Modifier::kShift))},
      {"Control", "ControlRight", "C", gives(modifierKey(Modifier::kCtrl))},
      {"Alt", "AltLeft", "A", gives(modifierKey(Modifier::kAlt))},
      {"AltGraph", "AltRight", "", gives(modifierKey(Modifier::kAlt))},
      {"Shift", "ShiftLeft", "SR", kNothing},
      // The page's own keys.
      {"Enter", "Enter", "A", {Action::kToggleFullScreen, {}}},
      {"Enter", "Enter", "AR", kNothing},
      {"PrintScreen", "PrintScreen", "", {Action::kSaveScreen, {}}},
      {"PrintScreen", "PrintScreen", "C", {Action::kSaveScreen, {}}},
      {"Unidentified", "PrintScreen", "", {Action::kSaveScreen, {}}},
      {"PrintScreen", "PrintScreen", "R", kNothing},
  };
  for (const PressCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.code + " held " + c.held);
    EXPECT_EQ(webKeyPress(eventOf(c)), c.expected);
  }
}

// The page's keys=: the headless back end's key script, keys only.
TEST(WebKeys, ScriptKeys) {
  const std::deque<Key> keys = webScriptKeys("x2{Enter}{Esc}{{{Ctrl+Break}{Scan 72}\n7");
  const std::deque<Key> expected = {
      characterKey('x'),        characterKey('2'), characterKey(code::kEnter),
      characterKey(code::kEsc), characterKey('{'), breakKey(),
      extendedKey(72),          characterKey('7')};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(webScriptKeys(std::string(64 * 1024, '1')).size(), 64u * 1024);
}

TEST(WebKeys, MalformedScriptKeys) {
  const struct {
    std::string script;
    const char* reason;
  } cases[] = {
      {"x{Enter", "an item is not closed"},
      {"x{Foo}", "unknown item {Foo}"},
      {"x\xFF", "not valid UTF-8 at byte 2"},
      {"x\xC3", "ends inside a character"},
      {"x{Wait 100}", "keys only"},
      {"{Shot a.png}", "keys only"},
      {std::string(64 * 1024 + 1, '1'), "longer than 64 KB (65537 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script.substr(0, 20));
    try {
      webScriptKeys(c.script);
      ADD_FAILURE() << "taken";
    } catch (const PlatformExit& exit) {
      EXPECT_EQ(exit.status, 2);
      EXPECT_NE(exit.message.find("keys="), std::string::npos) << exit.message;
      EXPECT_NE(exit.message.find(c.reason), std::string::npos) << exit.message;
    }
  }
}

}  // namespace
}  // namespace angulon
