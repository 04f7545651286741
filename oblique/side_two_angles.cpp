// One side and two angles known: the third angle from the angle sum, the
// other sides from the law of sines.

#include "common/solvers.h"
#include "oblique/gensolve.h"

namespace angulon::oblique {

struct SideTwoAnglesCase {
  Vertex side;  // the known side s, opposite the angle S at the same vertex
  int side_colour;
  Vertex first_angle;  // P
  int first_colour;
  Vertex second_angle;  // Q
  int second_colour;
  Vertex third_angle;  // R, computed
  int third_column;    // where R is shown
  // Case 04 computes the second angle anew from the other two before it is
  // used, and uses it in place of the entered one.
  bool recomputes_second_angle = false;
};

namespace {

constexpr SideTwoAnglesCase kCase02 = {kA, 9, kA, 13, kB, 10, kC, 63};
constexpr SideTwoAnglesCase kCase03 = {kA, 9, kA, 13, kC, 10, kB, 63};
constexpr SideTwoAnglesCase kCase04 = {kA, 9, kB, 14, kC, 11, kA, 64, true};
constexpr SideTwoAnglesCase kCase11 = {kB, 12, kA, 13, kB, 14, kC, 63};
constexpr SideTwoAnglesCase kCase12 = {kB, 12, kA, 13, kC, 11, kB, 63};
constexpr SideTwoAnglesCase kCase13 = {kB, 12, kB, 14, kC, 10, kA, 63};
constexpr SideTwoAnglesCase kCase17 = {kC, 10, kA, 13, kB, 14, kC, 64};
constexpr SideTwoAnglesCase kCase18 = {kC, 10, kA, 13, kC, 11, kB, 63};
constexpr SideTwoAnglesCase kCase19 = {kC, 10, kB, 14, kC, 11, kA, 63};

}  // namespace
}  // namespace angulon::oblique

namespace angulon {

using namespace oblique;

void GenSolve::solveCase02() {
  solveSideTwoAngles(kCase02);
}
void GenSolve::solveCase03() {
  solveSideTwoAngles(kCase03);
}
void GenSolve::solveCase04() {
  solveSideTwoAngles(kCase04);
}
void GenSolve::solveCase11() {
  solveSideTwoAngles(kCase11);
}
void GenSolve::solveCase12() {
  solveSideTwoAngles(kCase12);
}
void GenSolve::solveCase13() {
  solveSideTwoAngles(kCase13);
}
void GenSolve::solveCase17() {
  solveSideTwoAngles(kCase17);
}
void GenSolve::solveCase18() {
  solveSideTwoAngles(kCase18);
}
void GenSolve::solveCase19() {
  solveSideTwoAngles(kCase19);
}

void GenSolve::solveSideTwoAngles(const SideTwoAnglesCase& m) {
  Triangle t;
  Real& s = t.side[m.side];
  Real& P = t.angle[m.first_angle];
  Real& Q = t.angle[m.second_angle];
  Real& R = t.angle[m.third_angle];

  s = readEntry(sideField(m.side), m.side_colour, Entry::kLine);
  if (!passesPositiveEntry(s)) return;
  P = readEntry(angleField(m.first_angle), m.first_colour, Entry::kLine);
  if (!passesPositiveEntry(P) || !passesAngleRange(P)) return;
  Q = readEntry(angleField(m.second_angle), m.second_colour, Entry::kLine);
  if (!passesPositiveEntry(Q) || !passesAngleRange(Q)) return;

  // Two angles that leave nothing for the third make no triangle.
  R = store(180 - (P + Q));
  if (R <= 0) {
    c_.setColour(15);
    showAngleRangeError();
    return;
  }
  if (m.recomputes_second_angle) Q = store(180 - (R + P));

  for (Vertex v : {kA, kB, kC}) {
    t.sine[v] = store(sin(t.angle[v] * kDegree));
    t.cosine[v] = store(cos(t.angle[v] * kDegree));
    t.tangent[v] = store(tan(t.angle[v] * kDegree));
  }
  for (Vertex x : {kA, kB, kC}) {
    if (x != m.side) t.side[x] = store((s * t.sine[x]) / t.sine[m.side]);
  }
  t.area = store(((t.side[kA] * t.side[kB]) * t.sine[kC]) / 2);
  // Two angles too small to change 180 at the precision of a real leave the
  // third all of it; case 04's angle computed anew can be lost in the
  // rounding of the other two; a side can underflow to 0.
  if (!passesResultRange(c_, {t.side[kA], t.side[kB], t.side[kC]}, {P, Q, R}, 180)) return;

  applyRightAngleNotice({R});
  applyEquilateralNotice(t);

  c_.setColour(15);
  showValue({angleField(m.third_angle).row, m.third_column}, R);
  for (Vertex x : {kA, kB, kC}) {
    if (x != m.side) showValue(sideField(x), t.side[x]);
  }
  showRatiosAndArea(t);
}

}  // namespace angulon
