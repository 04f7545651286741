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

constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

constexpr std::array<std::uint64_t, 28> kPowersOfFive27 = [] {
  std::array<std::uint64_t, 28> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 5;
  return p;
}();

// The first 17 significant digits of a finite nonzero magnitude as one number
// (10^16 <= result < 10^17, the digits past the last one zeros) and its
// decimal exponent E, with the magnitude = 0.d1d2d3... * 10^E.
std::uint64_t leadingDigits(std::uint32_t magnitude, int& exponent10) {
#if defined(__SIZEOF_INT128__)
  // Most values' integer M * 2^e or M * 5^-e (see ExactDecimal) is below
  // 2^127 and is worked out in one 128-bit number.
  __extension__ typedef unsigned __int128 Wide;
  std::uint32_t mantissa = magnitude & 0x7FFFFFu;
  int exponent2 = -149;
  if ((magnitude >> 23) != 0) {
    mantissa |= 0x800000u;
    exponent2 = static_cast<int>(magnitude >> 23) - 150;
  }
  while (exponent2 < 0 && (mantissa & 1u) == 0) {
    mantissa >>= 1;
    ++exponent2;
  }
  constexpr int kMostFives = 44;  // 5^44 * 2^24 < 2^127
  if (exponent2 >= -kMostFives && std::bit_width(mantissa) + exponent2 <= 127) {
    Wide n = mantissa;
    if (exponent2 >= 0) {
      n <<= exponent2;
    } else {
      for (int left = -exponent2; left > 0; left -= 27) {
        n *= static_cast<Wide>(kPowersOfFive27[left < 27 ? left : 27]);
      }
    }
    // The number of digits of n: with 2^(b-1) <= n < 2^b, log10(n) is at
    // least floor((b-1) log10(2)) = t, and below t + 2.
    static constexpr auto kTens = [] {
      std::array<Wide, 39> p{};
      p[0] = 1;
      for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
      return p;
    }();
    const auto high = static_cast<std::uint64_t>(n >> 64);
    const int width =
        high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(n));
    int count = ((width - 1) * 1233 >> 12) + 1;  // 1233 / 4096 just below log10(2)
    if (n >= kTens[static_cast<std::size_t>(count)]) ++count;
    exponent10 = count - (exponent2 < 0 ? -exponent2 : 0);
    if (count >= 17)
      return static_cast<std::uint64_t>(n / kTens[static_cast<std::size_t>(count - 17)]);
    return static_cast<std::uint64_t>(n) * kPowersOfTen[static_cast<std::size_t>(17 - count)];
  }
#endif
  const ExactDecimal exact(magnitude);
  exponent10 = exact.exponent10();
  std::uint64_t leading = 0;
  for (int i = 0; i < 17; ++i) leading = leading * 10 + static_cast<std::uint64_t>(exact.digit(i));
  return leading;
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

  int exponent10 = 0;
  const std::uint64_t leading = leadingDigits(magnitude, exponent10);

  // Round the exact value to 16 significant digits, a remainder of one half or more upwards.
  std::uint64_t sixteen = leading / 10 + (leading % 10 >= 5 ? 1 : 0);
  if (sixteen == kPowersOfTen[16]) {
    sixteen = kPowersOfTen[15];
    ++exponent10;
  }

  // Round those 16 digits to 7 by the 8th digit alone.
  std::uint64_t rounded =
      sixteen / kPowersOfTen[9] + ((sixteen / kPowersOfTen[8]) % 10 >= 5 ? 1 : 0);
  if (rounded == kPowersOfTen[7]) {
    rounded = kPowersOfTen[6];
    ++exponent10;
  }
  std::uint8_t seven[7];
  for (int i = 6; i >= 0; --i, rounded /= 10) seven[i] = static_cast<std::uint8_t>(rounded % 10);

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
