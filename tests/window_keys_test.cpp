/*
 * Checks how key presses and text events of SDL become the program's keys. The first test sends
 * hand-made keysyms through windowKeyPress and compares the action, the key and drop_text with a
 * table; the second sends UTF-8 strings through windowTextKeys and compares the codes. The two
 * paths meet in drop_text: a press whose character is left to the text event expects it false, and
 * one that is fully dealt with expects it true. Nothing here opens a window or starts SDL, since
 * the keysyms are plain structs filled in by the test.
 */
#include "console/backends/window/window_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace angulon {
namespace {

using Action = WindowKeyPress::Action;

// The braces zero the whole struct first, so the member of SDL_Keysym that is not set here has a
// fixed value too.
SDL_Keysym keysym(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
  SDL_Keysym k{};
  k.sym = sym;
  k.scancode = scancode;
  k.mod = mod;
  return k;
}

// A press that gives a key always expects drop_text true. Otherwise Alt+x, which gives scan 45,
// could also type an x from a text event of the same press.
WindowKeyPress gives(Key key) {
  return {Action::kKey, key, true};
}
// The cast keeps the low 8 bits, so a code must lie in 0 to 255; 300 would silently become 44. The
// highest in the table is 165.
WindowKeyPress scan(int code) {
  return gives(Key{Key::Kind::kExtended, static_cast<std::uint8_t>(code)});
}
// For keys that yield a character on the press itself, mostly control characters such as 13 or 27.
// The same 8-bit limit holds as for scan().
WindowKeyPress code(int c) {
  return gives(Key{Key::Kind::kCharacter, static_cast<std::uint8_t>(c)});
}
// No key from the press, but its text event still counts. Only drop_text tells this from
// nothing(), so mixing up the two would either lose the character or let an unwanted one in.
WindowKeyPress typed() {
  return {Action::kNone, {}, false};
}
// The press is used up: it gives no key, and its text is dropped too, as for Ctrl+1 or a held
// Shift.
WindowKeyPress nothing() {
  return {Action::kNone, {}, true};
}

// One press with the modifier state as it stands during the event, so the row for Shift alone
// carries KMOD_LSHIFT itself. The key in expected counts only when its action is kKey.
struct PressCase {
  const char* what;
  SDL_Keycode sym;
  SDL_Scancode scancode;
  Uint16 mod;
  bool repeat;
  WindowKeyPress expected;
};

TEST(WindowKeys, KeyPresses) {
  // Num Lock decides what the keypad means: with it keypad 8 is left to the text event, without it
  // the key is Up, scan 72, and Shift turns Num Lock round for that press. Being constexpr also
  // matters: kNum | KMOD_LSHIFT is an int, which a braced Uint16 takes without a narrowing error
  // only as a constant that fits.
  constexpr Uint16 kNum = KMOD_NUM;
  // The extended codes run in series. Shift+F1 is 84, and Ctrl and Alt add 10 and 20, so Ctrl+F2
  // is 84 + 10 + 1 = 95 and Alt+F10 is 84 + 20 + 9 = 113. F11 and F12 start at 133 and step by two
  // per modifier: Shift+F12 is 133 + 2 + 1 = 136, Alt+F12 is 133 + 6 + 1 = 140. Alt with the
  // digits counts from 120 for 1, with 0 last at 129. Ctrl with a letter gives its place in the
  // alphabet, so the key at K gives 11.
  const PressCase cases[] = {
      // Character keys: the character comes with the text event, except
      // with Ctrl or the left Alt.
      {"a", SDLK_a, SDL_SCANCODE_A, 0, false, typed()},
      {"Shift+a", SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, false, typed()},
      {"AltGr+q", SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, false, typed()},
      {"keypad 8, Num Lock on", SDLK_KP_8, SDL_SCANCODE_KP_8, kNum, false, typed()},
      {"Ctrl+1", SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL, false, nothing()},
      // Control characters.
      {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0, false, code(13)},
      {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, false, code(13)},
      {"Ctrl+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL, false, code(10)},
      {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, false, code(27)},
      {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, false, code(8)},
      {"Ctrl+Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_RCTRL, false, code(127)},
      {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, 0, false, code(9)},
      {"Ctrl+a", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, false, code(1)},
      {"Ctrl+z", SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL, false, code(26)},
      {"Ctrl+[", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, false, code(27)},
      {"Ctrl+\\", SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, KMOD_LCTRL, false, code(28)},
      {"Ctrl+]", SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, KMOD_LCTRL, false, code(29)},
      // A layout without Latin letters: the letter of the key's place.
      {"Ctrl+Cyrillic el", 0x43B, SDL_SCANCODE_K, KMOD_LCTRL, false, code(11)},
      {"Alt+Cyrillic el", 0x43B, SDL_SCANCODE_K, KMOD_LALT, false, scan(37)},
      // Function keys alone and with Shift, Ctrl, Alt.
      {"F1", SDLK_F1, SDL_SCANCODE_F1, 0, false, scan(59)},
      {"F10", SDLK_F10, SDL_SCANCODE_F10, 0, false, scan(68)},
      {"Shift+F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_LSHIFT, false, scan(84)},
      {"Ctrl+F2", SDLK_F2, SDL_SCANCODE_F2, KMOD_LCTRL, false, scan(95)},
      {"Alt+F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_LALT, false, scan(113)},
      {"F11", SDLK_F11, SDL_SCANCODE_F11, 0, false, scan(133)},
      {"Shift+F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_RSHIFT, false, scan(136)},
      {"Ctrl+F11", SDLK_F11, SDL_SCANCODE_F11, KMOD_LCTRL, false, scan(137)},
      {"Alt+F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_LALT, false, scan(140)},
      // The cursor block, and the keypad as cursor keys.
      {"Up", SDLK_UP, SDL_SCANCODE_UP, 0, false, scan(72)},
      {"Ctrl+Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LCTRL, false, scan(115)},
      {"Alt+Down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_LALT, false, scan(160)},
      {"Page Up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, false, scan(73)},
      {"Ctrl+Page Up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_LCTRL, false, scan(132)},
      {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, 0, false, scan(83)},
      {"keypad 7, Num Lock off", SDLK_KP_7, SDL_SCANCODE_KP_7, 0, false, scan(71)},
      {"keypad 8, Num Lock off", SDLK_KP_8, SDL_SCANCODE_KP_8, 0, false, scan(72)},
      {"keypad 9, Num Lock off", SDLK_KP_9, SDL_SCANCODE_KP_9, 0, false, scan(73)},
      {"keypad 4, Num Lock off", SDLK_KP_4, SDL_SCANCODE_KP_4, 0, false, scan(75)},
      {"keypad 6, Num Lock off", SDLK_KP_6, SDL_SCANCODE_KP_6, 0, false, scan(77)},
      {"keypad 1, Num Lock off", SDLK_KP_1, SDL_SCANCODE_KP_1, 0, false, scan(79)},
      {"keypad 2, Num Lock off", SDLK_KP_2, SDL_SCANCODE_KP_2, 0, false, scan(80)},
      {"keypad 3, Num Lock off", SDLK_KP_3, SDL_SCANCODE_KP_3, 0, false, scan(81)},
      {"keypad 0, Num Lock off", SDLK_KP_0, SDL_SCANCODE_KP_0, 0, false, scan(82)},
      {"Ctrl+keypad 7, Num Lock off", SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_LCTRL, false, scan(119)},
      {"Shift+keypad 8, Num Lock on", SDLK_KP_8, SDL_SCANCODE_KP_8, kNum | KMOD_LSHIFT, false,
       scan(72)},
      {"keypad . , Num Lock off", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, false, scan(83)},
      // Tab with a modifier, Alt with a letter, digit or sign.
      {"Shift+Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, false, scan(15)},
      {"Ctrl+Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LCTRL, false, scan(148)},
      {"Alt+Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LALT, false, scan(165)},
      {"Alt+x", SDLK_x, SDL_SCANCODE_X, KMOD_LALT, false, scan(45)},
      {"Alt+q", SDLK_q, SDL_SCANCODE_Q, KMOD_LALT, false, scan(16)},
      {"Alt+m", SDLK_m, SDL_SCANCODE_M, KMOD_LALT, false, scan(50)},
      {"Alt+1", SDLK_1, SDL_SCANCODE_1, KMOD_LALT, false, scan(120)},
      {"Alt+0", SDLK_0, SDL_SCANCODE_0, KMOD_LALT, false, scan(129)},
      {"Alt+-", SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_LALT, false, scan(130)},
      {"Alt+=", SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_LALT, false, scan(131)},
      {"Alt+Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_LALT, false, scan(14)},
      // Modifiers alone, once per press.
      {"Shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, false,
       gives(Key{Key::Kind::kModifier, 0})},
      {"Ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL, false,
       gives(Key{Key::Kind::kModifier, 1})},
      {"Alt", SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, false, gives(Key{Key::Kind::kModifier, 2})},
      {"AltGr", SDLK_MODE, SDL_SCANCODE_MODE, KMOD_MODE, false,
       gives(Key{Key::Kind::kModifier, 2})},
      {"Shift held", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, true, nothing()},
      // Ctrl-Break.
      {"Ctrl+Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL, false,
       gives(Key{Key::Kind::kBreak, 0})},
      {"Ctrl+Cancel", SDLK_CANCEL, SDL_SCANCODE_CANCEL, KMOD_RCTRL, false,
       gives(Key{Key::Kind::kBreak, 0})},
      {"Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, 0, false, typed()},
      // The window's own keys, which do not repeat and reach no program.
      {"Alt+Enter",
       SDLK_RETURN,
       SDL_SCANCODE_RETURN,
       KMOD_LALT,
       false,
       {Action::kToggleFullScreen, {}, true}},
      {"AltGr+keypad Enter",
       SDLK_KP_ENTER,
       SDL_SCANCODE_KP_ENTER,
       KMOD_RALT,
       false,
       {Action::kToggleFullScreen, {}, true}},
      {"Alt+Enter held", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true, nothing()},
      {"PrintScreen",
       SDLK_PRINTSCREEN,
       SDL_SCANCODE_PRINTSCREEN,
       0,
       false,
       {Action::kSaveScreen, {}, true}},
      {"Shift+PrintScreen",
       SDLK_PRINTSCREEN,
       SDL_SCANCODE_PRINTSCREEN,
       KMOD_LSHIFT,
       false,
       {Action::kSaveScreen, {}, true}},
      {"PrintScreen held", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, 0, true, nothing()},
      // Other keys repeat.
      {"Up held", SDLK_UP, SDL_SCANCODE_UP, 0, true, scan(72)},
      {"Backspace held", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, true, code(8)},
  };
  for (const PressCase& c : cases) {
    // The checks below do not stop at a failure, so the label is what tells which row went wrong.
    SCOPED_TRACE(c.what);
    const WindowKeyPress got = windowKeyPress(keysym(c.sym, c.scancode, c.mod), c.repeat);
    EXPECT_EQ(got.action, c.expected.action);
    // For the other actions the key has no meaning and is not compared, so a stray value there
    // would go unnoticed.
    if (c.expected.action == Action::kKey) {
      EXPECT_EQ(got.key.kind, c.expected.key.kind);
      // Widened to int so that a failure prints plain numbers; GoogleTest shows 8-bit values in
      // character form.
      EXPECT_EQ(int{got.key.code}, int{c.expected.key.code});
    }
    // Compared for every action, since it is all that separates typed() from nothing().
    EXPECT_EQ(got.drop_text, c.expected.drop_text);
  }
}

// Gives the codes in typing order, and an empty vector when the text types nothing. The kind is
// checked with EXPECT because ASSERT needs a function that returns void.
std::vector<int> textCodes(const std::string& utf8) {
  std::vector<int> codes;
  for (const Key key : windowTextKeys(utf8)) {
    EXPECT_EQ(key.kind, Key::Kind::kCharacter);
    codes.push_back(key.code);
  }
  return codes;
}

// The strings are spelt as bytes, so the result does not hang on the source file's encoding. In
// the last case C1 81 and E0 81 81 would both decode to 0x41, "A", and ED A0 80 to the surrogate
// 0xD800; only the c after them may come through.
TEST(WindowKeys, TextEventsTypeCodePage437Characters) {
  EXPECT_EQ(textCodes("a"), (std::vector<int>{'a'}));
  // One text event may carry several characters; each becomes a key of its own.
  EXPECT_EQ(textCodes("3.5"), (std::vector<int>{'3', '.', '5'}));
  // C3 A9 holds the bits of U+00E9, which is 130 in code page 437: the key carries the code page's
  // number, not the Unicode one.
  EXPECT_EQ(textCodes("\xC3\xA9"), (std::vector<int>{130}));               // é
  EXPECT_EQ(textCodes("\xCE\xB1\xC3\x9F"), (std::vector<int>{224, 225}));  // α ß
  EXPECT_EQ(textCodes("\xE2\x96\x91"), (std::vector<int>{176}));           // ░
  // Characters code page 437 lacks, and malformed bytes, type nothing.
  EXPECT_EQ(textCodes("\xE2\x82\xAC"), (std::vector<int>{}));          // €
  // All four bytes of the emoji are skipped, and the x after them must survive.
  EXPECT_EQ(textCodes("\xF0\x9F\x98\x80x"), (std::vector<int>{'x'}));  // an emoji
  // A continuation byte without a lead, then a lead byte cut off by the end of the text. The
  // literal is split because a hex escape takes in every hex digit that follows, and "a" is one.
  EXPECT_EQ(textCodes("\x80"
                      "a\xC3"),
            (std::vector<int>{'a'}));  // stray bytes
  // FF occurs nowhere in UTF-8, and A9 is a continuation byte on its own; neither may swallow the
  // b.
  EXPECT_EQ(textCodes("\xFF\xA9"
                      "b"),
            (std::vector<int>{'b'}));
  // Overlong forms of "A" and a surrogate are no characters.
  EXPECT_EQ(textCodes("\xC1\x81\xE0\x81\x81\xED\xA0\x80"
                      "c"),
            (std::vector<int>{'c'}));
}

}  // namespace
}  // namespace angulon
