// The terminal's key decoder on arbitrary bytes. The first byte of each
// step says how many of the following bytes are fed at once and whether the
// escape timeout passes after them. Checked: the keys do not depend on how
// the bytes between two timeouts are split into reads (the same bytes fed
// one by one, then whole, give the same keys); after the timeout nothing is
// held; every key is one a keyboard has (a character 1-255, an extended key
// with a scan code, no modifier alone, no Ctrl-Break, which a terminal
// cannot send).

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

}  // namespace
}  // namespace angulon

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using angulon::Key;
  using angulon::TerminalKeyDecoder;
  using angulon::fuzz::literal;
  angulon::fuzz::Input input(data, size);
  TerminalKeyDecoder whole, bytewise;
  std::string pending;  // fed to `whole` at the next timeout
  std::string fed;      // everything so far, for the messages
  while (!input.empty()) {
    const std::uint8_t step = input.byte();
    const std::size_t count = step & 0x0F;
    std::string chunk;
    for (std::size_t i = 0; i < count && !input.empty(); ++i) {
      chunk += static_cast<char>(input.byte());
    }
    for (const char c : chunk) bytewise.feed(static_cast<std::uint8_t>(c));
    pending += chunk;
    fed += chunk;
    if ((step & 0x10) != 0 || input.empty()) {
      whole.feed(std::string_view(pending));
      pending.clear();
      whole.expire();
      bytewise.expire();
      FUZZ_CHECK(!whole.holding() && !bytewise.holding(),
                 "bytes held after the timeout, from " + literal(fed));
      const std::vector<Key> a = angulon::drain(whole), b = angulon::drain(bytewise);
      FUZZ_CHECK(a == b, "fed whole and byte by byte, " + literal(fed) + " gives " +
                             std::to_string(a.size()) + " and " + std::to_string(b.size()) +
                             " keys or different ones");
      angulon::checkKeys(a, fed);
    }
  }
  return 0;
}
