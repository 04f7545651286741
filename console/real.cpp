#include "console/real.h"

#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace angulon {
namespace {

// The wide format in MPFR's terms (a value is m * 2^e with 1/2 <= m < 1):
// 64 bits of precision, the largest finite value just below 2^16384, the
// smallest normal one 2^-16382 = 1/2 * 2^-16381, and subnormals 63 bits
// below that, down to 2^-16445 = 1/2 * 2^-16444.
constexpr mpfr_prec_t kPrecision = 64;
constexpr mpfr_exp_t kMaxExponent = 16384;
constexpr mpfr_exp_t kMinExponent = -16444;

// The exponent range is MPFR's (per-thread) state; the wide format's is set
// before each operation unless it is set already.
void useWideRange() {
  if (mpfr_get_emin() != kMinExponent || mpfr_get_emax() != kMaxExponent) {
    mpfr_set_emin(kMinExponent);
    mpfr_set_emax(kMaxExponent);
  }
}

constexpr int kLimbs = (kPrecision + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS;
static_assert(GMP_NAIL_BITS == 0, "MPFR needs GMP without nail bits");
static_assert(GMP_NUMB_BITS == 64 || GMP_NUMB_BITS == 32, "limbs of 32 or 64 bits");

// An MPFR number of precision 64 on the stack, made with MPFR's custom
// interface: its limbs (one of 64 bits, or two of 32 bits, low half first)
// hold a Wide's significand as it is.
class Number {
 public:
  // A number to compute into.
  Number() { mpfr_custom_init_set(m_, MPFR_ZERO_KIND, 0, kPrecision, limbs_); }
  // A number holding the value of x (which carries no fault).
  explicit Number(const Wide& x) {
    const std::uint64_t significand = x.significand();
    if constexpr (kLimbs == 1) {
      limbs_[0] = static_cast<mp_limb_t>(significand);
    } else {
      limbs_[0] = static_cast<mp_limb_t>(significand & 0xFFFFFFFFu);
      limbs_[kLimbs - 1] = static_cast<mp_limb_t>(significand >> 32);
    }
    const int kind = x.isZero() ? MPFR_ZERO_KIND : MPFR_REGULAR_KIND;
    mpfr_custom_init_set(m_, x.negative() ? -kind : kind, x.exponent(), kPrecision, limbs_);
  }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;

  mpfr_ptr get() { return m_; }

  // The value as a Wide: an infinite or undefined one is "Overflow".
  Wide wide() const {
    if (mpfr_nan_p(m_) || mpfr_inf_p(m_)) return Wide::fromParts(false, 0, 0, Fault::kOverflow);
    const bool negative = mpfr_signbit(m_) != 0;
    if (mpfr_zero_p(m_)) return Wide::fromParts(negative, 0, 0);
    std::uint64_t significand = limbs_[kLimbs - 1];
    if constexpr (kLimbs != 1) significand = (significand << 32) | limbs_[0];
    return Wide::fromParts(negative, static_cast<int>(mpfr_get_exp(m_)), significand);
  }

 private:
  mpfr_t m_;
  mp_limb_t limbs_[kLimbs];
};

// Rounds MPFR's correctly rounded result once more where it falls among the
// subnormals (using the direction of its first rounding), and reads it back.
Wide finish(Number& r, int ternary) {
  mpfr_subnormalize(r.get(), ternary, MPFR_RNDN);
  return r.wide();
}

Fault firstFault(const Wide& a, const Wide& b) {
  return a.fault() != Fault::kNone ? a.fault() : b.fault();
}

Wide failed(Fault fault) {
  return Wide::fromParts(false, 0, 0, fault);
}

template <int (*F)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t)>
Wide binary(const Wide& a, const Wide& b) {
  if (Fault f = firstFault(a, b); f != Fault::kNone) return failed(f);
  useWideRange();
  Number x(a), y(b), r;
  return finish(r, F(r.get(), x.get(), y.get(), MPFR_RNDN));
}

template <int (*F)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)>
Wide unary(const Wide& a) {
  if (a.fault() != Fault::kNone) return a;
  useWideRange();
  Number x(a), r;
  return finish(r, F(r.get(), x.get(), MPFR_RNDN));
}

