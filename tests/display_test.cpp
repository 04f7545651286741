#include "console/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/display_reference.h"

namespace angulon {
namespace {

using test::exactExpansion;
using test::Expansion;
using test::referenceForm;

float fromBits(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}

TEST(DisplayForm, Examples) {
  EXPECT_EQ(displayForm(5.0f), " 5 ");
  EXPECT_EQ(displayForm(-2.25f), "-2.25 ");
  EXPECT_EQ(displayForm(100.0f), " 100 ");
  EXPECT_EQ(displayForm(0.0f), " 0 ");
  EXPECT_EQ(displayForm(0.5f), " .5 ");
  EXPECT_EQ(displayForm(0.05f), " .05 ");
  EXPECT_EQ(displayForm(1.0f / 3.0f), " .3333333 ");
  EXPECT_EQ(displayForm(2.0f / 3.0f), " .6666667 ");
  EXPECT_EQ(displayForm(0.15f), " .15 ");
  EXPECT_EQ(displayForm(1.1f), " 1.1 ");
  EXPECT_EQ(displayForm(1234.5678f), " 1234.568 ");
  EXPECT_EQ(displayForm(1234567.0f), " 1234567 ");
  EXPECT_EQ(displayForm(12345678.0f), " 1.234568E+07 ");
  EXPECT_EQ(displayForm(10000000.0f), " 1E+07 ");
  EXPECT_EQ(displayForm(123456789.0f), " 1.234568E+08 ");
  EXPECT_EQ(displayForm(0.0001f), " .0001 ");
  EXPECT_EQ(displayForm(0.0000001f), " .0000001 ");
  EXPECT_EQ(displayForm(0.00000012f), " 1.2E-07 ");
  EXPECT_EQ(displayForm(0.00000001f), " 1E-08 ");
  EXPECT_EQ(displayForm(0.0123456f), " .0123456 ");
  EXPECT_EQ(displayForm(0.01234567f), " 1.234567E-02 ");
  EXPECT_EQ(displayForm(0.01745241f), " 1.745241E-02 ");
  EXPECT_EQ(displayForm(0.9998477f), " .9998477 ");
}

TEST(DisplayForm, EdgeCases) {
  EXPECT_EQ(displayForm(-0.0f), " 0 ");
  EXPECT_EQ(displayForm(9999999.0f), " 9999999 ");
  EXPECT_EQ(displayForm(std::nextafter(9999999.0f, 1e30f)), " 1E+07 ");
  EXPECT_EQ(displayForm(0.01f), " .01 ");  // 0.0099999998: the carry runs through seven nines
  EXPECT_EQ(displayForm(std::nextafter(1.0f, 0.0f)), " .9999999 ");
  EXPECT_EQ(displayForm(std::numeric_limits<float>::max()), " 3.402823E+38 ");
  EXPECT_EQ(displayForm(-std::numeric_limits<float>::max()), "-3.402823E+38 ");
  EXPECT_EQ(displayForm(std::numeric_limits<float>::denorm_min()), " 1.401298E-45 ");
  EXPECT_EQ(displayForm(std::numeric_limits<float>::min()), " 1.175494E-38 ");
  EXPECT_EQ(displayForm(fromBits(0x007FFFFFu)), " 1.175494E-38 ");  // largest subnormal
  // An 8th digit of exactly 5 rounds up.
  EXPECT_EQ(displayForm(1234567.5f), " 1234568 ");
  EXPECT_EQ(displayForm(12345685.0f), " 1.234569E+07 ");
  EXPECT_EQ(displayForm(-0.5f), "-.5 ");
  // The seven-places boundaries of the fixed form, on both sides.
  EXPECT_EQ(displayForm(1234567.4f), " 1234567 ");
  EXPECT_EQ(displayForm(0.1234567f), " .1234567 ");
  EXPECT_EQ(displayForm(1.234567f), " 1.234567 ");
  EXPECT_EQ(displayForm(0.0000009f), " .0000009 ");
  EXPECT_EQ(displayForm(0.00000009f), " 9E-08 ");
  EXPECT_EQ(displayForm(-0.00000011f), "-1.1E-07 ");
  EXPECT_EQ(displayForm(1e9f), " 1E+09 ");
  EXPECT_EQ(displayForm(2.5e-10f), " 2.5E-10 ");
  EXPECT_EQ(displayForm(-123456.7f), "-123456.7 ");
}

// Compares a batch on a few threads (the reference printing is the slow part) and reports the
// first few mismatches so a fault does not flood the log.
void expectSameAsReference(const std::vector<float>& values) {
  const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  std::vector<std::vector<std::string>> mismatches(threads);
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&values, &mismatches, threads, t] {
      for (std::size_t i = t; i < values.size() && mismatches[t].size() < 10; i += threads) {
        const float v = values[i];
        const std::string expected = referenceForm(v);
        const std::string actual = displayForm(v);
        if (actual != expected) {
          char bits[16];
          std::snprintf(bits, sizeof bits, "0x%08X", std::bit_cast<std::uint32_t>(v));
          mismatches[t].push_back(std::string("bits ") + bits + ": got \"" + actual +
                                  "\", expected \"" + expected + "\"");
        }
      }
    });
  }
  for (std::thread& w : workers) w.join();
  for (const auto& list : mismatches) {
    for (const std::string& m : list) ADD_FAILURE() << m;
  }
}

