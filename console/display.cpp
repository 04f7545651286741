#include "console/display.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>

namespace angulon {

namespace {

// Exact decimal expansion of a finite single-precision value.
//
// A nonzero float is M * 2^e with M < 2^24 and -149 <= e <= 104. For e >= 0 that is the integer
// M * 2^e (at most 39 digits); for e < 0 it is (M * 5^-e) / 10^-e, so its digits are those of the
// integer M * 5^-e (at most 8 + 105 digits). The integer is kept in base 10^9 limbs.
class ExactDecimal {
 public:
  // The leading digits of |value| (no leading zeros) and the decimal exponent E with
  // |value| = 0.d1d2d3... * 10^E, from the bits of a finite nonzero value.
  explicit ExactDecimal(std::uint32_t bits) {
    const std::uint32_t field = (bits >> 23) & 0xFFu;
    std::uint32_t mantissa = bits & 0x7FFFFFu;
    int exponent2 = -149;
    if (field != 0) {
      mantissa |= 0x800000u;
      exponent2 = static_cast<int>(field) - 150;
    }
    // Fewer factors to multiply in, same value.
    while (exponent2 < 0 && (mantissa & 1u) == 0) {
      mantissa >>= 1;
      ++exponent2;
    }

    limbs_[0] = mantissa;  // below 2^24, one limb
    used_ = 1;

    int fraction_digits = 0;
    if (exponent2 >= 0) {
      for (int left = exponent2; left > 0; left -= 29) {
        multiply(std::uint32_t{1} << (left < 29 ? left : 29));
      }
    } else {
      fraction_digits = -exponent2;
      for (int left = fraction_digits; left > 0; left -= 13) {
        multiply(kPowersOfFive[left < 13 ? left : 13]);
      }
    }
    writeDigits();
    exponent10_ = count_ - fraction_digits;
  }

  int exponent10() const { return exponent10_; }
  // The i-th significant digit (0-based, i < 17); 0 past the last one.
  int digit(int i) const { return i < kept_ ? digits_[static_cast<std::size_t>(i)] : 0; }

 private:
  static constexpr std::uint32_t kBase = 1000000000u;
  static constexpr int kMaxLimbs = 14;  // 112 digits need 13 limbs
  static constexpr int kMaxKept = 27;   // three limbs
  static constexpr std::array<std::uint32_t, 14> kPowersOfFive = {
      1u,     5u,      25u,      125u,     625u,      3125u,      15625u,
      78125u, 390625u, 1953125u, 9765625u, 48828125u, 244140625u, 1220703125u};

  // limbs *= factor, factor <= 1220703125 so each step fits in 64 bits.
  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < used_; ++i) {
      const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry != 0) {
      limbs_[used_++] = static_cast<std::uint32_t>(carry % kBase);
      carry /= kBase;
    }
  }

  // Only the leading digits are kept: the top limb and the two below it give at least 19, and the
  // roundings look at no more than 17.
  void writeDigits() {
    std::array<std::uint8_t, 9> top{};
    int top_count = 0;
    for (std::uint32_t v = limbs_[used_ - 1]; v != 0; v /= 10) {
      top[static_cast<std::size_t>(top_count++)] = static_cast<std::uint8_t>(v % 10);
    }
    count_ = top_count + 9 * (used_ - 1);
    kept_ = 0;
    while (top_count > 0) {
      digits_[static_cast<std::size_t>(kept_++)] = top[static_cast<std::size_t>(--top_count)];
    }
    for (int i = used_ - 2; i >= 0 && i >= used_ - 3; --i) {
      std::uint32_t v = limbs_[i];
      for (int k = 8; k >= 0; --k) {
        digits_[static_cast<std::size_t>(kept_ + k)] = static_cast<std::uint8_t>(v % 10);
        v /= 10;
      }
      kept_ += 9;
    }
  }

  std::uint32_t limbs_[kMaxLimbs] = {};
  int used_ = 0;
  std::array<std::uint8_t, kMaxKept> digits_{};
  int kept_ = 0;   // leading digits in digits_
  int count_ = 0;  // all significant digits
  int exponent10_ = 0;
};

// Adds one to the last of `count` digits, carrying leftwards. Returns true when every digit was 9;
// the digits are then 1 followed by zeros.
bool incrementDigits(std::uint8_t* digits, int count) {
  for (int i = count - 1; i >= 0; --i) {
    if (digits[i] != 9) {
      ++digits[i];
      return false;
    }
    digits[i] = 0;
  }
  digits[0] = 1;
  return true;
}

}  // namespace

std::string displayForm(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
  if (magnitude == 0) return " 0 ";
  if (magnitude >= 0x7F800000u) {
    if (magnitude > 0x7F800000u) return " NAN ";
    return negative ? "-INF " : " INF ";
  }

  const ExactDecimal exact(magnitude);
  int exponent10 = exact.exponent10();

  // Round the exact value to 16 significant digits, a remainder of one half or more upwards.
  std::uint8_t sixteen[16];
  for (int i = 0; i < 16; ++i) sixteen[i] = static_cast<std::uint8_t>(exact.digit(i));
  if (exact.digit(16) >= 5 && incrementDigits(sixteen, 16)) ++exponent10;

  // Round those 16 digits to 7 by the 8th digit alone.
  std::uint8_t seven[7];
  for (int i = 0; i < 7; ++i) seven[i] = sixteen[i];
  if (sixteen[7] >= 5 && incrementDigits(seven, 7)) ++exponent10;

  int n = 7;
  while (n > 1 && seven[n - 1] == 0) --n;
  // The rounded value is the n-digit integer times 10^p; q digits stand before the point.
  const int q = exponent10;
  const int p = q - n;

  // At most 14 characters (" 1.234567E+07 " and the like): the text is put
  // together in place and fits a string's own storage.
  char text[16];
  char* out = text;
  auto digits = [&out, &seven](int from, int to) {
    for (int i = from; i < to; ++i) *out++ = static_cast<char>('0' + seven[i]);
  };
  *out++ = negative ? '-' : ' ';
  if (std::abs(p) > 7 || q > 7) {
    digits(0, 1);
    if (n > 1) {
      *out++ = '.';
      digits(1, n);
    }
    const int x = q - 1;
    *out++ = 'E';
    *out++ = x < 0 ? '-' : '+';
    const int ax = std::abs(x);
    *out++ = static_cast<char>('0' + ax / 10);
    *out++ = static_cast<char>('0' + ax % 10);
  } else if (q >= n) {
    digits(0, n);
    for (int i = n; i < q; ++i) *out++ = '0';
  } else if (q > 0) {
    digits(0, q);
    *out++ = '.';
    digits(q, n);
  } else {
    *out++ = '.';
    for (int i = q; i < 0; ++i) *out++ = '0';
    digits(0, n);
  }
  *out++ = ' ';
  return std::string(text, static_cast<std::size_t>(out - text));
}

}  // namespace angulon
