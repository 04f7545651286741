// The headless back end's key-script reader on arbitrary bytes: the bytes
// are the script, read key by key until it runs out. A malformed script ends
// the program with status 2 and a message that names the key script; a
// script of plain printable ASCII without braces is its own characters, one
// key each. The {Shot} items go to a handler, not to files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/backends/headless/headless.h"
#include "console/platform.h"
#include "console/screen.h"
#include "tests/fuzz/fuzz_support.h"

namespace angulon {
namespace {

using fuzz::literal;

bool plainText(const std::string& script) {
  for (const unsigned char c : script) {
    if (c < 32 || c > 126 || c == '{') return false;
  }
  return true;
}

void checkScript(const std::string& script) {
  static const Screen screen;
  std::vector<Key> keys;
  try {
    auto platform = HeadlessPlatform::fromText(script, "1994-02-03 09:05:07.49");
    platform->setShotHandler([](const std::string&, const Screen&) {});
    platform->present(screen);
    // Each key is read with and without a timeout, as programs do.
    for (bool timed = false;; timed = !timed) {
      const auto key =
          platform->waitKey(timed ? std::optional(std::chrono::milliseconds(5)) : std::nullopt);
      if (key) keys.push_back(*key);
    }
  } catch (const InputExhausted&) {
  } catch (const PlatformExit& exit) {
    FUZZ_CHECK(exit.status == 2, literal(script) + " ended with status " +
                                     std::to_string(exit.status) + ": " + exit.message);
    const std::string head = "angulon: key script: ";
    FUZZ_CHECK(exit.message.compare(0, head.size(), head) == 0 && exit.message.size() > head.size(),
               literal(script) + " ended with the message " + literal(exit.message));
    FUZZ_CHECK(!plainText(script), literal(script) + " is refused: " + exit.message);
    return;
  }
  if (plainText(script)) {
    FUZZ_CHECK(keys.size() == script.size(),
               literal(script) + " gave " + std::to_string(keys.size()) + " keys");
    for (std::size_t i = 0; i < keys.size(); ++i) {
      FUZZ_CHECK(keys[i] == characterKey(static_cast<unsigned char>(script[i])),
                 literal(script) + " gave another key at " + std::to_string(i));
    }
  }
}

}  // namespace
}  // namespace angulon

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  angulon::checkScript(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