// Beyond this magnitude the trigonometric functions cannot reduce their
// argument: |x| >= 2^63 is an exponent of 64 or more.
constexpr int kFirstIrreducibleExponent = 64;

// The sine, cosine and tangent of one argument, correctly rounded, found
// together: the solvers take two or three of them of the same angle. The
// last few arguments are kept, so that a later call finds its value there.
struct TrigonometricValues {
  Wide argument = 0;
  Wide sine = 0, cosine = 0, tangent = 0;
};

bool sameValue(const Wide& a, const Wide& b) {
  return a.significand() == b.significand() && a.exponent() == b.exponent() &&
         a.negative() == b.negative();
}

// The correctly rounded 64-bit value of y, given an approximation of it with
// an error below 2^(exponent - error_bits); false if the approximation cannot
// decide the rounding.
bool roundApproximation(mpfr_srcptr approximation, mpfr_prec_t error_bits, Wide& y) {
  // With the precision one bit finer and a directed rounding, a value that
  // can be rounded is also known not to be a midpoint.
  if (!mpfr_can_round(approximation, error_bits, MPFR_RNDN, MPFR_RNDZ, kPrecision + 1)) {
    return false;
  }
  Number r;
  mpfr_set(r.get(), approximation, MPFR_RNDN);
  y = r.wide();
  return true;
}

// Values that stay far from the subnormals and from overflow: an argument of
// at least 2^-16000 and below 2^63 has a sine, cosine and tangent between
// about 2^-16002 and 2^70.
constexpr int kLeastCachedExponent = -16000;

