// The solvers' formulas evaluated through Wide (MPFR) and through the
// target's own long double, where that has the same 64-bit significand
// (x86-64): every stored single, every fault and every comparison of an
// unstored value must agree. The formulas are those of the 28 cases, written
// once for both number types, fed with random entries of realistic and of
// extreme sizes; the number parser's conversions are checked the same way.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/error.h"
#include "console/number.h"
#include "console/real.h"

namespace angulon::oracle {

// The functions of a formula for long double (the x87 instructions and
// glibc's extended-precision library); for Wide and Real the console's own.
using angulon::abs;
using angulon::atn;
using angulon::cos;
using angulon::pow2;
using angulon::sin;
using angulon::sqrt;
using angulon::tan;
using L = long double;
// An argument of 2^63 or more has no sine, cosine or tangent.
constexpr L kIrreducible = 0x1p63L;
constexpr L kNoValue = std::numeric_limits<L>::quiet_NaN();
inline L sin(L x) {
  return std::fabs(x) < kIrreducible ? ::sinl(x) : kNoValue;
}
inline L cos(L x) {
  return std::fabs(x) < kIrreducible ? ::cosl(x) : kNoValue;
}
inline L tan(L x) {
  return std::fabs(x) < kIrreducible ? ::tanl(x) : kNoValue;
}
inline L atn(L x) {
  return ::atanl(x);
}
inline L sqrt(L x) {
  return ::sqrtl(x);
}
inline L abs(L x) {
  return ::fabsl(x);
}
inline L pow2(L x) {
  return x * x;
}
// (The arctangent of the quotient would hide a division by zero.)
inline L arcsine(L x, L r) {
  const L divisor = sqrt(1 - x * x);
  return divisor == 0 ? kNoValue : atn(x / divisor) * r;
}
inline Wide arcsine(Real x, Real r) {
  return atn(x / sqrt(1 - x * x)) * r;
}

// The outcome of one evaluation: the stored single's bits, or a fault (or,
// for a comparison, 0 or 1).
using Outcome = std::optional<std::uint32_t>;

Outcome stored(Wide x) {
  try {
    return std::bit_cast<std::uint32_t>(store(x).value());
  } catch (const ArithmeticError&) {
    return std::nullopt;
  }
}
Outcome stored(L x) {
  if (!std::isfinite(x) || std::fabs(x) >= 0x1p128L - 0x1p103L) return std::nullopt;
  return std::bit_cast<std::uint32_t>(static_cast<float>(x));
}
Outcome compared(const std::function<int()>& comparison) {
  try {
    return comparison();
  } catch (const ArithmeticError&) {
    return std::nullopt;
  }
}

// The entries of one evaluation: single-precision values.
struct Entries {
  float v[4];
};

// A formula, evaluated both ways from the same entries.
struct Formula {
  const char* name;
  std::function<Outcome(const Entries&, bool wide)> evaluate;
};

// Writes a formula once, generic in its number type T (Real entries become
// Wide in the formula; long double entries stay long double).
#define ANGULON_FORMULA(name, body)                                                       \
  Formula {                                                                               \
    name, [](const Entries& e, bool wide) -> Outcome {                                    \
      const auto run = [](auto a, auto b, auto c, auto d, auto D, auto R) -> auto{        \
        (void)a, (void)b, (void)c, (void)d, (void)D, (void)R;                             \
        return body;                                                                      \
      };                                                                                  \
      if (wide) {                                                                         \
        const auto r = [](float x) { return store(Wide(x)); };                            \
        return stored(run(r(e.v[0]), r(e.v[1]), r(e.v[2]), r(e.v[3]), kDegree, kRadian)); \
      }                                                                                   \
      return stored(run(L{e.v[0]}, L{e.v[1]}, L{e.v[2]}, L{e.v[3]}, L{kDegree.value()},   \
                        L{kRadian.value()}));                                             \
    }                                                                                     \
  }

std::vector<Formula> formulas() {
  return {
      // The right triangle (hypsolve.agn): sides from sides, ratios,
      // angles from the tangent, the half-perimeter and Heron's area.
      ANGULON_FORMULA("sqrt(a^2 + b^2)", sqrt(pow2(a) + pow2(b))),
      ANGULON_FORMULA("sqrt(c^2 - a^2)", sqrt(pow2(a) - pow2(b))),
      ANGULON_FORMULA("a / c", a / b),
      ANGULON_FORMULA("90 - alpha", 90 - a),
      ANGULON_FORMULA("sin(alpha * D)", sin(a * D)),
      ANGULON_FORMULA("cos(alpha * D)", cos(a * D)),
      ANGULON_FORMULA("tan(alpha * D)", tan(a * D)),
      ANGULON_FORMULA("a * tan", a * b),
      ANGULON_FORMULA("atn(tan) * R", atn(a) * R),
      ANGULON_FORMULA("(a + b + c) / 2", (a + b + c) / 2),
      ANGULON_FORMULA("sqrt((s - a)(s - b)(s - c)s)", sqrt((d - a) * (d - b) * (d - c) * d)),
      // Three sides (gensolve.agn 01): law of cosines, arccosine, law of
      // sines, angle sum, area.
      ANGULON_FORMULA("((b^2 + c^2) - a^2) / ((c * 2) * b)",
                      ((pow2(b) + pow2(c)) - pow2(a)) / ((c * 2) * b)),
      ANGULON_FORMULA("90 - arcsine(cos)", 90 - arcsine(a, R)),
      ANGULON_FORMULA("(b * sin) / a", (b * c) / a),
      ANGULON_FORMULA("180 - (A + B)", 180 - (a + b)),
      ANGULON_FORMULA("((a * b) * sin) / 2", ((a * b) * c) / 2),
      // Two sides and the included angle (gensolve.agn 07 to 12).
      ANGULON_FORMULA("s1 / (s2 - s1 * cos) * sin", a / (b - a * c) * d),
      ANGULON_FORMULA("arcsine(sin) + 180", arcsine(a, R) + 180),
      ANGULON_FORMULA("abs(sin(Y * D))", abs(sin(a * D))),
      ANGULON_FORMULA("180 - (Y + X)", 180 - (a + b)),
      ANGULON_FORMULA("side * sin / sin", a * b / c),
      ANGULON_FORMULA("a * b * sin / 2", a * b * c / 2),
      // Two sides and a non-included angle (gensolve.agn 13 to 19) and one
      // side and two angles (02 to 06).
      ANGULON_FORMULA("s * sinK / o", a * b / c),
      ANGULON_FORMULA("arcsine(sin X)", arcsine(a, R)),
      ANGULON_FORMULA("180 - X1", 180 - a),
      ANGULON_FORMULA("(s * sin) / sin", (a * b) / c),
  };
}
#undef ANGULON_FORMULA

// The comparisons of unstored values the cases make: the triangle rule of
// three sides, the sign of the included-angle difference, |sin| >= 1.
std::vector<Formula> comparisons() {
  return {
      {"a + b <= c",
       [](const Entries& e, bool wide) -> Outcome {
         if (wide) {
           const Real a = store(e.v[0]), b = store(e.v[1]), c = store(e.v[2]);
           return compared([&] { return exact(a + b) <= exact(c) ? 1 : 0; });
         }
         return L{e.v[0]} + L{e.v[1]} <= L{e.v[2]};
       }},
      {"sign of s2 - s1 * cos",
       [](const Entries& e, bool wide) -> Outcome {
         if (wide) {
           const Real s1 = store(e.v[0]), s2 = store(e.v[1]), c = store(e.v[2]);
           return compared([&] {
             const Exact d = exact(s2 - s1 * c);
             return d == 0 ? 2 : (d < 0 ? 1 : 0);
           });
         }
         const L d = L{e.v[1]} - L{e.v[0]} * L{e.v[2]};
         return d == 0 ? 2 : (d < 0 ? 1 : 0);
       }},
      {"abs(sin) >= 1",
       [](const Entries& e, bool wide) -> Outcome {
         if (wide) return compared([&] { return exact(abs(sin(e.v[0] * kDegree))) >= 1 ? 1 : 0; });
         const L sine = sin(L{e.v[0]} * L{kDegree.value()});
         if (std::isnan(sine)) return std::nullopt;
         return std::fabs(sine) >= 1;
       }},
  };
}

// Random entries: lengths across many sizes, angles in degrees as typed
// (a few decimals), and ratios; now and then an extreme value.
class Entering {
 public:
  explicit Entering(std::uint64_t seed) : random_(seed) {}

