#pragma once

// Real arithmetic of the solvers.
//
// A named quantity is a `Real`: a single-precision value. A formula is
// evaluated in `Wide` values with a 64-bit significand and rounded to single
// precision exactly once, by `store`. Arithmetic faults do not throw where
// they happen: the faulting operation marks its result, the mark travels
// through the rest of the formula, and the `store` (or `exact`) that ends the
// formula raises the first fault as a ReportedError carrying the store's place.
//
//   c = store(sqrt(pow2(a) + pow2(b)));

#include <bit>
#include <cstdint>
#include <limits>

#include "console/error.h"

static_assert(
    std::numeric_limits<long double>::digits == 64,
    "ANGULON needs long double with a 64-bit significand (x87 extended precision); "
    "this compiler/target does not provide it, so results would differ in the last digit");

namespace angulon {

enum class Fault : std::uint8_t { kNone, kDivisionByZero, kOverflow, kIllegalFunctionCall };

const char* faultMessage(Fault fault);

class Real;

// An intermediate value of a formula: 64-bit significand, plus the first
// fault met while computing it.
class Wide {
 public:
  constexpr Wide(int v) : v_(v) {}
  constexpr Wide(float v) : v_(v) {}
  constexpr Wide(double v) : v_(v) {}
  constexpr Wide(long double v, Fault fault = Fault::kNone) : v_(v), fault_(fault) {}
  constexpr Wide(Real v);

  constexpr long double value() const { return v_; }
  constexpr Fault fault() const { return fault_; }

 private:
  long double v_;
  Fault fault_ = Fault::kNone;
};

// A stored single-precision quantity. Arithmetic on it yields Wide values, so
// a formula never rounds between its steps.
class Real {
 public:
  constexpr Real() = default;
  static constexpr Real fromBits(std::uint32_t bits) { return Real(std::bit_cast<float>(bits)); }
  static constexpr Real exactly(float v) { return Real(v); }

  constexpr float value() const { return v_; }

  friend constexpr bool operator==(Real a, Real b) { return a.v_ == b.v_; }
  friend constexpr auto operator<=>(Real a, Real b) { return a.v_ <=> b.v_; }
  friend constexpr bool operator==(Real a, int b) { return a.v_ == static_cast<float>(b); }
  friend constexpr auto operator<=>(Real a, int b) { return a.v_ <=> static_cast<float>(b); }

 private:
  constexpr explicit Real(float v) : v_(v) {}
  friend Real store(Wide, SourcePlace);
  float v_ = 0.0f;
};

constexpr Wide::Wide(Real v) : v_(v.value()) {}

Wide operator+(Wide a, Wide b);
Wide operator-(Wide a, Wide b);
Wide operator*(Wide a, Wide b);
// A non-zero value divided by zero is "Division by zero"; zero divided by
// zero is an invalid operation, reported as "Overflow".
Wide operator/(Wide a, Wide b);
Wide operator-(Wide a);

// Square root; of a negative number "Illegal function call".
Wide sqrt(Wide x);
// Sine, cosine and tangent of radians; an argument too large to reduce
// (|x| >= 2^63) is "Illegal function call".
Wide sin(Wide x);
Wide cos(Wide x);
Wide tan(Wide x);
// Arctangent in radians; it never fails.
Wide atn(Wide x);
// x to the power y: a negative base with a non-whole exponent and zero to a
// negative power are "Illegal function call"; a result beyond range is
// "Overflow".
Wide pow(Wide x, Wide y);
// The square of a value, the power with exponent 2.
Wide pow2(Wide x);
Wide abs(Wide x);

// Rounds a formula's result to single precision. Raises the formula's first
// fault, and "Overflow" when the magnitude reaches 2^128 - 2^103 (where the
// rounding gives no finite value). Underflow gives 0 or a denormal silently.
Real store(Wide x, SourcePlace where = SourcePlace::current());

// The formula's value without rounding, for a comparison of an unstored
// result; raises the formula's first fault. (Wide values have no comparison
// operators of their own, so that no comparison can pass over a fault.)
long double exact(Wide x, SourcePlace where = SourcePlace::current());

// A real turned into a 16-bit whole number: to the nearest, an exact half to
// the even neighbour; beyond -32768..32767 "Overflow".
int wholeNumber(Wide x, SourcePlace where = SourcePlace::current());

// The conversion factors: degrees times kDegree give radians; an arctangent
// in radians times kRadian gives degrees. They are separate constants.
inline constexpr Real kDegree = Real::fromBits(0x3C8EFA35);  // 0.017453292
inline constexpr Real kRadian = Real::fromBits(0x42652EE0);  // 57.2957763671875

// The principal arcsine of x in degrees: atn(x / sqrt(1 - x*x)) * kRadian.
Wide arcsine(Wide x);

}  // namespace angulon