// (Where the machine has 128-bit integers and GMP 64-bit limbs.)
#if defined(__SIZEOF_INT128__) && GMP_NUMB_BITS == 64
// The sine and cosine of an argument of the solvers' sizes (2^-8 <= |x| <
// 5/4 pi) in 128-bit fixed point, which is much quicker than MPFR's series.
// Each value comes with an error below 2^-118 (the analysis below finds
// 2^-123), from which the correctly rounded 64-bit value is decided as from
// MPFR's approximations; where it cannot be, MPFR computes it.
namespace fixed {

__extension__ typedef unsigned __int128 Bits;

// Q1.127: the value times 2^127, 0 <= value < 2.
constexpr Bits kOne = Bits{1} << 127;
// pi/2 in Q3.125 (the value times 2^125), to the nearest: within 2^-126.
constexpr Bits kHalfPi = (Bits{0x3243F6A8885A308Du} << 64) | 0x313198A2E0370734u;

// a * b / 2^127, cut off: within 2^-127 below the exact product (a * b < 2).
constexpr Bits multiply(Bits a, Bits b) {
  const std::uint64_t a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
  const std::uint64_t b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
  const Bits p00 = Bits{a0} * b0, p01 = Bits{a0} * b1, p10 = Bits{a1} * b0, p11 = Bits{a1} * b1;
  const Bits middle =
      (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
  const Bits high = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
  return (high << 1) | (static_cast<std::uint64_t>(middle) >> 63);
}

constexpr Bits factorial(int n) {
  Bits f = 1;
  for (int i = 2; i <= n; ++i) f *= static_cast<unsigned>(i);
  return f;
}

// 1/(2k+1)! and 1/(2k)! for k = 0..15 in Q1.127, cut off (within 2^-127).
// With |r| <= pi/4 the first term left out of either series is below 2^-128.
constexpr int kTerms = 16;
struct Coefficients {
  Bits sine[kTerms];
  Bits cosine[kTerms];
};
constexpr Coefficients kCoefficients = [] {
  Coefficients c{};
  for (int k = 0; k < kTerms; ++k) {
    c.sine[k] = k == 0 ? kOne : kOne / factorial(2 * k + 1);
    c.cosine[k] = k == 0 ? kOne : kOne / factorial(2 * k);
  }
  return c;
}();

// A value in an MPFR number of precision 128 (limbs of 64 bits), exactly:
// magnitude * 2^-127 with the sign.
class Value {
 public:
  Value(Bits magnitude, bool negative) {
    const auto high = static_cast<std::uint64_t>(magnitude >> 64);
    const int shift = high != 0 ? std::countl_zero(high)
                                : 64 + std::countl_zero(static_cast<std::uint64_t>(magnitude));
    const Bits normal = magnitude << shift;
    limbs_[0] = static_cast<mp_limb_t>(normal);
    limbs_[1] = static_cast<mp_limb_t>(normal >> 64);
    mpfr_custom_init_set(m_, negative ? -MPFR_REGULAR_KIND : MPFR_REGULAR_KIND, 1 - shift, 128,
                         limbs_);
  }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  mpfr_ptr get() { return m_; }

 private:
  mpfr_t m_;
  mp_limb_t limbs_[2];
};

// Error bound of the sine and cosine below, as the power of two of an
// absolute error.
constexpr int kErrorBits = 118;

// The sine and cosine of x = (-1)^negative * significand * 2^(exponent - 64)
// for exponent -7..2; false (nothing computed) beyond 5/4 pi.
//
// Errors, in units of 2^-127: the reduced argument R = |x - k pi/2| is within
// 4 (k <= 2 times the 2^-126 of pi/2); z = R^2 within 1 + 2 R 4 < 8; each
// Horner step c_k - z P adds 1 (c_k) + 1 (the product) + P ez (P <= 1/2) to
// z (< 0.62) times the error before, which stays below 6 / 0.38 < 16; the
// sine's R P adds 1 + R 16 + P 4 < 18 at most. So both are within 2^-122.
struct SineCosine {
  Bits sine, cosine;  // magnitudes in Q1.127
  bool sine_negative, cosine_negative;
};
inline bool sineCosine(bool negative, int exponent, std::uint64_t significand, SineCosine& out) {
  // |x| in Q3.125, exactly.
  const Bits x = Bits{significand} << (exponent + 61);
  int k;
  if (x < kHalfPi / 2) {
    k = 0;
  } else if (x < kHalfPi + kHalfPi / 2) {
    k = 1;
  } else if (x < 2 * kHalfPi + kHalfPi / 2) {
    k = 2;
  } else {
    return false;
  }
  const Bits shift = static_cast<Bits>(k) * kHalfPi;
  const bool r_negative = x < shift;
  const Bits r = (r_negative ? shift - x : x - shift) << 2;  // Q1.127, below pi/4 (and a bit)
  const Bits z = multiply(r, r);
  Bits s = kCoefficients.sine[kTerms - 1];
  Bits c = kCoefficients.cosine[kTerms - 1];
  for (int i = kTerms - 2; i >= 0; --i) {
    s = kCoefficients.sine[i] - multiply(z, s);
    c = kCoefficients.cosine[i] - multiply(z, c);
  }
  s = multiply(r, s);
  // x = k pi/2 + r (for |x|): sin and cos of r turned by k quarters.
  switch (k) {
    case 0:
      out = {s, c, r_negative, false};
      break;
    case 1:
      out = {c, s, false, !r_negative};
      break;
    default:
      out = {s, c, !r_negative, true};
      break;
  }
  if (negative) out.sine_negative = !out.sine_negative;
  return true;
}

// Error bound of the arctangent found from them (an absolute error, as a
// power of two), two bits short of the analysis beside it.
constexpr int kArctangentErrorBits = 118;

}  // namespace fixed
#endif

// The working precision of the sine, cosine and tangent found together:
// 16 bits beyond the result's, which decide the rounding of all but about
// one argument in a few thousand (those are computed again at 64 bits).
constexpr mpfr_prec_t kTrigonometricPrecision = kPrecision + 16;
constexpr int kTrigonometricLimbs = (kTrigonometricPrecision + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS;

TrigonometricValues computeTrigonometric(const Wide& x) {
  TrigonometricValues v;
  v.argument = x;
  Number arg(x);
#if defined(__SIZEOF_INT128__) && GMP_NUMB_BITS == 64
  {
    fixed::SineCosine f;
    if (x.exponent() >= -7 && x.exponent() <= 2 &&
        fixed::sineCosine(x.negative(), x.exponent(), x.significand(), f) && f.sine != 0 &&
        f.cosine != 0) {
      fixed::Value s(f.sine, f.sine_negative), c(f.cosine, f.cosine_negative);
      const mpfr_exp_t se = mpfr_get_exp(s.get()), ce = mpfr_get_exp(c.get());
      Number direct;
      if (se + fixed::kErrorBits <= 0 ||
          !roundApproximation(s.get(), se + fixed::kErrorBits, v.sine)) {
        v.sine = finish(direct, mpfr_sin(direct.get(), arg.get(), MPFR_RNDN));
      }
      if (ce + fixed::kErrorBits <= 0 ||
          !roundApproximation(c.get(), ce + fixed::kErrorBits, v.cosine)) {
        v.cosine = finish(direct, mpfr_cos(direct.get(), arg.get(), MPFR_RNDN));
      }
      // The quotient's relative error is below 2^(4 - m), m = kErrorBits - 1
      // + the smaller exponent (each of the two within 2^(1 - m) of its
      // value, relative, and the division's rounding 2^-128).
      const mpfr_exp_t m = fixed::kErrorBits - 1 + std::min(se, ce);
      mpfr_t t;
      mp_limb_t t_limbs[2];
      mpfr_custom_init_set(t, MPFR_ZERO_KIND, 0, 128, t_limbs);
      mpfr_div(t, s.get(), c.get(), MPFR_RNDN);
      if (m < 16 || !roundApproximation(t, m - 5, v.tangent)) {
        v.tangent = finish(direct, mpfr_tan(direct.get(), arg.get(), MPFR_RNDN));
      }
      return v;
    }
  }
#endif
  // Sine and cosine at the working precision p (each within half a unit
  // there) and their quotient (within 2 units of 2^-p, relative); each is
  // rounded to 64 bits from these unless it lies too close to a midpoint,
  // when MPFR computes it at 64 bits directly.
  const mpfr_prec_t p = kTrigonometricPrecision;
  mpfr_t s, c, t;
  mp_limb_t s_limbs[kTrigonometricLimbs], c_limbs[kTrigonometricLimbs],
      t_limbs[kTrigonometricLimbs];
  mpfr_custom_init_set(s, MPFR_ZERO_KIND, 0, p, s_limbs);
  mpfr_custom_init_set(c, MPFR_ZERO_KIND, 0, p, c_limbs);
  mpfr_custom_init_set(t, MPFR_ZERO_KIND, 0, p, t_limbs);
  mpfr_sin_cos(s, c, arg.get(), MPFR_RNDN);
  mpfr_div(t, s, c, MPFR_RNDN);
  Number direct;
  if (!roundApproximation(s, p - 1, v.sine)) {
    v.sine = finish(direct, mpfr_sin(direct.get(), arg.get(), MPFR_RNDN));
  }
  if (!roundApproximation(c, p - 1, v.cosine)) {
    v.cosine = finish(direct, mpfr_cos(direct.get(), arg.get(), MPFR_RNDN));
  }
  if (!roundApproximation(t, p - 4, v.tangent)) {
    v.tangent = finish(direct, mpfr_tan(direct.get(), arg.get(), MPFR_RNDN));
  }
  return v;
}

const TrigonometricValues& trigonometricValues(const Wide& x) {
  constexpr int kKept = 4;
  thread_local TrigonometricValues kept[kKept];
  thread_local int next = 0;
  for (const TrigonometricValues& v : kept) {
    if (sameValue(v.argument, x)) return v;
  }
  TrigonometricValues& v = kept[next];
  next = (next + 1) % kKept;
  v = computeTrigonometric(x);
  return v;
}

template <Wide TrigonometricValues::*Value, int (*F)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)>
Wide trigonometric(const Wide& x) {
  if (x.fault() != Fault::kNone) return x;
  if (!x.isZero() && x.exponent() >= kFirstIrreducibleExponent) {
    return failed(Fault::kIllegalFunctionCall);
  }
  useWideRange();
  if (x.isZero() || x.exponent() < kLeastCachedExponent) return unary<F>(x);
  return trigonometricValues(x).*Value;
}

// Rounds a significand to the nearest whole number after dropping `shift`
// bits, an exact half to even.
std::uint64_t roundedShift(std::uint64_t significand, int shift) {
  if (shift <= 0) return significand;
  if (shift > 64) return 0;
  if (shift == 64) return significand > (std::uint64_t{1} << 63) ? 1 : 0;
  const std::uint64_t kept = significand >> shift;
  const std::uint64_t rest = significand & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return kept + ((rest > half || (rest == half && (kept & 1) != 0)) ? 1 : 0);
}

// The exponent of 2^24 in Wide terms, where the singles' significands end.
constexpr int kSingleBits = 24;
// The least exponent of a normal single (2^-126 = 1/2 * 2^-125).
constexpr int kSingleMinExponent = -125;

}  // namespace

