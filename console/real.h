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
#include <compare>
#include <cstdint>

#include "console/error.h"

namespace angulon {

enum class Fault : std::uint8_t { kNone, kDivisionByZero, kOverflow, kIllegalFunctionCall };

const char* faultMessage(Fault fault);

class Real;

// An intermediate value of a formula: a binary floating-point value with a
// 64-bit significand and the exponent range of the extended format
// (subnormals down to 2^-16445, finite below 2^16384), plus the first fault
// met while computing it. It is a plain value: the significand is the one
// limb of an MPFR number of precision 64, kept inside the object, and the
// operations (console/real.cpp) hand it to MPFR without allocating. A Wide
// is never infinite or undefined: such a result is a fault.
//
// The value is (-1)^negative * significand * 2^(exponent - 64), with the top
// bit of the significand set; zero has a significand of 0 (and a sign).
class Wide {
 public:
  constexpr Wide(int v) : Wide(static_cast<double>(v)) {}
  constexpr Wide(float v) : Wide(static_cast<double>(v)) {}
  constexpr Wide(double v);
  constexpr Wide(Real v);

  // A value from its parts, the significand normalised (top bit set) or 0.
  static constexpr Wide fromParts(bool negative, int exponent, std::uint64_t significand,
                                  Fault fault = Fault::kNone) {
    Wide w;
    w.significand_ = significand;
    w.exponent_ = significand == 0 ? 0 : exponent;
    w.negative_ = negative;
    w.fault_ = fault;
    return w;
  }

  constexpr bool negative() const { return negative_; }
  constexpr bool isZero() const { return significand_ == 0; }
  constexpr int exponent() const { return exponent_; }
  constexpr std::uint64_t significand() const { return significand_; }
  constexpr Fault fault() const { return fault_; }

 private:
  constexpr Wide() = default;

  std::uint64_t significand_ = 0;
  std::int32_t exponent_ = 0;
  bool negative_ = false;
  Fault fault_ = Fault::kNone;
};

// The exact value of a formula that met no fault, which (unlike a Wide) can be
// compared: see `exact`.
class Exact {
 public:
  constexpr Exact(int v) : w_(v) {}
  constexpr explicit Exact(Wide w) : w_(w) {}
  constexpr Wide wide() const { return w_; }

  friend constexpr std::weak_ordering operator<=>(Exact a, Exact b) {
    const int sa = a.sign(), sb = b.sign();
    if (sa != sb) return sa <=> sb;
    if (sa == 0) return std::weak_ordering::equivalent;
    // Same sign, both non-zero: compare the magnitudes.
    std::weak_ordering magnitude = a.w_.exponent() != b.w_.exponent()
                                       ? a.w_.exponent() <=> b.w_.exponent()
                                       : a.w_.significand() <=> b.w_.significand();
    return sa > 0 ? magnitude : 0 <=> magnitude;
  }
  friend constexpr bool operator==(Exact a, Exact b) { return (a <=> b) == 0; }

 private:
  constexpr int sign() const { return w_.isZero() ? 0 : (w_.negative() ? -1 : 1); }
  Wide w_;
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

// A double (and so a float or an int) is exact in the wide format.
constexpr Wide::Wide(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  negative_ = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {  // no value: the fault it stands for
    fault_ = Fault::kOverflow;
  } else if (biased != 0) {
    significand_ = (fraction | (std::uint64_t{1} << 52)) << 11;
    exponent_ = biased - 1022;
  } else if (fraction != 0) {  // a denormal double
    const int shift = std::countl_zero(fraction);
    significand_ = fraction << shift;
    exponent_ = -1010 - shift;
  }
}

constexpr Wide::Wide(Real v) : Wide(v.value()) {}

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
Exact exact(Wide x, SourcePlace where = SourcePlace::current());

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