TEST(DisplayForm, ReferenceAgreesWithExamples) {
  EXPECT_EQ(referenceForm(0.0123456f), " .0123456 ");
  EXPECT_EQ(referenceForm(0.01234567f), " 1.234567E-02 ");
  EXPECT_EQ(referenceForm(0.01f), " .01 ");
  EXPECT_EQ(referenceForm(-2.25f), "-2.25 ");
  EXPECT_EQ(referenceForm(12345678.0f), " 1.234568E+07 ");
  EXPECT_EQ(referenceForm(std::numeric_limits<float>::denorm_min()), " 1.401298E-45 ");
}

// The 16-digit rounding of these carries through the 9th to 16th digits into the 8th. A search
// over all finite floats finds only these two (and their negatives); both have an 8th digit of 0,
// so no float shows differently from the exact value rounded half up to seven digits.
TEST(DisplayForm, SixteenDigitRoundingCarriesIntoTheEighthDigit) {
  struct Case {
    std::uint32_t bits;
    const char* form;
  };
  for (const Case& c : {Case{0x034007F9u, " 5.643288E-37 "}, Case{0x372FC14Fu, " 1.047582E-05 "}}) {
    const Expansion e = exactExpansion(fromBits(c.bits));
    ASSERT_EQ(std::string(e.digits + 8, 8), "99999999") << c.form;
    ASSERT_GE(e.digits[16], '5') << c.form;
    EXPECT_EQ(displayForm(fromBits(c.bits)), c.form);
    EXPECT_EQ(displayForm(fromBits(c.bits | 0x80000000u)), "-" + std::string(c.form + 1));
  }
}

TEST(DisplayForm, RandomBitPatterns) {
  std::mt19937 rng(20250101u);
  std::vector<float> values;
  values.reserve(2000000);
  while (values.size() < 2000000) {
    const float v = fromBits(static_cast<std::uint32_t>(rng()));
    if (std::isfinite(v)) values.push_back(v);
  }
  expectSameAsReference(values);
}

TEST(DisplayForm, NearPowersOfTenAndRoundingBoundaries) {
  std::vector<float> values;
  const auto add_around = [&values](float centre, int ulps) {
    float down = centre;
    float up = centre;
    values.push_back(centre);
    for (int i = 0; i < ulps; ++i) {
      down = std::nextafter(down, 0.0f);
      up = std::nextafter(up, std::numeric_limits<float>::infinity());
      values.push_back(down);
      values.push_back(-up);
    }
  };
  for (int k = -45; k <= 38; ++k) {
    // 10^k, and the point 9.9999995 * 10^(k-1) where seven digits round up to 10^k.
    for (const char* mantissa : {"1", "9.9999995", "9.999999", "1.0000005"}) {
      const std::string text = std::string(mantissa) + "e" + std::to_string(k);
      const float centre = std::strtof(text.c_str(), nullptr);
      if (std::isfinite(centre) && centre != 0.0f) add_around(centre, 200);
    }
  }
  // Decimal midpoints between two 7-digit values, d1..d7 5 times a power of ten.
  std::mt19937 rng(7u);
  std::uniform_int_distribution<int> head(1000000, 9999999);
  std::uniform_int_distribution<int> power(-52, 31);
  for (int i = 0; i < 50000; ++i) {
    const std::string text = std::to_string(head(rng)) + "5e" + std::to_string(power(rng));
    const float centre = std::strtof(text.c_str(), nullptr);
    if (std::isfinite(centre) && centre != 0.0f) add_around(centre, 2);
  }
  // Exact 8th-digit ties: integers from 10000005 to 16777215 ending in 5, halves above 1000000.
  for (int i = 10000005; i < (1 << 24); i += 10 * 97) values.push_back(static_cast<float>(i));
  for (int i = 1000000; i < 8388608; i += 997) values.push_back(static_cast<float>(i) + 0.5f);
  expectSameAsReference(values);
}

// Values with exactly 17 significant digits, the last a 5: a remainder of exactly one half at
// the 16-digit rounding. They are M * 2^-k with M odd and M * 5^k a 17-digit integer.
TEST(DisplayForm, ExactHalfAtSixteenDigits) {
  std::mt19937 rng(17u);
  std::vector<float> values;
  for (int k = 13; k <= 24; ++k) {
    double fives = std::pow(5.0, k);
    const auto low = static_cast<std::uint32_t>(std::ceil(1e16 / fives));
    const auto high = static_cast<std::uint32_t>(std::min(1e17 / fives, 16777216.0));
    if (low >= high) continue;
    std::uniform_int_distribution<std::uint32_t> pick(low, high - 1);
    for (int i = 0; i < 2000; ++i) {
      const std::uint32_t m = pick(rng) | 1u;
      if (m >= high) continue;
      const float v = std::ldexp(static_cast<float>(m), -k);
      const Expansion e = exactExpansion(v);
      ASSERT_EQ(e.digits[16], '5') << v;
      ASSERT_TRUE(std::all_of(e.digits + 17, e.digits + 128, [](char c) { return c == '0'; })) << v;
      values.push_back(v);
    }
  }
  EXPECT_GT(values.size(), 20000u);
  expectSameAsReference(values);
}

}  // namespace
}  // namespace angulon