const char* faultMessage(Fault fault) {
  switch (fault) {
    case Fault::kDivisionByZero:
      return message::kDivisionByZero;
    case Fault::kOverflow:
      return message::kOverflow;
    case Fault::kIllegalFunctionCall:
      return message::kIllegalFunctionCall;
    case Fault::kNone:
      break;
  }
  return "";
}

Wide operator+(Wide a, Wide b) {
  return binary<mpfr_add>(a, b);
}
Wide operator-(Wide a, Wide b) {
  return binary<mpfr_sub>(a, b);
}
Wide operator*(Wide a, Wide b) {
  return binary<mpfr_mul>(a, b);
}
Wide operator-(Wide a) {
  return Wide::fromParts(!a.negative(), a.exponent(), a.significand(), a.fault());
}

Wide operator/(Wide a, Wide b) {
  if (Fault f = firstFault(a, b); f != Fault::kNone) return failed(f);
  if (b.isZero()) return failed(a.isZero() ? Fault::kOverflow : Fault::kDivisionByZero);
  return binary<mpfr_div>(a, b);
}

Wide sqrt(Wide x) {
  if (x.fault() != Fault::kNone) return x;
  if (x.negative() && !x.isZero()) return failed(Fault::kIllegalFunctionCall);
  return unary<mpfr_sqrt>(x);
}

