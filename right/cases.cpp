// The nine cases of the right-triangle solver. They form one family: a case
// is a row of the table below (which two values are known, the formulas for
// the rest, the leg check and the leg that the equal-angles adjustment
// replaces), and solveRightTriangle runs the steps they share.

#include <string>

#include "common/solvers.h"
#include "console/real.h"
#include "right/hypsolve.h"

namespace angulon {
namespace {

// The quantities of one case. Each is rounded to single precision when it is
// stored (`store`), and nowhere else; the formulas follow the order of the
// case table, which decides the last digit of some results.
struct Triangle {
  Real a, b, c;
  Real alpha, beta;
  Real sin_alpha, cos_alpha, tan_alpha;
  Real sin_beta, cos_beta, tan_beta;
  Real s, area;

  // Two sides known.
  void fromSidesAB() {
    c = store(sqrt(pow2(a) + pow2(b)));
    ratiosFromSides();
  }
  void fromSidesAC() {
    b = store(sqrt(pow2(c) - pow2(a)));
    ratiosFromSides();
  }
  void fromSidesBC() {
    a = store(sqrt(pow2(c) - pow2(b)));
    sin_alpha = store(a / c);
    cos_alpha = store(b / c);
    tan_alpha = store(a / b);
    sin_beta = store(b / c);
    cos_beta = store(a / c);
    tan_beta = store(b / a);
    anglesFromTangent();
  }

  // One side and one angle known.
  void fromSideAAngleAlpha() {
    beta = store(90 - alpha);
    tan_beta = store(tan(beta * kDegree));
    tan_alpha = store(tan(alpha * kDegree));
    b = store(a / tan_alpha);
    c = store(sqrt(pow2(a) + pow2(b)));
    sin_alpha = store(sin(alpha * kDegree));
    cos_alpha = store(cos(alpha * kDegree));
    sin_beta = store(cos(alpha * kDegree));
    cos_beta = store(sin(alpha * kDegree));
  }
  void fromSideAAngleBeta() {
    tan_beta = store(tan(beta * kDegree));
    b = store(a * tan_beta);
    c = store(sqrt(pow2(a) + pow2(b)));
    alpha = store(90 - beta);
    sin_beta = store(sin(beta * kDegree));
    cos_beta = store(cos(beta * kDegree));
    sin_alpha = store(cos(beta * kDegree));
    cos_alpha = store(sin(beta * kDegree));
    tan_alpha = store(tan(alpha * kDegree));
  }
  void fromSideBAngleAlpha() {
    tan_alpha = store(tan(alpha * kDegree));
    a = store(b * tan_alpha);
    c = store(sqrt(pow2(a) + pow2(b)));
    sin_alpha = store(sin(alpha * kDegree));
    cos_alpha = store(cos(alpha * kDegree));
    beta = store(90 - alpha);
    sin_beta = store(cos(alpha * kDegree));
    cos_beta = store(sin(alpha * kDegree));
    tan_beta = store(tan(beta * kDegree));
  }
  void fromSideBAngleBeta() {
    tan_beta = store(tan(beta * kDegree));
    a = store(b / tan_beta);
    c = store(sqrt(pow2(a) + pow2(b)));
    alpha = store(90 - beta);
    sin_alpha = store(sin(alpha * kDegree));
    cos_alpha = store(cos(alpha * kDegree));
    tan_alpha = store(tan(alpha * kDegree));
    sin_beta = store(cos(alpha * kDegree));
    cos_beta = store(sin(alpha * kDegree));
  }
  void fromSideCAngleAlpha() {
    sin_alpha = store(sin(alpha * kDegree));
    a = store(c * sin_alpha);
    cos_alpha = store(cos(alpha * kDegree));
    b = store(c * cos_alpha);
    tan_alpha = store(tan(alpha * kDegree));
    beta = store(90 - alpha);
    sin_beta = store(sin(beta * kDegree));
    cos_beta = store(cos(beta * kDegree));
    tan_beta = store(tan(beta * kDegree));
  }
  void fromSideCAngleBeta() {
    sin_beta = store(sin(beta * kDegree));
    cos_beta = store(cos(beta * kDegree));
    tan_beta = store(tan(beta * kDegree));
    b = store(c * sin_beta);
    a = store(c * cos_beta);
    alpha = store(90 - beta);
    sin_alpha = store(sin(alpha * kDegree));
    cos_alpha = store(cos(alpha * kDegree));
    tan_alpha = store(tan(alpha * kDegree));
  }

