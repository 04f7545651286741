// The number rules on arbitrary bytes: valueOf and the number entry of line
// input against a reading of the same rules written here another way (the
// text cut into its parts first, the value converted by strtod from a
// canonical decimal or hexadecimal form), plus properties that need no
// reference at all.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/error.h"
#include "console/number.h"
#include "tests/fuzz/fuzz_support.h"

namespace angulon {
namespace {

using fuzz::literal;
using Status = NumberEntry::Status;

// Ignored anywhere inside a number (and before it).
bool ignorable(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Skipped after a number entry's number and type mark.
bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

int digitIn(char c, int base) {
  static constexpr std::string_view kDigits = "0123456789abcdef";
  const char lower = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
  const std::size_t at = kDigits.find(lower);
  return at != std::string_view::npos && static_cast<int>(at) < base ? static_cast<int>(at) : -1;
}

struct Reading {
  double value = 0.0;
  bool overflow = false;  // beyond the double range
  bool whole = true;      // no decimal point, no exponent
  std::size_t end = 0;    // where the number ends
};

// A whole number in base 8 or 16 through a hexadecimal floating literal,
// which strtod rounds correctly however long it is.
double radixValue(const std::string& digits, int base) {
  std::string bits;
  for (const char c : digits) {
    const int d = digitIn(c, base);
    for (int b = base == 16 ? 3 : 2; b >= 0; --b) bits += static_cast<char>('0' + ((d >> b) & 1));
  }
  while (bits.size() % 4 != 0) bits.insert(bits.begin(), '0');
  std::string hex = "0x";
  for (std::size_t i = 0; i < bits.size(); i += 4) {
    int nibble = 0;
    for (std::size_t k = 0; k < 4; ++k) nibble = nibble * 2 + (bits[i + k] - '0');
    hex += "0123456789abcdef"[nibble];
  }
  hex += "p0";
  return std::strtod(hex.c_str(), nullptr);
}

Reading readNumber(std::string_view text) {
  Reading r;
  std::size_t i = 0;
  while (i < text.size() && ignorable(text[i])) ++i;

  if (i < text.size() && text[i] == '&') {
    std::size_t j = i + 1;
    int base = 8;
    if (j < text.size() && (text[j] == 'H' || text[j] == 'h')) {
      base = 16;
      ++j;
    } else if (j < text.size() && (text[j] == 'O' || text[j] == 'o')) {
      ++j;
    }
    if (j < text.size() && digitIn(text[j], base) >= 0) {
      std::string digits;
      for (; j < text.size(); ++j) {
        if (ignorable(text[j])) continue;
        if (digitIn(text[j], base) < 0) break;
        digits += text[j];
      }
      r.value = radixValue(digits, base);
      r.overflow = std::isinf(r.value);
      r.end = j;
      return r;
    }
  }

  std::size_t j = i;
  bool negative = false;
  if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
  std::string digits;  // every digit of the mantissa, the point left out
  std::size_t point = std::string::npos;
  for (; j < text.size(); ++j) {
    const char c = text[j];
    if (ignorable(c)) continue;
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == '.' && point == std::string::npos) {
      point = digits.size();
    } else {
      break;
    }
  }
  if (point != std::string::npos) r.whole = false;
  if (point == std::string::npos) point = digits.size();

  long long exponent = 0;
  if (!digits.empty() && j < text.size() &&
      (text[j] == 'E' || text[j] == 'e' || text[j] == 'D' || text[j] == 'd')) {
    r.whole = false;
    ++j;
    while (j < text.size() && ignorable(text[j])) ++j;
    bool exponent_negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent_negative = text[j++] == '-';
    for (; j < text.size(); ++j) {
      const char c = text[j];
      if (ignorable(c)) continue;
      if (c < '0' || c > '9') break;
      exponent = std::min(exponent * 10 + (c - '0'), 10'000'000'000LL);
    }
    if (exponent_negative) exponent = -exponent;
  }
  r.end = j;

  // 0.d1d2...d18 * 10^scale, from the first significant digit on.
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return r;  // no digit, or only zeros: 0
  const long long scale = static_cast<long long>(point) - static_cast<long long>(first) + exponent;
  const std::string canonical = std::string(negative ? "-" : "") + "0." + digits.substr(first, 18) +
                                "e" + std::to_string(std::clamp(scale, -1'000'000LL, 1'000'000LL));
  r.value = std::strtod(canonical.c_str(), nullptr);
  r.overflow = std::isinf(r.value);
  if (r.overflow) r.value = 0.0;
  return r;
}

const char* statusName(Status s) {
  switch (s) {
    case Status::kFits:
      return "kFits";
    case Status::kRedo:
      return "kRedo";
    case Status::kOverflow:
      return "kOverflow";
    case Status::kTypeMismatch:
      return "kTypeMismatch";
  }
  return "?";
}

void checkValueOf(const std::string& text) {
  const Reading expected = readNumber(text);
  double value = 0.0;
  try {
    value = valueOf(text);
  } catch (const ArithmeticError& e) {
    FUZZ_CHECK(std::string(e.what()) == message::kOverflow,
               "valueOf(" + literal(text) + ") raised " + e.what());
    FUZZ_CHECK(expected.overflow, "valueOf(" + literal(text) + ") raised Overflow");
    return;
  }
  FUZZ_CHECK(!expected.overflow, "valueOf(" + literal(text) + ") gave no Overflow");
  FUZZ_CHECK(value == expected.value, "valueOf(" + literal(text) + ") = " + std::to_string(value) +
                                          ", expected " + std::to_string(expected.value));
}

void checkNumberEntry(const std::string& entry) {
  const NumberEntry got = parseNumberEntry(entry);
  const std::string what =
      "parseNumberEntry(" + literal(entry) + ") gave " + statusName(got.status);

  // What holds without a reference.
  const bool has_mark = entry.find_first_of("%&") != std::string::npos;
  const bool has_digit = entry.find_first_of("0123456789ABCDEFabcdef") != std::string::npos;
  if (got.status == Status::kFits) {
    FUZZ_CHECK(
        std::isfinite(got.value) && std::fabs(static_cast<double>(got.value)) < 0x1p128 - 0x1p103,
        what + " " + std::to_string(got.value));
  } else {
    FUZZ_CHECK(got.value == 0.0f, what + " with a value");
  }
  if (got.status == Status::kTypeMismatch) FUZZ_CHECK(has_mark, what);
  if (got.status == Status::kOverflow) FUZZ_CHECK(has_digit, what);

  // The reference: the number, one type mark, blanks, then the end.
  const Reading number = readNumber(entry);
  std::size_t pos = number.end;
  char mark = '\0';
  if (pos < entry.size() && std::string_view("!#%&").find(entry[pos]) != std::string_view::npos) {
    mark = entry[pos++];
  }
  while (pos < entry.size() && blank(entry[pos])) ++pos;
  const bool single_overflow =
      number.overflow || std::isinf(static_cast<float>(number.value));  // no finite float

  if (pos != entry.size()) {
    FUZZ_CHECK(got.status == Status::kRedo, what + ", expected kRedo");
    return;
  }
  if (mark == '%' || mark == '&') {
    const double low = mark == '%' ? -32768.0 : -2147483648.0;
    const double high = mark == '%' ? 32767.0 : 2147483647.0;
    const bool satisfied =
        !number.overflow && number.whole && number.value >= low && number.value <= high;
    if (!satisfied) {
      // A number that is too large for the mark and for a real may be
      // reported either way.
      const bool either = got.status == Status::kTypeMismatch ||
                          (single_overflow && got.status == Status::kOverflow);
      FUZZ_CHECK(either, what + ", expected kTypeMismatch");
      return;
    }
  }
  if (single_overflow) {
    FUZZ_CHECK(got.status == Status::kOverflow, what + ", expected kOverflow");
    return;
  }
  FUZZ_CHECK(got.status == Status::kFits, what + ", expected kFits");
  FUZZ_CHECK(got.value == static_cast<float>(number.value),
             what + " " + std::to_string(got.value) + ", expected " +
                 std::to_string(static_cast<float>(number.value)));
}

}  // namespace
}  // namespace angulon

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  angulon::checkValueOf(text);
  angulon::checkNumberEntry(text);
  return 0;
}
