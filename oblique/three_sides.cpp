// Three sides known: the angles from the law of cosines.

#include "common/solvers.h"
#include "oblique/gensolve.h"

namespace angulon {

using namespace oblique;

void GenSolve::solveCase01() {
  solveThreeSides();
}

void GenSolve::solveThreeSides() {
  Triangle t;
  auto& [a, b, c] = t.side;
  auto& [A, B, C] = t.angle;
  auto& [sinA, sinB, sinC] = t.sine;
  auto& [cosA, cosB, cosC] = t.cosine;
  auto& [tanA, tanB, tanC] = t.tangent;

  for (Vertex v : {kA, kB, kC}) {
    t.side[v] = readEntry(sideField(v), kSideColour[v], Entry::kLineShowingCursor);
    if (!passesPositiveEntry(t.side[v])) return;
  }
  // The sums are compared as computed, before any rounding.
  if (exact(a + b) <= exact(c) || exact(b + c) <= exact(a) || exact(a + c) <= exact(b)) {
    c_.setColour(15);
    showTriangleInequalityError();
    return;
  }
  c_.setColour(15);

  // Each angle comes from its own cosine through the arcsine, so an obtuse
  // angle is found as such. A cosine of 1 or -1 after rounding is a triangle
  // too flat for a real; its arcsine would divide by zero.
  cosA = store(((pow2(b) + pow2(c)) - pow2(a)) / ((c * 2) * b));
  if (cosA <= -1 || cosA >= 1) {
    showNoSolution();
    return;
  }
  A = store(90 - arcsine(cosA));
  sinA = store(sin(A * kDegree));
  tanA = store(tan(A * kDegree));
  sinB = store((b * sinA) / a);
  const Real cosB_from_sides = store(((pow2(a) + pow2(c)) - pow2(b)) / ((c * 2) * a));
  if (cosB_from_sides <= -1 || cosB_from_sides >= 1) {
    showNoSolution();
    return;
  }
  B = store(90 - arcsine(cosB_from_sides));
  tanB = store(tan(B * kDegree));
  cosB = store(cos(B * kDegree));
  C = store(180 - (A + B));
  // Flat at the precision of a real: the two angles found from their
  // cosines leave no room for the third.
  if (C <= 0) {
    showNoSolution();
    return;
  }
  sinC = store(sin(C * kDegree));
  cosC = store(cos(C * kDegree));
  tanC = store(tan(C * kDegree));
  t.area = store(((a * b) * sinC) / 2);
  // The rule every case ends with; angles from cosines that the checks above
  // keep off 1 and -1 stay clear of 0 and 180.
  if (!passesResultRange(c_, {a, b, c}, {A, B, C}, 180)) return;

  applyRightAngleNotice({A, B, C});
  applyEquilateralNotice(t);

  // The values appear in the current colour: 12 after the right-triangle
  // notice, 15 otherwise. The sides stay as typed.
  for (Vertex v : {kA, kB, kC}) showValue(angleField(v), t.angle[v]);
  showRatiosAndArea(t);
}

}  // namespace angulon