  float any() {
    switch (pick(10)) {
      case 0:
        return extreme();
      case 1:
      case 2:
      case 3:
        return angle();
      case 4:
      case 5:
        return ratio();
      default:
        return length();
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  double uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }
  float typed(double x, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return static_cast<float>(std::round(x * scale) / scale);
  }
  float length() { return typed(std::pow(10.0, uniform(-3, 6)), pick(6)); }
  float angle() {
    if (pick(8) == 0) return typed(90 + uniform(-0.02, 0.02), 3 + pick(3));
    return typed(uniform(0, 180), pick(5));
  }
  float ratio() {
    const double x = std::sin(uniform(-1.6, 1.6));
    return pick(2) == 0 ? static_cast<float>(x) : static_cast<float>(std::tan(uniform(-1.6, 1.6)));
  }
  float extreme() {
    const float sign = pick(4) == 0 ? -1.0f : 1.0f;
    switch (pick(5)) {
      case 0:
        return sign * static_cast<float>(std::pow(10.0, uniform(30, 38.5)));
      case 1:
        return sign * static_cast<float>(std::pow(10.0, uniform(-45, -30)));
      case 2:
        return sign * std::bit_cast<float>(static_cast<std::uint32_t>(pick(1 << 23)));
      case 3:
        return sign * (1.0f - std::ldexp(1.0f, -1 - pick(24)));
      default:
        return 0.0f;
    }
  }
  std::mt19937_64 random_;
};

constexpr bool kHasExtendedLongDouble = std::numeric_limits<long double>::digits == 64;

int evaluations() {
  const char* runs = std::getenv("ANGULON_ORACLE_RUNS");
  return runs != nullptr ? std::atoi(runs) : 1'000'000;
}

TEST(RealOracleTest, FormulasOfAllCasesStoreTheSameSinglesAsLongDouble) {
  if (!kHasExtendedLongDouble) GTEST_SKIP() << "long double here has no 64-bit significand";
  std::vector<Formula> all = formulas();
  for (Formula& f : comparisons()) all.push_back(std::move(f));
  Entering entering(20261222);
  std::uniform_int_distribution<std::size_t> choose(0, all.size() - 1);
  std::mt19937_64 chooser(14);
  const int runs = evaluations();
  int differences = 0;
  int faults = 0;
  for (int i = 0; i < runs; ++i) {
    const Formula& f = all[choose(chooser)];
    Entries e{{entering.any(), entering.any(), entering.any(), entering.any()}};
    // Heron's area is formed from the stored half-perimeter of the sides.
    if (i % 2 == 0) e.v[3] = static_cast<float>((L{e.v[0]} + L{e.v[1]} + L{e.v[2]}) / 2);
    const Outcome wide = f.evaluate(e, true);
    const Outcome extended = f.evaluate(e, false);
    if (!wide) ++faults;
    if (wide != extended && ++differences <= 10) {
      ADD_FAILURE() << f.name << " of " << e.v[0] << ", " << e.v[1] << ", " << e.v[2] << ", "
                    << e.v[3] << ": " << (wide ? std::to_string(*wide) : "fault") << " vs "
                    << (extended ? std::to_string(*extended) : "fault");
    }
  }
  EXPECT_EQ(differences, 0) << "of " << runs << " evaluations";
  // The entries reach the faults too, but most evaluations give a value.
  EXPECT_GT(faults, 0);
  EXPECT_LT(faults, runs / 4);
}

// A typed number: valueOf gives a double, stored as a single through Wide.
TEST(RealOracleTest, TypedNumbersStoreTheSameSinglesAsLongDouble) {
  if (!kHasExtendedLongDouble) GTEST_SKIP() << "long double here has no 64-bit significand";
  std::mt19937_64 random(437);
  std::uniform_int_distribution<int> digit(0, 9), digits(1, 17), exponent(-50, 40);
  int differences = 0;
  const int runs = evaluations() / 10;
  for (int i = 0; i < runs; ++i) {
    std::string text = random() % 4 == 0 ? "-" : "";
    for (int n = digits(random); n > 0; --n) text += static_cast<char>('0' + digit(random));
    text += "E" + std::to_string(exponent(random));
    Outcome wide;
    try {
      wide = stored(Wide(valueOf(text)));
    } catch (const ReportedError&) {  // beyond the double range
      continue;
    }
    const Outcome extended = stored(L{std::strtod(text.c_str(), nullptr)});
    if (wide != extended && ++differences <= 10) ADD_FAILURE() << text;
  }
  EXPECT_EQ(differences, 0) << "of " << runs << " numbers";
}

}  // namespace angulon::oracle
