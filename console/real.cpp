#include "console/real.h"

#include <cmath>

namespace angulon {
namespace {

// The first fault of either operand, if any.
Fault firstFault(Wide a, Wide b) {
  return a.fault() != Fault::kNone ? a.fault() : b.fault();
}

// A result that left the range of the wide format, or an undefined one, is
// an overflow or invalid operation; both are reported as "Overflow".
Wide checked(long double v, Fault prior) {
  if (prior != Fault::kNone) return Wide(v, prior);
  if (!std::isfinite(v)) return Wide(0.0L, Fault::kOverflow);
  return Wide(v);
}

Wide failed(Fault fault) {
  return Wide(0.0L, fault);
}

// Beyond this magnitude the trigonometric functions cannot reduce their
// argument.
constexpr long double kLargestReducible = 0x1p63L;

// From this magnitude, rounding to single precision gives no finite value.
constexpr long double kSingleOverflow = 0x1p128L - 0x1p103L;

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
  return checked(a.value() + b.value(), firstFault(a, b));
}
Wide operator-(Wide a, Wide b) {
  return checked(a.value() - b.value(), firstFault(a, b));
}
Wide operator*(Wide a, Wide b) {
  return checked(a.value() * b.value(), firstFault(a, b));
}
Wide operator-(Wide a) {
  return Wide(-a.value(), a.fault());
}

Wide operator/(Wide a, Wide b) {
  if (Fault f = firstFault(a, b); f != Fault::kNone) return failed(f);
  if (b.value() == 0.0L) {
    return failed(a.value() == 0.0L ? Fault::kOverflow : Fault::kDivisionByZero);
  }
  return checked(a.value() / b.value(), Fault::kNone);
}

Wide sqrt(Wide x) {
  if (x.fault() != Fault::kNone) return x;
  if (x.value() < 0.0L) return failed(Fault::kIllegalFunctionCall);
  return Wide(std::sqrt(x.value()));
}

namespace {
template <long double (*F)(long double)>
Wide trigonometric(Wide x) {
  if (x.fault() != Fault::kNone) return x;
  if (std::fabs(x.value()) >= kLargestReducible) return failed(Fault::kIllegalFunctionCall);
  return checked(F(x.value()), Fault::kNone);
}
}  // namespace

Wide sin(Wide x) {
  return trigonometric<sinl>(x);
}
Wide cos(Wide x) {
  return trigonometric<cosl>(x);
}
Wide tan(Wide x) {
  return trigonometric<tanl>(x);
}

Wide atn(Wide x) {
  if (x.fault() != Fault::kNone) return x;
  return Wide(std::atan(x.value()));
}

Wide pow(Wide x, Wide y) {
  if (Fault f = firstFault(x, y); f != Fault::kNone) return failed(f);
  const long double base = x.value();
  const long double exponent = y.value();
  if (base < 0.0L && exponent != std::nearbyint(exponent)) {
    return failed(Fault::kIllegalFunctionCall);
  }
  if (base == 0.0L && exponent < 0.0L) return failed(Fault::kIllegalFunctionCall);
  return checked(std::pow(base, exponent), Fault::kNone);
}

// The square of a single-precision value is exact in the wide format, so the
// power with exponent 2 is the plain product.
Wide pow2(Wide x) {
  return x * x;
}

Wide abs(Wide x) {
  return Wide(std::fabs(x.value()), x.fault());
}

Real store(Wide x, SourcePlace where) {
  if (x.fault() != Fault::kNone) throw ArithmeticError(faultMessage(x.fault()), where);
  if (std::fabs(x.value()) >= kSingleOverflow) throw ArithmeticError(message::kOverflow, where);
  return Real(static_cast<float>(x.value()));
}

long double exact(Wide x, SourcePlace where) {
  if (x.fault() != Fault::kNone) throw ArithmeticError(faultMessage(x.fault()), where);
  return x.value();
}

int wholeNumber(Wide x, SourcePlace where) {
  const long double v = exact(x, where);
  const long double rounded = std::nearbyint(v);  // the default mode: half to even
  if (rounded < -32768.0L || rounded > 32767.0L) throw ArithmeticError(message::kOverflow, where);
  return static_cast<int>(rounded);
}

Wide arcsine(Wide x) {
  return atn(x / sqrt(1 - x * x)) * kRadian;
}

}  // namespace angulon
