#include "console/real.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "console/error.h"
#include "tests/support/errors.h"

namespace angulon {
namespace {

constexpr float kFloatMax = std::numeric_limits<float>::max();
constexpr float kDenormMin = std::numeric_limits<float>::denorm_min();
constexpr long double kSingleOverflow = 0x1p128L - 0x1p103L;
constexpr long double kPi = 3.141592653589793238462643383279502884L;

using test::errorOf;

// A Wide holding a long double exactly (it must have at most 64 significant
// bits), and the value of a Wide as a long double (exact where long double
// has a significand of 64 bits or more, as on x86-64 and ARM64).
Wide wide(long double x) {
  if (x == 0) return Wide::fromParts(std::signbit(x), 0, 0);
  int exponent = 0;
  const long double fraction = std::frexp(std::fabs(x), &exponent);
  const long double scaled = std::ldexp(fraction, 64);
  EXPECT_EQ(scaled, std::floor(scaled)) << "more than 64 bits";
  return Wide::fromParts(x < 0, exponent, static_cast<std::uint64_t>(scaled));
}
long double valueOf(Wide x) {
  const long double magnitude =
      std::ldexp(static_cast<long double>(x.significand()), x.exponent() - 64);
  return x.negative() ? -magnitude : magnitude;
}

// The message that storing the formula's value raises, or "".
std::string storeError(Wide formula) {
  return errorOf<ArithmeticError>([formula] { store(formula); });
}

std::uint32_t bitsOf(Real r) {
  return std::bit_cast<std::uint32_t>(r.value());
}

TEST(RealTest, EachFaultIsRaisedWithItsMessage) {
  const Real zero;
  const Real one = store(1);
  const Real minus_one = store(-1);
  const struct {
    const char* what;
    Wide formula;
    const char* message;
  } cases[] = {
      {"1 / 0", one / zero, "Division by zero"},
      {"-1 / 0", minus_one / zero, "Division by zero"},
      {"1 / -0", one / Wide(-0.0f), "Division by zero"},
      {"0 / 0", zero / zero, "Overflow"},
      {"-0 / 0", Wide(-0.0f) / zero, "Overflow"},
      {"beyond the wide range", wide(0x1p16383L) * 2, "Overflow"},
      {"beyond the wide range, negative", wide(-0x1p16383L) - wide(0x1p16383L), "Overflow"},
      {"sqrt(-1)", sqrt(minus_one), "Illegal function call"},
      {"sqrt of a tiny negative", sqrt(wide(-kDenormMin)), "Illegal function call"},
      {"sin(2^63)", sin(wide(0x1p63L)), "Illegal function call"},
      {"cos(-2^63)", cos(wide(-0x1p63L)), "Illegal function call"},
      {"tan(1e30)", tan(Wide(1e30f)), "Illegal function call"},
      {"(-8)^(1/3)", pow(Wide(-8), Wide(1) / 3), "Illegal function call"},
      {"(-2)^0.5", pow(Wide(-2), Wide(0.5f)), "Illegal function call"},
      {"0^-1", pow(zero, minus_one), "Illegal function call"},
      {"0^-0.5", pow(zero, Wide(-0.5f)), "Illegal function call"},
      {"10^5000", pow(Wide(10), Wide(5000)), "Overflow"},
      {"(-10)^5001", pow(Wide(-10), Wide(5001)), "Overflow"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(storeError(c.formula), c.message) << c.what;
    EXPECT_EQ(errorOf<ArithmeticError>([&c] { exact(c.formula); }), c.message) << c.what;
  }
}

TEST(RealTest, OperationsNextToTheirFaultsSucceed) {
  EXPECT_EQ(storeError(sqrt(Wide(-0.0f))), "");
  EXPECT_EQ(storeError(sin(wide(0x1p63L - 1))), "");  // the largest wide value below 2^63
  EXPECT_EQ(storeError(cos(wide(-(0x1p63L - 1)))), "");
  EXPECT_EQ(store(pow(Wide(-8), Wide(3))).value(), -512.0f);
  EXPECT_EQ(store(pow(Wide(-2), Wide(-2))).value(), 0.25f);
  EXPECT_EQ(store(pow(Real(), Real())).value(), 1.0f);
  EXPECT_EQ(store(pow(Real(), Wide(2))).value(), 0.0f);
  EXPECT_EQ(store(pow(Wide(2), Wide(-20000))).value(), 0.0f);  // underflow is silent
  EXPECT_EQ(store(Real() / Wide(5)).value(), 0.0f);
  EXPECT_EQ(store(atn(wide(0x1p16000L))).value(), static_cast<float>(kPi / 2));
}

TEST(RealTest, StoreOverflowsFromTwoTo128MinusTwoTo103) {
  EXPECT_EQ(storeError(wide(kSingleOverflow)), "Overflow");
  EXPECT_EQ(storeError(wide(-kSingleOverflow)), "Overflow");
  EXPECT_EQ(storeError(Wide(kFloatMax) * 2), "Overflow");
  // Just below, the value rounds to the largest finite single.
  const long double below = kSingleOverflow - 0x1p64L;
  EXPECT_EQ(store(wide(below)).value(), kFloatMax);
  EXPECT_EQ(store(wide(-below)).value(), -kFloatMax);
  EXPECT_EQ(store(Wide(kFloatMax)).value(), kFloatMax);
  // An intermediate value beyond single range is no fault.
  EXPECT_EQ(store(Wide(kFloatMax) * 4 / 8).value(), kFloatMax / 2);
}

TEST(RealTest, AFaultInsideAFormulaIsRaisedAtTheStore) {
  const Real minus_one = store(-1);
  const Wide partial = sqrt(minus_one) * 2 + 1;  // no error yet
  EXPECT_EQ(partial.fault(), Fault::kIllegalFunctionCall);
  const auto here = angulon::SourcePlace::current();
  try {
    store(partial);
    FAIL() << "no error";
  } catch (const ArithmeticError& e) {
    EXPECT_STREQ(e.what(), "Illegal function call");
    EXPECT_EQ(e.where().line(), here.line() + 2);
    EXPECT_STREQ(e.where().file_name(), here.file_name());
  }
  // The first fault of a formula is the one raised.
  EXPECT_EQ(storeError(Wide(1) / 0 + sqrt(minus_one)), "Division by zero");
  EXPECT_EQ(storeError(sqrt(minus_one) / 0), "Illegal function call");
  EXPECT_EQ(storeError(sqrt(minus_one) + Wide(1) / 0), "Illegal function call");
  EXPECT_EQ(storeError(pow(sqrt(minus_one), Wide(Real()) / 0)), "Illegal function call");
  EXPECT_EQ(storeError(sin(Wide(1) / 0)), "Division by zero");
  EXPECT_EQ(storeError(atn(Wide(1) / 0)), "Division by zero");
  EXPECT_EQ(storeError(-abs(Wide(0) / 0)), "Overflow");
  EXPECT_EQ(storeError(pow2(Wide(1) / 0)), "Division by zero");
}

TEST(RealTest, AFormulaIsRoundedOnlyAtTheStore) {
  // In single precision 0.7 * 13 / 13 is 0.69999993; the wide product is exact.
  const Real a = store(0.7f);
  const Real b = store(13);
  volatile float product = a.value() * b.value();
  ASSERT_NE(product / b.value(), a.value());
  EXPECT_EQ(store(a * b / b), a);

  // 1 + 2^-24 + 2^-60 lies just above the halfway point between 1 and its
  // successor. Rounded once it goes up; step by step in single precision, or
  // through a double, the 2^-60 is lost first and the tie goes to 1.
  const Wide sum = Wide(1.0f) + 0x1p-24f + 0x1p-60f;
  EXPECT_EQ(store(sum).value(), 1.0f + 0x1p-23f);
  EXPECT_EQ(static_cast<float>(static_cast<double>(valueOf(sum))), 1.0f);
  EXPECT_EQ(store(Wide(1.0f) + 0x1p-24f).value(), 1.0f);  // an exact tie goes to even
}

TEST(RealTest, UnderflowGivesADenormalOrZeroSilently) {
  const Real smallest = store(std::numeric_limits<float>::min());
  EXPECT_EQ(store(smallest * 0.5f).value(), std::numeric_limits<float>::min() / 2);
  EXPECT_EQ(store(Wide(kDenormMin) * 1.5f).value(), 2 * kDenormMin);  // tie to even
  EXPECT_EQ(store(Wide(kDenormMin) * 2.5f).value(), 2 * kDenormMin);
  EXPECT_EQ(store(Wide(kDenormMin) * 0.5f).value(), 0.0f);
  EXPECT_EQ(store(Wide(kDenormMin) * wide(0.5L + 0x1p-60L)).value(), kDenormMin);
  EXPECT_EQ(store(Wide(kDenormMin) * 0.25f).value(), 0.0f);
  EXPECT_TRUE(std::signbit(store(wide(-kDenormMin) * 0.25f).value()));
  EXPECT_EQ(store(wide(0x1p-16000L) * wide(0x1p-1000L)).value(), 0.0f);  // below the wide range
}

TEST(RealTest, TheWideFormatHasTheExtendedRangeAndItsSubnormals) {
  const Wide smallest_normal = wide(0x1p-16382L);
  const struct {
    const char* what;
    Wide formula;
    long double expected;
  } cases[] = {
      {"smallest subnormal", smallest_normal * wide(0x1p-63L), 0x1p-16445L},
      {"half of it, a tie, to zero", smallest_normal * wide(0x1p-64L), 0.0L},
      {"just above half of it", smallest_normal * wide(0x1p-64L + 0x1p-100L), 0x1p-16445L},
      // Among the subnormals fewer bits are kept: 2^-16383 + 2^-16446 is a
      // tie between 2^-16383 and its successor, and goes to the even one.
      {"tie among the subnormals",
       wide(0x1p-16383L) + Wide::fromParts(false, -16445, std::uint64_t{1} << 63), 0x1p-16383L},
      {"largest finite", wide(0x1p16383L) * wide(2 - 0x1p-63L), 0x1p16383L * (2 - 0x1p-63L)},
      {"sqrt of a subnormal", sqrt(wide(0x1p-16444L)), 0x1p-8222L},
  };
  for (const auto& c : cases) EXPECT_EQ(valueOf(exact(c.formula).wide()), c.expected) << c.what;
  // Half a unit above the largest finite value is a tie, which goes to the
  // even neighbour 2^16384: beyond the range.
  EXPECT_EQ(storeError(wide(0x1p16383L * (2 - 0x1p-63L)) + wide(0x1p16319L)), "Overflow");
}

TEST(RealTest, ExactValuesCompare) {
  EXPECT_EQ(exact(Wide(-0.0f)), 0);
  EXPECT_LT(exact(Wide(-2)), exact(Wide(-1)));
  EXPECT_LT(exact(Wide(-1)), exact(wide(-0x1p-16445L)));
  EXPECT_LT(exact(wide(0x1p-16445L)), exact(wide(0x1p-16444L)));
  EXPECT_GT(exact(Wide(1) + wide(0x1p-63L)), 1);
  EXPECT_EQ(exact(Wide(1) + wide(0x1p-64L)), 1);  // a tie, to even
  EXPECT_GT(exact(Wide(3)), exact(Wide(2.5f)));
}

TEST(RealTest, WholeNumberRoundsHalfToEven) {
  const struct {
    Wide x;
    int expected;
  } cases[] = {
      {0.5f, 0},           {1.5f, 2},
      {2.5f, 2},           {3.5f, 4},
      {-0.5f, 0},          {-1.5f, -2},
      {-2.5f, -2},         {0.49999997f, 0},
      {0.50000006f, 1},    {-7.2f, -7},
      {32767.4f, 32767},   {-32768.5f, -32768},
      {-32768.0f, -32768}, {Wide(1) / 3 * 3, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(wholeNumber(c.x), c.expected) << valueOf(c.x);

  for (const float x : {32767.5f, 32768.0f, -32768.51f, -32769.0f, 1e10f, -kFloatMax}) {
    EXPECT_EQ(errorOf<ArithmeticError>([x] { wholeNumber(x); }), "Overflow") << x;
  }
  EXPECT_EQ(errorOf<ArithmeticError>([] { wholeNumber(Wide(1) / 0); }), "Division by zero");
}

TEST(RealTest, ConversionFactors) {
  EXPECT_EQ(bitsOf(kDegree), 0x3C8EFA35u);
  EXPECT_EQ(bitsOf(kRadian), 0x42652EE0u);
  EXPECT_EQ(kRadian.value(), 57.2957763671875f);

  // kDegree is the single nearest to pi/180; kRadian is one unit in the last
  // place below the single nearest to 180/pi.
  const long double degree = kPi / 180;
  const float d = kDegree.value();
  EXPECT_LE(std::fabs(d - degree), std::fabs(std::nextafter(d, 1.0f) - degree));
  EXPECT_LE(std::fabs(d - degree), std::fabs(std::nextafter(d, 0.0f) - degree));
  const long double radian = 180 / kPi;
  const float r = std::nextafter(kRadian.value(), 100.0f);
  EXPECT_LE(std::fabs(r - radian), std::fabs(std::nextafter(r, 100.0f) - radian));
  EXPECT_LE(std::fabs(r - radian), std::fabs(kRadian.value() - radian));
}

TEST(RealTest, ArcsineUsesTheRadianFactor) {
  // pi/6 times 57.2957763671875 is 29.9999984, whose nearest single is 30 - 2^-19.
  EXPECT_EQ(store(arcsine(store(0.5f))).value(), 30.0f - 0x1p-19f);
  EXPECT_EQ(store(arcsine(Real())).value(), 0.0f);
  EXPECT_EQ(storeError(arcsine(store(1))), "Division by zero");
  EXPECT_EQ(storeError(arcsine(store(-1))), "Division by zero");
  EXPECT_EQ(storeError(arcsine(store(2))), "Illegal function call");
}

// MPFR's own correctly rounded sine, cosine, tangent or arctangent of x at
// 64 bits.
Wide mpfrTrigonometric(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), Wide x) {
  mpfr_t a, r;
  mpfr_init2(a, 64);
  mpfr_init2(r, 64);
  mpfr_set_uj_2exp(a, x.significand(), x.exponent() - 64, MPFR_RNDN);
  if (x.negative()) mpfr_neg(a, a, MPFR_RNDN);
  f(r, a, MPFR_RNDN);
  const bool negative = mpfr_signbit(r) != 0;
  const int exponent = mpfr_zero_p(r) ? 0 : static_cast<int>(mpfr_get_exp(r));
  // The significand as a whole number: |r| * 2^(64 - exponent), exactly.
  mpfr_abs(r, r, MPFR_RNDN);
  mpfr_mul_2si(r, r, 64 - exponent, MPFR_RNDN);
  const Wide result = Wide::fromParts(negative, exponent, mpfr_get_uj(r, MPFR_RNDN));
  mpfr_clear(a);
  mpfr_clear(r);
  return result;
}

// 20,000 random arguments of either sign, with exponents from `least` on,
// `exponents` of them.
void addRandomArguments(std::vector<Wide>& arguments, std::uint64_t seed, int least,
                        int exponents) {
  std::mt19937_64 random(seed);
  for (int i = 0; i < 20000; ++i) {
    const int exponent = static_cast<int>(random() % static_cast<unsigned>(exponents)) + least;
    arguments.push_back(
        Wide::fromParts((random() & 1) != 0, exponent, random() | (std::uint64_t{1} << 63)));
  }
}

// The three functions of each argument are the correctly rounded values,
// however they are found: arguments of the solvers' angles in degrees times
// kDegree, either side of the quarter turns where the argument is reduced,
// and random ones from tiny to past a full turn.
TEST(RealTest, SineCosineAndTangentAreCorrectlyRounded) {
  std::vector<Wide> arguments;
  for (int tenth = 1; tenth < 3600; ++tenth) {
    arguments.push_back(store(static_cast<float>(tenth) / 10.0f) * kDegree);
  }
  for (const long double quarter : {kPi / 4, 3 * kPi / 4, 5 * kPi / 4, kPi / 2, kPi}) {
    const Wide q = wide(static_cast<long double>(static_cast<double>(quarter)));
    for (int step = -40; step <= 40; ++step) {
      arguments.push_back(Wide::fromParts(false, q.exponent(), q.significand() + step));
    }
  }
  addRandomArguments(arguments, 20270102, -10, 16);  // 2^-11 to 2^5
  int wrong = 0;
  for (const Wide x : arguments) {
    const struct {
      const char* name;
      Wide got;
      int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
    } values[] = {{"sin", sin(x), mpfr_sin}, {"cos", cos(x), mpfr_cos}, {"tan", tan(x), mpfr_tan}};
    for (const auto& v : values) {
      const Wide want = mpfrTrigonometric(v.f, x);
      const bool same = v.got.significand() == want.significand() &&
                        v.got.exponent() == want.exponent() && v.got.negative() == want.negative();
      if (!same && ++wrong <= 5) {
        ADD_FAILURE() << v.name << " of " << (x.negative() ? "-" : "") << std::hex
                      << x.significand() << " * 2^" << std::dec << x.exponent() - 64;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The arctangent is the correctly rounded value, however it is found: the
// right solver's quotients of two sides, either side of the bounds of the
// quicker way (2^-7 and 2^60) and around 1, and random arguments from tiny
// to huge.
TEST(RealTest, ArctangentIsCorrectlyRounded) {
  std::vector<Wide> arguments;
  for (int a = 1; a <= 60; ++a) {
    for (int b = 1; b <= 60; ++b) arguments.push_back(store(a) / store(b));
  }
  for (const int exponent : {-6, -5, 1, 2, 60, 61}) {
    for (std::uint64_t step = 0; step <= 40; ++step) {
      const std::uint64_t top = std::uint64_t{1} << 63;
      arguments.push_back(Wide::fromParts(false, exponent, top + step));
      arguments.push_back(Wide::fromParts(true, exponent - 1, ~std::uint64_t{0} - step));
    }
  }
  addRandomArguments(arguments, 20270103, -12, 80);  // 2^-13 to 2^67
  int wrong = 0;
  for (const Wide x : arguments) {
    const Wide got = atn(x), want = mpfrTrigonometric(mpfr_atan, x);
    if ((got.significand() != want.significand() || got.exponent() != want.exponent() ||
         got.negative() != want.negative()) &&
        ++wrong <= 5) {
      ADD_FAILURE() << "atn of " << (x.negative() ? "-" : "") << std::hex << x.significand()
                    << " * 2^" << std::dec << x.exponent() - 64;
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace angulon
