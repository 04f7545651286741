#include "console/backends/terminal/terminal_keys.h"

#include <vector>

#include "console/cp437.h"
#include "console/keys.h"

namespace angulon {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
// A sequence that has not ended after this many bytes is noise.
constexpr std::size_t kLongestSequence = 32;

// The modifier bits of an xterm sequence's modifier parameter, less one.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

Key withModifiers(ModifiedScans scans, int modifiers) {
  return extendedKey(scans.with(Modifiers{.shift = (modifiers & kShift) != 0,
                                          .ctrl = (modifiers & kCtrl) != 0,
                                          .alt = (modifiers & (kAlt | kMeta)) != 0}));
}

// Alt with a key that types `c`: the key's scan code (Alt with a digit or
// with - and = have codes of their own).
std::optional<Key> altKey(std::uint8_t c) {
  if (c == ' ') return characterKey(' ');
  if (const auto scan_code = altScan(static_cast<char>(c))) return extendedKey(*scan_code);
  return std::nullopt;
}

// What one byte outside any sequence is.
std::optional<Key> singleByte(std::uint8_t b) {
  switch (b) {
    case 0x00:
      return extendedKey(scan::kCtrlAt);
    case 0x08:
    case 0x7F:
      return characterKey(code::kBackspace);
    case '\n':
    case '\r':
      return characterKey(code::kEnter);
    default:
      return characterKey(b);
  }
}

// How many bytes from the start of the held bytes make one unit, and the key
// they are; 0 bytes when the unit is not complete yet.
struct Step {
  std::size_t consumed;
  std::optional<Key> key;
  // What the bytes after the unit are skipped as, when the unit is the start
  // of something too long to hold.
  TerminalKeyDecoder::Skip then = TerminalKeyDecoder::Skip::kNothing;
};
constexpr Step kIncomplete{0, std::nullopt};

// A character that code page 437 lacks, and bytes that are no UTF-8, are
// dropped.
Step utf8Character(std::string_view s) {
  const Utf8Step step = decodeUtf8(s);
  switch (step.status) {
    case Utf8Step::Status::kIncomplete:
      return kIncomplete;
    case Utf8Step::Status::kInvalid:
      return {step.length, std::nullopt};
    case Utf8Step::Status::kCharacter:
      break;
  }
  const auto code = unicodeToCp437(step.ch);
  if (!code || *code == 0) return {step.length, std::nullopt};
  return {step.length, characterKey(*code)};
}

// The numbers of a parameter text "1;5"; an empty number is -1.
std::optional<std::vector<int>> parameters(std::string_view text) {
  std::vector<int> numbers{-1};
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& n = numbers.back();
      n = (n < 0 ? 0 : n) * 10 + (c - '0');
      if (n > 9999) return std::nullopt;
    } else {
      return std::nullopt;  // private markers, sub-parameters, intermediates
    }
  }
  return numbers;
}

int modifiersOf(const std::vector<int>& numbers) {
  return numbers.size() >= 2 && numbers[1] > 0 ? numbers[1] - 1 : 0;
}

std::optional<Key> letterKey(char final, int modifiers) {
  switch (final) {
    case 'A':
      return withModifiers(cursorScans(CursorKey::kUp), modifiers);
    case 'B':
      return withModifiers(cursorScans(CursorKey::kDown), modifiers);
    case 'C':
      return withModifiers(cursorScans(CursorKey::kRight), modifiers);
    case 'D':
      return withModifiers(cursorScans(CursorKey::kLeft), modifiers);
    case 'H':
      return withModifiers(cursorScans(CursorKey::kHome), modifiers);
    case 'F':
      return withModifiers(cursorScans(CursorKey::kEnd), modifiers);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return withModifiers(functionScans(final - 'P' + 1), modifiers);
    default:
      return std::nullopt;
  }
}

