#pragma once

// An independent way to the display form of a real, for the display tests
// and the display fuzz target: glibc prints the exact binary value when asked
// for enough digits (a float has at most 112 significant digits), the
// roundings are done on integers, and the text is assembled from the integer
// and fraction parts.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace angulon::test {

struct Expansion {
  char digits[128];    // significant digits of |value|
  int exponent10 = 0;  // |value| = d.ddd... * 10^exponent10
  bool exact = false;  // all digits past the 112th are zeros
};

inline Expansion exactExpansion(float value) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%.127e", std::fabs(static_cast<double>(value)));
  Expansion e;
  e.digits[0] = buffer[0];
  std::memcpy(e.digits + 1, buffer + 2, 127);
  e.exponent10 = std::atoi(buffer + 130);
  e.exact = std::all_of(e.digits + 112, e.digits + 128, [](char c) { return c == '0'; });
  return e;
}

// The display form by the reference method; empty when the expansion was not exact.
inline std::string referenceForm(float value) {
  if (value == 0.0f) return " 0 ";
  const Expansion e = exactExpansion(value);
  if (!e.exact) return std::string();

  int exponent10 = e.exponent10;
  std::uint64_t sixteen = 0;
  for (int i = 0; i < 16; ++i)
    sixteen = sixteen * 10 + static_cast<std::uint64_t>(e.digits[i] - '0');
  if (e.digits[16] >= '5') ++sixteen;
  if (sixteen == 10000000000000000ull) {
    sixteen /= 10;
    ++exponent10;
  }
  std::uint64_t seven = sixteen / 1000000000ull;
  if ((sixteen / 100000000ull) % 10 >= 5) ++seven;
  if (seven == 10000000ull) {
    seven /= 10;
    ++exponent10;
  }
  // |rounded| = seven * 10^p with no trailing zero in `seven`.
  int p = exponent10 - 6;
  while (seven % 10 == 0) {
    seven /= 10;
    ++p;
  }
  char digits[8];
  const int n =
      std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(seven));

  char body[64];
  if (p >= 0 && p + n <= 7) {
    std::snprintf(body, sizeof body, "%s%.*s", digits, p, "0000000");
  } else if (p < 0 && p >= -7 && p + n <= 7) {
    std::uint64_t scale = 1;
    for (int i = 0; i < -p; ++i) scale *= 10;
    const auto whole = static_cast<unsigned long long>(seven / scale);
    const auto fraction = static_cast<unsigned long long>(seven % scale);
    if (whole != 0) {
      std::snprintf(body, sizeof body, "%llu.%0*llu", whole, -p, fraction);
    } else {
      std::snprintf(body, sizeof body, ".%0*llu", -p, fraction);
    }
  } else {
    std::snprintf(body, sizeof body, "%c%s%sE%+03d", digits[0], n > 1 ? "." : "", digits + 1,
                  p + n - 1);
  }
  return std::string(std::signbit(value) ? "-" : " ") + body + " ";
}

}  // namespace angulon::test