Wide sin(Wide x) {
  return trigonometric<&TrigonometricValues::sine, mpfr_sin>(x);
}
Wide cos(Wide x) {
  return trigonometric<&TrigonometricValues::cosine, mpfr_cos>(x);
}
Wide tan(Wide x) {
  return trigonometric<&TrigonometricValues::tangent, mpfr_tan>(x);
}

// (Where the machine has 128-bit integers and GMP 64-bit limbs.)
#if defined(__SIZEOF_INT128__) && GMP_NUMB_BITS == 64
namespace {

// A first guess of the arctangent of t > 0 in double arithmetic (within
// about 2^-50), from atan t = pi/2 - atan(1/t) and atan t = pi/6 +
// atan((t - 1/sqrt 3) / (1 + t/sqrt 3)), which bring it below tan(pi/12) <
// 0.268, where 12 terms of the series leave out less than 2^-50. (No call
// of the mathematical library, which would add its pages to every
// program's memory.)
double arctangentGuess(double t) {
  constexpr double kHalfPiGuess = 1.5707963267948966, kSixthPi = 0.5235987755982988,
                   kInverseRoot3 = 0.5773502691896257;
  const bool inverted = t > 1;
  if (inverted) t = 1 / t;
  const bool turned = t > 0.2679491924311227;
  if (turned) t = (t - kInverseRoot3) / (1 + t * kInverseRoot3);
  const double z = t * t;
  double sum = 0;
  for (int k = 23; k >= 1; k -= 2) sum = 1.0 / k - z * sum;
  double y = t * sum;
  if (turned) y += kSixthPi;
  return inverted ? kHalfPiGuess - y : y;
}

// The arctangent of x (2^-7 <= |x| < 2^60) from a first guess y0 in double
// arithmetic, corrected with the fixed-point sine and
// cosine of y0: atan|x| = y0 + atan(d), d = (|x| c - s) / (c + |x| s). With
// |d| < 2^-40, y0 + d leaves out less than |d|^3 / 3 < 2^-121.5; the errors
// of s and c (2^-122 each) reach d as (|x| + 1) 2^-122 / (c + |x| s), which
// is about (sin y0 + cos y0) 2^-122 < 2^-121.4, and the roundings at 128
// bits add less than 2^-126. So y0 + d is within 2^-120 of the arctangent
// (which is at least 2^-8); false when the rounding is not decided.
bool fixedArctangent(const Wide& x, Wide& result) {
  if (x.exponent() < -6 || x.exponent() > 60) return false;
  const Wide magnitude = abs(x);
  // |x| as a double (2^-70 <= 2^(exponent - 64) <= 2^-4, a normal double).
  const double scale =
      std::bit_cast<double>(static_cast<std::uint64_t>(magnitude.exponent() - 64 + 1023) << 52);
  const double y0 = arctangentGuess(static_cast<double>(magnitude.significand()) * scale);
  // y0 (normal, positive) as significand * 2^(exponent - 64).
  const auto y0_bits = std::bit_cast<std::uint64_t>(y0);
  const int exponent = static_cast<int>(y0_bits >> 52) - 1022;
  const std::uint64_t significand =
      ((y0_bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52)) << 11;
  fixed::SineCosine f;
  if (exponent < -7 || exponent > 2 || !fixed::sineCosine(false, exponent, significand, f) ||
      f.sine == 0 || f.cosine == 0) {
    return false;
  }
  fixed::Value s(f.sine, f.sine_negative), c(f.cosine, f.cosine_negative);
  Number a(magnitude);
  mpfr_t numerator, denominator, d, y;
  mp_limb_t numerator_limbs[2], denominator_limbs[2], d_limbs[2], y_limbs[2];
  mpfr_custom_init_set(numerator, MPFR_ZERO_KIND, 0, 128, numerator_limbs);
  mpfr_custom_init_set(denominator, MPFR_ZERO_KIND, 0, 128, denominator_limbs);
  mpfr_custom_init_set(d, MPFR_ZERO_KIND, 0, 128, d_limbs);
  mpfr_custom_init_set(y, MPFR_ZERO_KIND, 0, 128, y_limbs);
  mpfr_mul(numerator, a.get(), c.get(), MPFR_RNDN);
  mpfr_sub(numerator, numerator, s.get(), MPFR_RNDN);
  mpfr_mul(denominator, a.get(), s.get(), MPFR_RNDN);
  mpfr_add(denominator, denominator, c.get(), MPFR_RNDN);
  mpfr_div(d, numerator, denominator, MPFR_RNDN);
  if (!mpfr_zero_p(d) && mpfr_get_exp(d) > -40) return false;
  mpfr_set_d(y, y0, MPFR_RNDN);
  mpfr_add(y, y, d, MPFR_RNDN);
  if (!roundApproximation(y, mpfr_get_exp(y) + fixed::kArctangentErrorBits, result)) return false;
  if (x.negative()) result = -result;
  return true;
}

}  // namespace
#endif