// The VT220 form: CSI n ~, with rxvt's ^ (Ctrl), $ (Shift) and @ (both).
std::optional<Key> numberedKey(int number, int modifiers) {
  switch (number) {
    case 1:
    case 7:
      return withModifiers(cursorScans(CursorKey::kHome), modifiers);
    case 2:
      return withModifiers(cursorScans(CursorKey::kInsert), modifiers);
    case 3:
      return withModifiers(cursorScans(CursorKey::kDelete), modifiers);
    case 4:
    case 8:
      return withModifiers(cursorScans(CursorKey::kEnd), modifiers);
    case 5:
      return withModifiers(cursorScans(CursorKey::kPageUp), modifiers);
    case 6:
      return withModifiers(cursorScans(CursorKey::kPageDown), modifiers);
    default:
      break;
  }
  static constexpr int kFunction[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int f = 0; f < 12; ++f) {
    if (kFunction[f] == number) return withModifiers(functionScans(f + 1), modifiers);
  }
  return std::nullopt;
}

std::optional<Key> csiKey(std::string_view parameter_text, char final) {
  const auto numbers = parameters(parameter_text);
  if (!numbers) return std::nullopt;
  switch (final) {
    case 'Z':
      return extendedKey(scan::kShiftTab);
    case '~':
      return numberedKey((*numbers)[0], modifiersOf(*numbers));
    case '^':
      return numberedKey((*numbers)[0], kCtrl);
    case '$':
      return numberedKey((*numbers)[0], kShift);
    case '@':
      return numberedKey((*numbers)[0], kCtrl | kShift);
    default:
      return letterKey(final, modifiersOf(*numbers));
  }
}