  // The ratios and angles of cases 1 and 2, once the three sides are known.
  void ratiosFromSides() {
    sin_alpha = store(a / c);
    cos_alpha = store(b / c);
    tan_alpha = store(a / b);
    sin_beta = cos_alpha;
    cos_beta = sin_alpha;
    tan_beta = store(b / a);
    anglesFromTangent();
  }
  void anglesFromTangent() {
    alpha = store(atn(tan_alpha) * kRadian);
    beta = store(90 - alpha);
  }

  // Heron's formula on the half-perimeter, the product formed from the left.
  void computeArea() {
    s = store((a + b + c) / 2);
    area = store(sqrt((s - a) * (s - b) * (s - c) * s));
  }
};

// A value field of the result screen: where a quantity is entered and shown,
// in the quantity's colour (15 for the ratios and the area, which are never
// entered).
struct Field {
  Real Triangle::*quantity;
  int row;
  int column;
  int colour;
  bool angle;
};

// The fields in the order of the output.
constexpr Field kFields[] = {
    {&Triangle::a, 13, 43, 9, false},          {&Triangle::b, 14, 43, 12, false},
    {&Triangle::c, 15, 43, 10, false},         {&Triangle::alpha, 16, 44, 13, true},
    {&Triangle::beta, 17, 44, 14, true},       {&Triangle::sin_alpha, 19, 21, 15, false},
    {&Triangle::cos_alpha, 20, 21, 15, false}, {&Triangle::tan_alpha, 21, 21, 15, false},
    {&Triangle::sin_beta, 19, 66, 15, false},  {&Triangle::cos_beta, 20, 66, 15, false},
    {&Triangle::tan_beta, 21, 66, 15, false},  {&Triangle::area, 21, 37, 15, false},
};
constexpr const Field& kSideA = kFields[0];
constexpr const Field& kSideB = kFields[1];
constexpr const Field& kSideC = kFields[2];
constexpr const Field& kAngleAlpha = kFields[3];
constexpr const Field& kAngleBeta = kFields[4];

// A value the case computed is shown in this colour; an entered one in its
// quantity's colour.
constexpr int kComputedColour = 15;

}  // namespace

struct HypSolve::RightCase {
  const Field* first;   // always a side
  const Field* second;  // a side or an acute angle
  // Cases 2 and 3: the first known is a leg and the second the hypotenuse.
  bool leg_and_hypotenuse;
  void (Triangle::*compute)();
  // When the two angles come out exactly equal, this leg takes the value of
  // the other one (null: no adjustment).
  Real Triangle::*adjusted_leg;
  Real Triangle::*other_leg;
};

const HypSolve::RightCase HypSolve::kCases[9] = {
    {&kSideA, &kSideB, false, &Triangle::fromSidesAB, nullptr, nullptr},
    {&kSideA, &kSideC, true, &Triangle::fromSidesAC, &Triangle::a, &Triangle::b},
    {&kSideB, &kSideC, true, &Triangle::fromSidesBC, &Triangle::a, &Triangle::b},
    {&kSideA, &kAngleAlpha, false, &Triangle::fromSideAAngleAlpha, &Triangle::b, &Triangle::a},
    {&kSideA, &kAngleBeta, false, &Triangle::fromSideAAngleBeta, &Triangle::b, &Triangle::a},
    {&kSideB, &kAngleAlpha, false, &Triangle::fromSideBAngleAlpha, &Triangle::a, &Triangle::b},
    {&kSideB, &kAngleBeta, false, &Triangle::fromSideBAngleBeta, &Triangle::a, &Triangle::b},
    {&kSideC, &kAngleAlpha, false, &Triangle::fromSideCAngleAlpha, &Triangle::a, &Triangle::b},
    {&kSideC, &kAngleBeta, false, &Triangle::fromSideCAngleBeta, &Triangle::a, &Triangle::b},
};

void HypSolve::solveCase1() {
  solveRightTriangle(kCases[0]);
}
void HypSolve::solveCase2() {
  solveRightTriangle(kCases[1]);
}
void HypSolve::solveCase3() {
  solveRightTriangle(kCases[2]);
}
void HypSolve::solveCase4() {
  solveRightTriangle(kCases[3]);
}
void HypSolve::solveCase5() {
  solveRightTriangle(kCases[4]);
}
void HypSolve::solveCase6() {
  solveRightTriangle(kCases[5]);
}
void HypSolve::solveCase7() {
  solveRightTriangle(kCases[6]);
}
void HypSolve::solveCase8() {
  solveRightTriangle(kCases[7]);
}
void HypSolve::solveCase9() {
  solveRightTriangle(kCases[8]);
}

void HypSolve::solveRightTriangle(const RightCase& known) {
  Triangle t;
  // A known value is typed at its field, after the "? " mark, in the
  // quantity's colour.
  auto read = [this, &t](const Field& field) {
    c_.setColour(field.colour);
    c_.locate(field.row, field.column);
    const std::string text = c_.inputLine("");
    t.*field.quantity = store(valueOf(text));
    return t.*field.quantity;
  };

  if (read(*known.first) <= 0) {
    showEntryError();
    return;
  }
  const Real second = read(*known.second);
  if (second <= 0 || (known.second->angle && second >= 90)) {
    showEntryError();
    return;
  }
  if (known.leg_and_hypotenuse) {
    const Real leg = t.*known.first->quantity;
    if (leg > t.c) {
      showLegTooLong();
      return;
    }
    if (leg == t.c) {
      showLegEqualsHypotenuse();
      return;
    }
  }

  (t.*known.compute)();
  t.computeArea();
  // Only the shown legs change; c, the ratios and the area keep the values
  // computed before.
  if (known.adjusted_leg != nullptr && t.alpha == t.beta) {
    t.*known.adjusted_leg = t.*known.other_leg;
  }
  // A leg lost below the smallest real, or an acute angle of 0 or 90, is no
  // right triangle.
  if (!passesResultRange(c_, {t.a, t.b, t.c}, {t.alpha, t.beta}, 90)) return;

  for (const Field& field : kFields) {
    c_.locate(field.row, field.column);
    const bool entered = &field == known.first || &field == known.second;
    c_.setColour(entered ? field.colour : kComputedColour);
    c_.printNumberLine((t.*field.quantity).value());
  }
}

void HypSolve::showLegTooLong() {
  c_.drawBox(37, 118, 615, 158, 15);
  c_.fillBox(42, 119, 610, 153, 0);
  c_.locate(10, 7);
  c_.setColour(12);
  c_.beep();
  c_.printLine("Sides a or b CANNOT be LONGER than the Hypotenuse in a Right Triangle!");
  c_.locate(11, 34);
  c_.printLine("Try AGAIN!!!");
  c_.pause(2);
}

void HypSolve::showLegEqualsHypotenuse() {
  c_.drawBox(85, 110, 565, 158, 15);
  c_.fillBox(90, 125, 560, 153, 0);
  c_.locate(9, 12);
  c_.setColour(12);
  c_.beep();
  c_.printLine("In a RIGHT Triangle, the HYPOTENUSE is NEVER EQUAL to the");
  c_.locate(10, 18);
  c_.printLine("the LENGTH of one of the REMAINING Sides!!!");
  c_.locate(11, 34);
  c_.printLine("TRY AGAIN!!!");
  c_.pause(2);
}

}  // namespace angulon
