/*
 * Turns key-script text into items to act on, and a key back into the text that reads as it. The
 * reader pulls bytes from its source through one counting function, joins them into characters,
 * and makes each item either from one character or from the text between braces, which is looked
 * up in a table of names and then tried as a verb with an argument. Reading is lazy, so an error
 * in a script surfaces only when the reader reaches it, after earlier items have been handed out.
 * Errors leave as a thrown KeyScriptError.
 */
#include "console/key_script.h"

#include <cctype>
#include <cstdio>
#include <map>

#include "console/cp437.h"

namespace angulon {
namespace {

using std::chrono::milliseconds;

// KeyScriptError is a plain struct, so a handler for std::exception does not catch it. The
// noreturn mark lets parseBraceItem end in a call to this without a return value.
[[noreturn]] void fail(const std::string& what) {
  throw KeyScriptError{what};
}

std::string lower(std::string s) {
  // tolower is undefined for negative values other than EOF, which the bytes of a non-ASCII
  // character would be where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The names of the brace items that press a key.
const std::map<std::string, Key>& namedKeys() {
  // Built once, at the first look-up. Names must be entered in lower case, because the look-up is
  // made with the lowered item and a capital here would never match.
  static const std::map<std::string, Key> keys = [] {
    std::map<std::string, Key> k = {
        {"enter", characterKey(code::kEnter)},
        {"esc", characterKey(code::kEsc)},
        {"tab", characterKey(code::kTab)},
        {"backspace", characterKey(code::kBackspace)},
        {"ctrl+enter", characterKey(code::kCtrlEnter)},
        {"shift+tab", extendedKey(scan::kShiftTab)},
        {"ctrl+break", breakKey()},
        {"shift", modifierKey(Modifier::kShift)},
        {"ctrl", modifierKey(Modifier::kCtrl)},
        {"alt", modifierKey(Modifier::kAlt)},
    };
    const struct {
      const char* name;
      CursorKey key;
      bool with_ctrl;  // whether {Ctrl+NAME} is an item too
    } cursor_keys[] = {
        {"delete", CursorKey::kDelete, false}, {"insert", CursorKey::kInsert, false},
        {"home", CursorKey::kHome, true},      {"end", CursorKey::kEnd, true},
        {"pgup", CursorKey::kPageUp, false},   {"pgdn", CursorKey::kPageDown, true},
        {"up", CursorKey::kUp, false},         {"down", CursorKey::kDown, false},
        {"left", CursorKey::kLeft, true},      {"right", CursorKey::kRight, true},
    };
    for (const auto& c : cursor_keys) {
      k[c.name] = extendedKey(cursorScans(c.key).plain);
      if (c.with_ctrl) k[std::string("ctrl+") + c.name] = extendedKey(cursorScans(c.key).ctrl);
    }
    for (int f = 1; f <= 12; ++f) {
      k[std::string("f").append(std::to_string(f))] = extendedKey(functionScans(f).plain);
    }
    for (char c = 'a'; c <= 'z'; ++c) {
      // Some of these equal a named key: Ctrl+M gives 13, the code of Enter, so keyScriptItem
      // writes it back as {Enter}.
      k[std::string("ctrl+") + c] = characterKey(*ctrlCode(c));
      k[std::string("alt+") + c] = extendedKey(*altScan(c));
    }
    return k;
  }();
  return keys;
}

// A brace item's text for a message: control characters as \xNN, so that
// none of them (a NUL least of all) cuts the message short or acts on the
// terminal it is written to.
std::string shownItem(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<long long> parseNumber(const std::string& text) {
  // Twelve digits at most keep the sum far inside long long. A sign is refused as a non-digit, so
  // a result is never negative.
  if (text.empty() || text.size() > 12) return std::nullopt;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

KeyScriptItem parseBraceItem(const std::string& name) {
  // The item of nearly every entry, found without the look-up.
  if (name == "Enter")
    return KeyScriptItem{KeyScriptItem::Kind::kKey, characterKey(code::kEnter), {}, {}};
  const std::string lowered = lower(name);
  if (auto it = namedKeys().find(lowered); it != namedKeys().end()) {
    return KeyScriptItem{KeyScriptItem::Kind::kKey, it->second, {}, {}};
  }
  // Only the first blank splits, and the argument comes from the unlowered name: {Shot My file}
  // gives the path "My file", with its case and inner blank kept. A second blank before a number
  // makes the item unknown.
  const std::size_t blank = name.find(' ');
  if (blank != std::string::npos) {
    const std::string verb = lower(name.substr(0, blank));
    const std::string argument = name.substr(blank + 1);
    // Tested before the number is parsed, so {Shot 12} is a path too.
    if (verb == "shot" && !argument.empty())
      return KeyScriptItem{KeyScriptItem::Kind::kShot, {}, {}, argument};
    const auto number = parseNumber(argument);
    // The range is checked before characterKey narrows the code to eight bits, where 256 would
    // turn into 0.
    if (number && verb == "code" && *number >= 1 && *number <= 255) {
      return KeyScriptItem{
          KeyScriptItem::Kind::kKey, characterKey(static_cast<int>(*number)), {}, {}};
    }
    if (number && verb == "scan" && *number <= 255) {
      return KeyScriptItem{
          KeyScriptItem::Kind::kKey, extendedKey(static_cast<int>(*number)), {}, {}};
    }
    if (number && verb == "wait")
      return KeyScriptItem{KeyScriptItem::Kind::kWait, {}, milliseconds(*number), {}};
  }
  fail("unknown item {" + shownItem(name) + "}");
}

}  // namespace

int KeyScriptReader::nextByte() {
  const int b = bytes_();
  // The end is not counted, so after a read the count is the 1-based position of the last real
  // byte.
  if (b >= 0) ++bytes_read_;
  return b;
}

// The bytes are read one at a time and judged as they come, so that the
// byte named in the message is the first one that no character can have
// there.
char32_t KeyScriptReader::readCharacter(int first) {
  if (first < 0x80) return static_cast<char32_t>(first);  // a character of its own
  std::string bytes(1, static_cast<char>(first));
  for (;;) {
    // Decoded afresh after each added byte: E2 and E2 82 are incomplete, then 41 makes the
    // sequence invalid, and the message names byte 3 (0x41).
    const Utf8Step step = decodeUtf8(bytes);
    if (step.status == Utf8Step::Status::kCharacter) return step.ch;
    if (step.status == Utf8Step::Status::kInvalid) {
      char text[80];
      std::snprintf(text, sizeof text, "the script is not valid UTF-8 at byte %zu (0x%02X)",
                    bytes_read_, static_cast<unsigned>(static_cast<unsigned char>(bytes.back())));
      fail(text);
    }
    const int b = nextByte();
    if (b < 0) {
      fail("the script is not valid UTF-8: it ends inside a character after byte " +
           std::to_string(bytes_read_));
    }
    bytes += static_cast<char>(b);
  }
}

std::optional<KeyScriptItem> KeyScriptReader::next() {
  for (;;) {
    const int b = nextByte();
    if (b < 0) return std::nullopt;
    // Skipped only between items; inside braces a line break becomes part of the item's text.
    if (b == '\n' || b == '\r') continue;
    if (b == '{') {
      int c = nextByte();
      if (c == '{') return KeyScriptItem{KeyScriptItem::Kind::kKey, characterKey('{'), {}, {}};
      std::string name;
      while (c != '}') {
        // The end must be caught before readCharacter, which would take -1 for a one-byte
        // character.
        if (c < 0) fail("an item is not closed with \"}\"");
        // Bounds the memory an unclosed brace can take.
        if (name.size() > 4096) fail("an item is too long");
        appendUtf8(name, readCharacter(c));
        c = nextByte();
      }
      return parseBraceItem(name);
    }
    const char32_t ch = readCharacter(b);
    const auto code = unicodeToCp437(ch);
    // Code 0 is refused because a character key's code runs from 1 to 255.
    if (!code || *code == 0) {
      char text[64];
      std::snprintf(text, sizeof text, "U+%04X is not a character of code page 437",
                    static_cast<unsigned>(ch));
      fail(text);
    }
    return KeyScriptItem{KeyScriptItem::Kind::kKey, characterKey(*code), {}, {}};
  }
}

std::string keyScriptItem(Key key) {
  switch (key.kind) {
    case Key::Kind::kCharacter:
      switch (key.code) {
        case code::kEnter:
          // A line break after it keeps a recorded script readable; the
          // headless back end skips line breaks.
          return "{Enter}\n";
        case code::kEsc:
          return "{Esc}";
        case code::kBackspace:
          return "{Backspace}";
        case code::kTab:
          return "{Tab}";
        case '{':
          return "{{";
        default:
          // Codes from 127 up go out as {Code N}, which keeps the text plain ASCII. A lone "}"
          // needs no escape, since outside braces it reads as itself.
          if (key.code >= 32 && key.code < 127) return std::string(1, static_cast<char>(key.code));
          return "{Code " + std::to_string(key.code) + "}";
      }
    case Key::Kind::kExtended:
      // Named keys are written by number as well: F1 becomes {Scan 59}, which reads back as the
      // same key as {F1}.
      return "{Scan " + std::to_string(key.code) + "}";
    case Key::Kind::kModifier:
      switch (static_cast<Modifier>(key.code)) {
        case Modifier::kShift:
          return "{Shift}";
        case Modifier::kCtrl:
          return "{Ctrl}";
        case Modifier::kAlt:
          return "{Alt}";
      }
      return "{Shift}";
    case Key::Kind::kBreak:
      return "{Ctrl+Break}";
  }
  return "";
}

}  // namespace angulon