Wide atn(Wide x) {
#if defined(__SIZEOF_INT128__) && GMP_NUMB_BITS == 64
  if (x.fault() == Fault::kNone && !x.isZero()) {
    useWideRange();
    Wide result = 0;
    if (fixedArctangent(x, result)) return result;
  }
#endif
  return unary<mpfr_atan>(x);
}

Wide pow(Wide x, Wide y) {
  if (Fault f = firstFault(x, y); f != Fault::kNone) return failed(f);
  useWideRange();
  Number base(x), exponent(y), r;
  if (!x.isZero() && x.negative() && !mpfr_integer_p(exponent.get())) {
    return failed(Fault::kIllegalFunctionCall);
  }
  if (x.isZero() && !y.isZero() && y.negative()) return failed(Fault::kIllegalFunctionCall);
  return finish(r, mpfr_pow(r.get(), base.get(), exponent.get(), MPFR_RNDN));
}

// The square of a single-precision value is exact in the wide format, so the
// power with exponent 2 is the plain product.
Wide pow2(Wide x) {
  return x * x;
}

Wide abs(Wide x) {
  return Wide::fromParts(false, x.exponent(), x.significand(), x.fault());
}

// Rounding to single precision works on the significand alone: 24 bits are
// kept for a normal single, fewer for a denormal one (whose last bit is
// worth 2^-149), to the nearest, a tie to even; a carry out of the kept bits
// moves into the exponent field by itself.
Real store(Wide x, SourcePlace where) {
  if (x.fault() != Fault::kNone) throw ArithmeticError(faultMessage(x.fault()), where);
  const std::uint32_t sign = x.negative() ? 0x80000000u : 0u;
  if (x.isZero()) return Real::fromBits(sign);
  const int e = x.exponent();
  if (e > 129) throw ArithmeticError(message::kOverflow, where);
  std::uint32_t bits;
  if (e >= kSingleMinExponent) {
    const auto kept = static_cast<std::uint32_t>(roundedShift(x.significand(), 64 - kSingleBits));
    bits = (static_cast<std::uint32_t>(e + 126) << 23) + kept - (1u << 23);
  } else {
    // Denormal: e + 149 bits are kept (none when the value is below 2^-149).
    const int keep = e - kSingleMinExponent + kSingleBits;
    bits = static_cast<std::uint32_t>(roundedShift(x.significand(), 64 - keep));
  }
  if (bits >= 0x7F800000u) throw ArithmeticError(message::kOverflow, where);
  return Real::fromBits(sign | bits);
}

Exact exact(Wide x, SourcePlace where) {
  if (x.fault() != Fault::kNone) throw ArithmeticError(faultMessage(x.fault()), where);
  return Exact(x);
}

int wholeNumber(Wide x, SourcePlace where) {
  const Wide v = exact(x, where).wide();
  if (v.isZero()) return 0;
  // |x| >= 2^16 (an exponent of 17 or more) is out of range whatever the
  // rounding; below, the value is significand / 2^(64 - exponent).
  if (v.exponent() > 16) throw ArithmeticError(message::kOverflow, where);
  const auto magnitude =
      static_cast<std::int64_t>(roundedShift(v.significand(), 64 - v.exponent()));
  const std::int64_t rounded = v.negative() ? -magnitude : magnitude;
  if (rounded < -32768 || rounded > 32767) throw ArithmeticError(message::kOverflow, where);
  return static_cast<int>(rounded);
}

Wide arcsine(Wide x) {
  return atn(x / sqrt(1 - x * x)) * kRadian;
}

}  // namespace angulon
