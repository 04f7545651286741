/*
 * Turns named keys and typed characters into the codes a key press gives, and converts between
 * UTF-8 bytes and characters. The key functions are lookups: cursor and function keys yield a set
 * of four codes from which ModifiedScans::with picks one, while altScan reads a table built at
 * compile time. The functions keep no state between calls, so a reader of a byte stream holds the
 * unread bytes itself and calls decodeUtf8 again when more arrive.
 */
#include "console/keys.h"

#include <array>

namespace angulon {
namespace {

// The scan codes of the keys that type each ASCII character, for Alt: the
// main block's rows from Q, A and Z (their letters and signs in both shift
// states), the digit row, and Backspace, Enter and Tab.
constexpr std::array<std::uint8_t, 128> kAltScans = [] {
  // Entries start at zero, which altScan takes to mean that no key types the character.
  std::array<std::uint8_t, 128> s{};
  constexpr const char* kRows[] = {"qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
  constexpr const char* kShiftedRows[] = {"QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?"};
  constexpr int kFirstScan[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r) {
    for (int i = 0; kRows[r][i] != '\0'; ++i) {
      // Neighbouring keys have consecutive scan codes, so the position in the row is the offset:
      // "e" is 16 + 2 = 18. Both row tables must stay aligned, since one index serves both.
      s[static_cast<unsigned char>(kRows[r][i])] = static_cast<std::uint8_t>(kFirstScan[r] + i);
      s[static_cast<unsigned char>(kShiftedRows[r][i])] =
          static_cast<std::uint8_t>(kFirstScan[r] + i);
    }
  }
  // This key lies outside the runs above: the second row ends at 41 and the third starts at 44.
  s['\\'] = s['|'] = 43;
  constexpr const char* kDigits = "1234567890-=";
  constexpr const char* kShiftedDigits = "!@#$%^&*()_+";
  for (int i = 0; kDigits[i] != '\0'; ++i) {
    // "0" stands after "9", at index 9, and so gets 120 + 9 = 129; "-" and "=" follow with 130 and
    // 131.
    s[static_cast<unsigned char>(kDigits[i])] = static_cast<std::uint8_t>(scan::kAlt1 + i);
    s[static_cast<unsigned char>(kShiftedDigits[i])] = static_cast<std::uint8_t>(scan::kAlt1 + i);
  }
  s[0x7F] = s[0x08] = scan::kAltBackspace;
  s['\r'] = s['\n'] = scan::kAltEnter;
  s['\t'] = scan::kAltTab;
  return s;
}();

}  // namespace

ModifiedScans cursorScans(CursorKey key) {
  switch (key) {
    case CursorKey::kUp:
      return {scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp};
    case CursorKey::kDown:
      return {scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown};
    case CursorKey::kLeft:
      return {scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft};
    case CursorKey::kRight:
      return {scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight};
    case CursorKey::kHome:
      return {scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome};
    case CursorKey::kEnd:
      return {scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd};
    case CursorKey::kPageUp:
      return {scan::kPageUp, scan::kPageUp, scan::kCtrlPageUp, scan::kAltPageUp};
    case CursorKey::kPageDown:
      return {scan::kPageDown, scan::kPageDown, scan::kCtrlPageDown, scan::kAltPageDown};
    case CursorKey::kInsert:
      return {scan::kInsert, scan::kInsert, scan::kCtrlInsert, scan::kAltInsert};
    case CursorKey::kDelete:
      return {scan::kDelete, scan::kDelete, scan::kCtrlDelete, scan::kAltDelete};
  }
  // Reached only by a value outside the enumeration. Without a default label, compilers can warn
  // about an enumerator left out above.
  return {0, 0, 0, 0};
}

ModifiedScans functionScans(int number) {
  if (number == 11) return {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11};
  if (number == 12) return {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12};
  // F10 gives n = 9, hence 68, 93, 103 and 113. The number is not checked here.
  const int n = number - 1;
  return {scan::kF1 + n, scan::kShiftF1 + n, scan::kCtrlF1 + n, scan::kAltF1 + n};
}

std::optional<int> ctrlCode(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 1;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  switch (c) {
    case '[':
      return 27;
    case '\\':
      return 28;
    case ']':
      return 29;
    default:
      return std::nullopt;
  }
}

std::optional<int> altScan(char c) {
  // As unsigned, a byte from 0x80 up becomes an index past the table and is refused, where a
  // signed char would be negative.
  const auto index = static_cast<unsigned char>(c);
  if (index < kAltScans.size() && kAltScans[index] != 0) return kAltScans[index];
  return std::nullopt;
}

Utf8Step decodeUtf8(std::string_view bytes) {
  using Status = Utf8Step::Status;
  if (bytes.empty()) return {Status::kIncomplete};
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead < 0x80) return {Status::kCharacter, lead, 1};
  // The length of the character and the range of its second byte, which
  // shuts out the overlong forms (E0, F0), the surrogates (ED) and what lies
  // above U+10FFFF (F4); C0, C1 and F5-FF begin nothing.
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  char32_t ch = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    ch = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    ch = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Status::kInvalid, 0, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    // The bytes present have all passed their range checks by now, so F0 9F is incomplete, whereas
    // E0 81 is already invalid.
    if (i >= bytes.size()) return {Status::kIncomplete};
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    // The offending byte is not counted in the length, as it may begin the next character.
    if (b < low || b > high) return {Status::kInvalid, 0, i};
    // E2 82 AC builds up 0x2, 0x82 and then 0x20AC.
    ch = (ch << 6) | (b & 0x3F);
    // The narrowed range holds for the second byte only.
    low = 0x80;
    high = 0xBF;
  }
  return {Status::kCharacter, ch, length};
}

// The lead byte takes the top bits and each later byte six more: U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

}  // namespace angulon
