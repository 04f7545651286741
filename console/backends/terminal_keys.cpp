#include "console/backends/terminal_keys.h"

#include <array>
#include <vector>

#include "console/cp437.h"

namespace angulon {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
// A sequence that has not ended after this many bytes is noise.
constexpr std::size_t kLongestSequence = 32;

Key character(int code) {
  return Key{Key::Kind::kCharacter, static_cast<std::uint8_t>(code)};
}
Key extended(int scan) {
  return Key{Key::Kind::kExtended, static_cast<std::uint8_t>(scan)};
}

// The modifier bits of an xterm sequence's modifier parameter, less one.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

// The keys without a character code, and the scan codes of their plain,
// Shift, Ctrl and Alt forms. With several modifiers, Alt wins over Ctrl and
// Ctrl over Shift, as on the PC keyboard.
enum class Named { kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete };

struct Scans {
  int plain, shift, ctrl, alt;
};

Scans scansOf(Named key) {
  switch (key) {
    case Named::kUp:
      return {72, 72, 141, 152};
    case Named::kDown:
      return {80, 80, 145, 160};
    case Named::kLeft:
      return {75, 75, 115, 155};
    case Named::kRight:
      return {77, 77, 116, 157};
    case Named::kHome:
      return {71, 71, 119, 151};
    case Named::kEnd:
      return {79, 79, 117, 159};
    case Named::kPageUp:
      return {73, 73, 132, 153};
    case Named::kPageDown:
      return {81, 81, 118, 161};
    case Named::kInsert:
      return {82, 82, 146, 162};
    case Named::kDelete:
      return {83, 83, 147, 163};
  }
  return {0, 0, 0, 0};
}

// F1-F10 are 59-68, with Shift 84-93, Ctrl 94-103, Alt 104-113; F11 and F12
// come later in their own order.
Scans functionScans(int f) {
  if (f == 11) return {133, 135, 137, 139};
  if (f == 12) return {134, 136, 138, 140};
  return {58 + f, 83 + f, 93 + f, 103 + f};
}

Key withModifiers(Scans scans, int modifiers) {
  if (modifiers & (kAlt | kMeta)) return extended(scans.alt);
  if (modifiers & kCtrl) return extended(scans.ctrl);
  if (modifiers & kShift) return extended(scans.shift);
  return extended(scans.plain);
}

// Alt with a key that types `c`: the key's scan code (Alt with a digit or
// with - and = have codes of their own).
std::optional<Key> altKey(std::uint8_t c) {
  static const std::array<std::uint8_t, 128> scans = [] {
    std::array<std::uint8_t, 128> s{};
    const char* rows[] = {"qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
    const char* shifted[] = {"QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?"};
    const int first[] = {16, 30, 44};
    for (int r = 0; r < 3; ++r) {
      for (int i = 0; rows[r][i] != '\0'; ++i) {
        s[static_cast<unsigned char>(rows[r][i])] = static_cast<std::uint8_t>(first[r] + i);
        s[static_cast<unsigned char>(shifted[r][i])] = static_cast<std::uint8_t>(first[r] + i);
      }
    }
    s['\\'] = s['|'] = 43;
    const char* digits = "1234567890-=";
    const char* shifted_digits = "!@#$%^&*()_+";
    for (int i = 0; digits[i] != '\0'; ++i) {
      s[static_cast<unsigned char>(digits[i])] = static_cast<std::uint8_t>(120 + i);
      s[static_cast<unsigned char>(shifted_digits[i])] = static_cast<std::uint8_t>(120 + i);
    }
    s[0x7F] = s[0x08] = 14;  // Backspace
    s['\r'] = s['\n'] = 28;  // Enter
    s['\t'] = 165;
    return s;
  }();
  if (c == ' ') return character(' ');
  if (c < 128 && scans[c] != 0) return extended(scans[c]);
  return std::nullopt;
}

// What one byte outside any sequence is.
std::optional<Key> singleByte(std::uint8_t b) {
  switch (b) {
    case 0x00:
      return extended(3);  // Ctrl+@
    case 0x08:
    case 0x7F:
      return character(8);
    case '\n':
    case '\r':
      return character(13);
    default:
      return character(b);
  }
}

// How many bytes from the start of the held bytes make one unit, and the key
// they are; 0 bytes when the unit is not complete yet.
struct Step {
  std::size_t consumed;
  std::optional<Key> key;
};
constexpr Step kIncomplete{0, std::nullopt};

Step utf8Character(std::string_view s) {
  const auto lead = static_cast<std::uint8_t>(s[0]);
  std::size_t length;
  char32_t ch;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    ch = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    ch = lead & 0x07;
  } else {
    return {1, std::nullopt};  // not a lead byte
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return kIncomplete;
    const auto b = static_cast<std::uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return {1, std::nullopt};  // the next byte starts afresh
    ch = (ch << 6) | (b & 0x3F);
  }
  const auto code = unicodeToCp437(ch);
  if (!code || *code == 0) return {length, std::nullopt};
  return {length, character(*code)};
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
      return withModifiers(scansOf(Named::kUp), modifiers);
    case 'B':
      return withModifiers(scansOf(Named::kDown), modifiers);
    case 'C':
      return withModifiers(scansOf(Named::kRight), modifiers);
    case 'D':
      return withModifiers(scansOf(Named::kLeft), modifiers);
    case 'H':
      return withModifiers(scansOf(Named::kHome), modifiers);
    case 'F':
      return withModifiers(scansOf(Named::kEnd), modifiers);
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
      return withModifiers(scansOf(Named::kHome), modifiers);
    case 2:
      return withModifiers(scansOf(Named::kInsert), modifiers);
    case 3:
      return withModifiers(scansOf(Named::kDelete), modifiers);
    case 4:
    case 8:
      return withModifiers(scansOf(Named::kEnd), modifiers);
    case 5:
      return withModifiers(scansOf(Named::kPageUp), modifiers);
    case 6:
      return withModifiers(scansOf(Named::kPageDown), modifiers);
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
      return extended(15);  // Shift+Tab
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

// ESC [ ...: parameter bytes, intermediate bytes, a final byte.
Step controlSequence(std::string_view s) {
  if (s.size() < 3) return kIncomplete;
  if (s[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A .. E
    if (s.size() < 4) return kIncomplete;
    if (s[3] >= 'A' && s[3] <= 'E') return {4, withModifiers(functionScans(s[3] - 'A' + 1), 0)};
    return {4, std::nullopt};
  }
  std::size_t end = 2;
  while (end < s.size() && s[end] >= 0x30 && s[end] <= 0x3F) ++end;
  while (end < s.size() && s[end] >= 0x20 && s[end] <= 0x2F) ++end;
  if (end == s.size()) return s.size() > kLongestSequence ? Step{s.size(), {}} : kIncomplete;
  if (!isFinal(static_cast<std::uint8_t>(s[end]))) return {end, std::nullopt};
  return {end + 1, csiKey(s.substr(2, end - 2), s[end])};
}

// ESC O ...: the application-mode keys, optionally with a modifier number.
Step singleShift(std::string_view s) {
  std::size_t end = 2;
  while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == ';')) ++end;
  if (end == s.size()) return s.size() > kLongestSequence ? Step{s.size(), {}} : kIncomplete;
  const char final = s[end];
  if (!isFinal(static_cast<std::uint8_t>(final))) return {end, std::nullopt};
  const auto numbers = parameters(s.substr(2, end - 2));
  if (!numbers) return {end + 1, std::nullopt};
  // A lone number is the modifier (ESC O 5 P); "1;5" has it second.
  const int modifiers =
      numbers->size() == 1 ? std::max((*numbers)[0] - 1, 0) : modifiersOf(*numbers);
  switch (final) {
    case 'M':
      return {end + 1, character(13)};  // Enter on the keypad
    case 'a':
      return {end + 1, withModifiers(scansOf(Named::kUp), kCtrl)};  // rxvt's Ctrl forms
    case 'b':
      return {end + 1, withModifiers(scansOf(Named::kDown), kCtrl)};
    case 'c':
      return {end + 1, withModifiers(scansOf(Named::kRight), kCtrl)};
    case 'd':
      return {end + 1, withModifiers(scansOf(Named::kLeft), kCtrl)};
    default:
      return {end + 1, letterKey(final, modifiers)};
  }
}

Step escapeSequence(std::string_view s) {
  if (s.size() < 2) return kIncomplete;
  const auto second = static_cast<std::uint8_t>(s[1]);
  if (second == '[') return controlSequence(s);
  if (second == 'O') return singleShift(s);
  if (auto alt = altKey(second)) return {2, alt};
  // Esc followed by something that is no Alt form: the Esc key, and the next
  // byte starts afresh.
  return {1, character(27)};
}

}  // namespace

void TerminalKeyDecoder::feed(std::string_view bytes) {
  for (char c : bytes) feed(static_cast<std::uint8_t>(c));
}

void TerminalKeyDecoder::feed(std::uint8_t byte) {
  held_ += static_cast<char>(byte);
  while (!held_.empty() && decodeOne()) {
  }
}

bool TerminalKeyDecoder::decodeOne() {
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
  if (step.consumed == 0) return false;
  if (step.key) keys_.push_back(*step.key);
  held_.erase(0, step.consumed);
  return true;
}

void TerminalKeyDecoder::expire() {
  // What is held is one unfinished unit: the bytes before it were decoded.
  if (held_ == "\x1b") {
    keys_.push_back(character(27));
  } else if (held_ == "\x1b[" || held_ == "\x1bO") {
    keys_.push_back(*altKey(static_cast<std::uint8_t>(held_[1])));
  }
  held_.clear();
}

std::optional<Key> TerminalKeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalKeyDecoder::clear() {
  held_.clear();
  keys_.clear();
}

}  // namespace angulon
