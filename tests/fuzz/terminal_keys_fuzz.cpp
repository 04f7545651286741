// The terminal's key decoder on arbitrary bytes. The first byte of each
// step says how many of the following bytes are fed at once (its low four
// bits), whether the escape timeout passes after them (bit 4) and what a
// terminal sends that is no key comes before them when nothing is held
// (bits 5-7). Checked: the keys do not depend on how the bytes between two
// timeouts are split into reads (the same bytes fed one by one, then whole,
// give the same keys); a string (OSC, DCS, SOS, PM, APC), a mouse report or
// a sequence too long to be a key, put where nothing is held, changes none
// of the keys; after the timeout nothing is held; every key is one a
// keyboard has (a character 1-255, an extended key with a scan code, no
// modifier alone, no Ctrl-Break, which a terminal cannot send).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/backends/terminal/terminal_keys.h"
#include "tests/fuzz/fuzz_support.h"

namespace angulon {
namespace {

using fuzz::literal;

std::vector<Key> drain(TerminalKeyDecoder& decoder) {
  std::vector<Key> keys;
  while (const auto key = decoder.next()) keys.push_back(*key);
  return keys;
}

void checkKeys(const std::vector<Key>& keys, const std::string& fed) {
  for (const Key& key : keys) {
    FUZZ_CHECK(
        key.kind == Key::Kind::kCharacter || key.kind == Key::Kind::kExtended,
        "a key of kind " + std::to_string(static_cast<int>(key.kind)) + " from " + literal(fed));
    FUZZ_CHECK(key.code != 0, "a key with code 0 from " + literal(fed));
  }
}

// `bytes` mapped into [low, low + span), repeated to at least `length`.
std::string within(std::string_view bytes, int low, int span, std::size_t length) {
  std::string out;
  do {
    for (const char c : bytes) out += static_cast<char>(low + static_cast<std::uint8_t>(c) % span);
    if (bytes.empty()) out += static_cast<char>(low);
  } while (out.size() < length);
  return out;
}

// What a terminal may send that is no key, of the kind 1-7, with its text
// made from `bytes`.
std::string noKey(int kind, std::string_view bytes) {
  std::string text;  // a string's text: any byte but BEL and ESC
  for (const char c : bytes) {
    if (c != '\a' && c != '\x1b') text += c;
  }
  const std::size_t n = bytes.size();
  const auto first = static_cast<std::uint8_t>(n > 0 ? bytes[0] : 0);
  switch (kind) {
    case 1:
      return "\x1b]" + text + "\a";
    case 2: {  // long enough to be held by nothing
      std::string long_text;
      for (int i = 0; i <= first; ++i) long_text += text;
      return "\x1bP" + long_text + "\x1b\\";
    }
    case 3:
      return std::string("\x1b") + "X^_"[n % 3] + text + (n % 2 == 0 ? "\x1b\\" : "\a");
    case 4:  // X10: three bytes of any value
      return "\x1b[M" + (std::string(bytes) + "   ").substr(0, 3);
    case 5:  // SGR: digits and semicolons, pressed or released
      return "\x1b[<" + within(bytes, '0', 12, 1).substr(0, 20) + (n % 2 == 0 ? "M" : "m");
    case 6: {  // parameter and intermediate bytes, then a final byte
      std::string middle = within(bytes, 0x20, 0x20, 40);
      // (A number and $ would be rxvt's Shift form of a key.)
      std::replace(middle.begin(), middle.end(), '$', '%');
      return "\x1b[" + middle + static_cast<char>(0x40 + first % 0x3F);
    }
    default:
      return "\x1bO" + within(bytes, '0', 10, 40) + static_cast<char>(0x40 + first % 0x3F);
  }
}

}  // namespace
}  // namespace angulon

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using angulon::Key;
  using angulon::TerminalKeyDecoder;
  using angulon::fuzz::literal;
  angulon::fuzz::Input input(data, size);
  TerminalKeyDecoder whole, bytewise, interrupted;
  std::string pending;  // fed to `whole` at the next timeout
  std::string fed;      // everything so far, for the messages
  std::string fed_interrupted;
  bool after_timeout = true;
  while (!input.empty()) {
    const std::uint8_t step = input.byte();
    const std::size_t count = step & 0x0F;
    std::string chunk;
    for (std::size_t i = 0; i < count && !input.empty(); ++i) {
      chunk += static_cast<char>(input.byte());
    }
    // Only after a timeout is nothing held for certain.
    const int kind = step >> 5;
    if (after_timeout && kind != 0) {
      const std::string no_key = angulon::noKey(kind, chunk);
      interrupted.feed(std::string_view(no_key));
      fed_interrupted += no_key;
    }
    after_timeout = false;
    for (const char c : chunk) bytewise.feed(static_cast<std::uint8_t>(c));
    interrupted.feed(std::string_view(chunk));
    pending += chunk;
    fed += chunk;
    fed_interrupted += chunk;
    if ((step & 0x10) != 0 || input.empty()) {
      whole.feed(std::string_view(pending));
      pending.clear();
      whole.expire();
      bytewise.expire();
      interrupted.expire();
      after_timeout = true;
      FUZZ_CHECK(!whole.holding() && !bytewise.holding() && !interrupted.holding(),
                 "bytes held after the timeout, from " + literal(fed));
      const std::vector<Key> a = angulon::drain(whole), b = angulon::drain(bytewise);
      FUZZ_CHECK(a == b, "fed whole and byte by byte, " + literal(fed) + " gives " +
                             std::to_string(a.size()) + " and " + std::to_string(b.size()) +
                             " keys or different ones");
      const std::vector<Key> c = angulon::drain(interrupted);
      FUZZ_CHECK(a == c, literal(fed_interrupted) + " gives other keys than " + literal(fed) +
                             ": " + std::to_string(a.size()) + " and " + std::to_string(c.size()) +
                             " keys or different ones");
      angulon::checkKeys(a, fed);
    }
  }
  return 0;
}