bool isFinal(std::uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

// The bytes between ESC [ and the final byte: parameters and intermediates.
bool isControlSequenceMiddle(std::uint8_t b) {
  return b >= 0x20 && b <= 0x3F;
}

bool isSingleShiftMiddle(std::uint8_t b) {
  return (b >= '0' && b <= '9') || b == ';';
}

// The second bytes of ESC that begin a string: OSC, DCS, SOS, PM and APC.
bool beginsString(std::uint8_t b) {
  return b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_';
}

// A mouse report of the X10 form: ESC [ M and three bytes of any value.
constexpr std::size_t kMouseReportLength = 6;

// ESC [ ...: parameter bytes, intermediate bytes, a final byte.
Step controlSequence(std::string_view s) {
  if (s.size() < 3) return kIncomplete;
  if (s[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A .. E
    if (s.size() < 4) return kIncomplete;
    if (s[3] >= 'A' && s[3] <= 'E') return {4, withModifiers(functionScans(s[3] - 'A' + 1), 0)};
    return {4, std::nullopt};
  }
  if (s[2] == 'M') {
    return s.size() < kMouseReportLength ? kIncomplete : Step{kMouseReportLength, std::nullopt};
  }
  // Parameter bytes and intermediate bytes, in any order: a key has only
  // digits and semicolons there, and anything else is dropped with its final
  // byte.
  std::size_t end = 2;
  while (end < s.size() && isControlSequenceMiddle(static_cast<std::uint8_t>(s[end]))) {
    // rxvt's Shift forms end in $, elsewhere an intermediate byte: a number
    // and $ is one of them.
    if (s[end] == '$' && end > 2 && s.find_first_not_of("0123456789", 2) == end) {
      return {end + 1, csiKey(s.substr(2, end - 2), '$')};
    }
    ++end;
  }
  if (end == s.size()) {
    if (s.size() <= kLongestSequence) return kIncomplete;
    return {s.size(), std::nullopt, TerminalKeyDecoder::Skip::kControlSequence};
  }
  if (!isFinal(static_cast<std::uint8_t>(s[end]))) return {end, std::nullopt};
  return {end + 1, csiKey(s.substr(2, end - 2), s[end])};
}

// ESC O ...: the application-mode keys, optionally with a modifier number.
Step singleShift(std::string_view s) {
  std::size_t end = 2;
  while (end < s.size() && isSingleShiftMiddle(static_cast<std::uint8_t>(s[end]))) ++end;
  if (end == s.size()) {
    if (s.size() <= kLongestSequence) return kIncomplete;
    return {s.size(), std::nullopt, TerminalKeyDecoder::Skip::kSingleShift};
  }
  const char final = s[end];
  if (!isFinal(static_cast<std::uint8_t>(final))) return {end, std::nullopt};
  const auto numbers = parameters(s.substr(2, end - 2));
  if (!numbers) return {end + 1, std::nullopt};
  // A lone number is the modifier (ESC O 5 P); "1;5" has it second.
  const int modifiers =
      numbers->size() == 1 ? std::max((*numbers)[0] - 1, 0) : modifiersOf(*numbers);
  switch (final) {
    case 'M':
      return {end + 1, characterKey(code::kEnter)};  // Enter on the keypad
    case 'a':
      return {end + 1, withModifiers(cursorScans(CursorKey::kUp), kCtrl)};  // rxvt's Ctrl forms
    case 'b':
      return {end + 1, withModifiers(cursorScans(CursorKey::kDown), kCtrl)};
    case 'c':
      return {end + 1, withModifiers(cursorScans(CursorKey::kRight), kCtrl)};
    case 'd':
      return {end + 1, withModifiers(cursorScans(CursorKey::kLeft), kCtrl)};
    default:
      return {end + 1, letterKey(final, modifiers)};
  }
}

Step escapeSequence(std::string_view s) {
  if (s.size() < 2) return kIncomplete;
  const auto second = static_cast<std::uint8_t>(s[1]);
  if (second == '[') return controlSequence(s);
  if (second == 'O') return singleShift(s);
  // A string's text is skipped byte by byte; whether the introducer is one is
  // known when a further byte comes before the pause.
  if (beginsString(second)) {
    return s.size() < 3 ? kIncomplete : Step{2, std::nullopt, TerminalKeyDecoder::Skip::kString};
  }
  if (auto alt = altKey(second)) return {2, alt};
  // Esc followed by something that is no Alt form: the Esc key, and the next
  // byte starts afresh.
  return {1, characterKey(code::kEsc)};
}

}  // namespace

void TerminalKeyDecoder::feed(std::string_view bytes) {
  for (char c : bytes) feed(static_cast<std::uint8_t>(c));
}

void TerminalKeyDecoder::feed(std::uint8_t byte) {
  if (skip_ != Skip::kNothing && skipped(byte)) return;
  held_ += static_cast<char>(byte);
  while (!held_.empty()) {
    const std::string_view s = held_;
    const auto first = static_cast<std::uint8_t>(s[0]);
    Step step;
    if (first == kEsc) {
      step = escapeSequence(s);
    } else if (first >= 0x80) {
      step = utf8Character(s);
    } else {
      step = {1, singleByte(first)};
    }
    if (step.consumed == 0) return;
    if (step.key) keys_.push_back(*step.key);
    held_.erase(0, step.consumed);
    if (step.then != Skip::kNothing) {
      // The few bytes after the start go through the skipping too.
      skip_ = step.then;
      std::string rest;
      rest.swap(held_);
      for (const char c : rest) feed(static_cast<std::uint8_t>(c));
      return;
    }
  }
}

bool TerminalKeyDecoder::skipped(std::uint8_t byte) {
  switch (skip_) {
    case Skip::kNothing:
      return false;
    case Skip::kControlSequence:
    case Skip::kSingleShift:
      if (skip_ == Skip::kControlSequence ? isControlSequenceMiddle(byte)
                                          : isSingleShiftMiddle(byte)) {
        return true;
      }
      // The final byte ends the sequence; any other byte ends it too and
      // starts afresh.
      skip_ = Skip::kNothing;
      return isFinal(byte);
    case Skip::kString:
      if (byte == 0x07) skip_ = Skip::kNothing;  // BEL
      if (byte == kEsc) skip_ = Skip::kStringEsc;
      return true;
    case Skip::kStringEsc:
      // ESC \ is the string terminator; ESC with anything else ends the
      // string and begins a sequence of its own.
      skip_ = Skip::kNothing;
      if (byte == '\\') return true;
      held_.assign(1, static_cast<char>(kEsc));
      return false;
  }
  return false;
}

void TerminalKeyDecoder::expire() {
  // What is held is one unfinished unit: the bytes before it were decoded.
  // ESC with the second byte of a sequence or a string is Alt with that key.
  if (held_ == "\x1b") {
    keys_.push_back(characterKey(code::kEsc));
  } else if (held_.size() == 2 && held_[0] == kEsc) {
    keys_.push_back(*altKey(static_cast<std::uint8_t>(held_[1])));
  }
  held_.clear();
  skip_ = Skip::kNothing;
}

std::optional<Key> TerminalKeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalKeyDecoder::clear() {
  held_.clear();
  skip_ = Skip::kNothing;
  keys_.clear();
}

}  // namespace angulon
