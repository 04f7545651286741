// The display form of arbitrary finite reals against the exact reference of
// the display tests. Each four bytes of the input are the bits of one value.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "console/display.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/display_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  angulon::fuzz::Input input(data, size);
  do {
    const std::uint32_t bits = input.quad();
    const float value = std::bit_cast<float>(bits);
    if (!std::isfinite(value)) continue;
    const std::string got = angulon::displayForm(value);
    const std::string expected = angulon::test::referenceForm(value);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", bits);
    FUZZ_CHECK(!expected.empty(), std::string("no exact expansion of ") + hex);
    FUZZ_CHECK(got == expected, std::string("displayForm(") + hex + ") = \"" + got +
                                    "\", expected \"" + expected + "\"");
  } while (input.left() >= 4);
  return 0;
}
