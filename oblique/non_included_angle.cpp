// Two sides and an angle opposite one of them known: the angle opposite the
// other side from the law of sines, the third angle from the angle sum, the
// third side from the law of sines.

#include "common/solvers.h"
#include "oblique/gensolve.h"

namespace angulon::oblique {

// One of the three entries: its quantity's vertex, colour and kind of input.
struct KnownEntry {
  Vertex vertex;
  int colour;
  Entry entry;
};

struct NonIncludedAngleCase {
  KnownEntry first_side;
  KnownEntry second_side;
  KnownEntry angle;    // K, opposite the known side o
  Vertex other_side;   // s, opposite the computed angle X
  Vertex third_angle;  // T, opposite the third side
  // The known side the third side is found from by the law of sines.
  Vertex third_side_from;
  // The computed angle shown first: X or T.
  Vertex shown_first;
};

namespace {

constexpr Entry kLine = Entry::kLine;
constexpr Entry kNumber = Entry::kNumber;

constexpr NonIncludedAngleCase kCase05 = {
    {kA, 9, kLine}, {kB, 13, kLine}, {kA, 10, kNumber}, kB, kC, kA, kC};
constexpr NonIncludedAngleCase kCase06 = {
    {kA, 9, kNumber}, {kB, 13, kNumber}, {kB, 14, kNumber}, kA, kC, kA, kC};
constexpr NonIncludedAngleCase kCase08 = {
    {kA, 9, kLine}, {kC, 10, kLine}, {kA, 13, kLine}, kC, kB, kA, kC};
constexpr NonIncludedAngleCase kCase10 = {
    {kA, 9, kNumber}, {kC, 10, kNumber}, {kC, 11, kNumber}, kA, kB, kA, kA};
constexpr NonIncludedAngleCase kCase15 = {
    {kB, 12, kNumber}, {kC, 10, kNumber}, {kB, 10, kNumber}, kC, kA, kB, kA};
constexpr NonIncludedAngleCase kCase16 = {
    {kB, 12, kNumber}, {kC, 10, kNumber}, {kC, 11, kNumber}, kB, kA, kC, kA};

}  // namespace
}  // namespace angulon::oblique

namespace angulon {

using namespace oblique;

void GenSolve::solveCase05() {
  solveNonIncludedAngle(kCase05);
}
void GenSolve::solveCase06() {
  solveNonIncludedAngle(kCase06);
}
void GenSolve::solveCase08() {
  solveNonIncludedAngle(kCase08);
}
void GenSolve::solveCase10() {
  solveNonIncludedAngle(kCase10);
}
void GenSolve::solveCase15() {
  solveNonIncludedAngle(kCase15);
}
void GenSolve::solveCase16() {
  solveNonIncludedAngle(kCase16);
}

void GenSolve::solveNonIncludedAngle(const NonIncludedAngleCase& m) {
  Triangle t;
  const Vertex k = m.angle.vertex;
  const Vertex x = m.other_side;
  const Vertex tv = m.third_angle;
  const Real& o = t.side[k];
  const Real& s = t.side[x];
  Real& K = t.angle[k];
  Real& X = t.angle[x];
  Real& T = t.angle[tv];
  Real& sinK = t.sine[k];
  Real& sinX = t.sine[x];
  Real& sinT = t.sine[tv];

  for (const KnownEntry& e : {m.first_side, m.second_side}) {
    t.side[e.vertex] = readEntry(sideField(e.vertex), e.colour, e.entry);
    if (!passesPositiveEntry(t.side[e.vertex])) return;
  }
  K = readEntry(angleField(k), m.angle.colour, m.angle.entry);
  if (!passesPositiveEntry(K) || !passesAngleRange(K)) return;

  sinK = store(sin(K * kDegree));
  t.cosine[k] = store(cos(K * kDegree));
  t.tangent[k] = store(tan(K * kDegree));

  // A sine of 1 or more: the side s is too long for o to reach across, or
  // the angle at X would be a right one.
  sinX = store(s * sinK / o);
  if (sinX >= 1) {
    showNoSolution();
    return;
  }
  const Real X1 = store(arcsine(sinX));

  const Vertex from = m.third_side_from;
  Real& third_side = t.side[tv];
  T = store(180 - (K + X1));
  sinT = store(sin(T * kDegree));
  third_side = store(t.side[from] * sinT / t.sine[from]);
  // The ambiguous case: the known angle faces the shorter known side, and
  // both X1 and its supplement fit. The triangle with the obtuse X is taken.
  if (X1 > K && s > o) {
    X = store(180 - X1);
    T = store(180 - (K + X));
    sinT = store(sin(T * kDegree));
    third_side = store(t.side[from] * sinT / t.sine[from]);
  } else {
    X = X1;
  }
  // A sine that underflows leaves X at 0. The supplement of an X1 too small
  // to change 180 at the precision of a real is 180, and the T it leaves is
  // below 0: that is a triangle lost in rounding, judged before the test
  // below would take it for none.
  if (!passesResultRange(c_, {}, {X}, 180)) return;
  // An obtuse K must face the longest side. When it does not, no room is
  // left for the third angle; with two equal sides the rounded arcsine may
  // still leave a sliver of an angle, so the sides are compared too.
  if (T <= 0 || (K > 90 && s >= o)) {
    showNoSolution();
    return;
  }
  // The cosine and tangent of the final X: an obtuse X has a negative
  // cosine and tangent.
  t.cosine[x] = store(cos(X * kDegree));
  t.tangent[x] = store(tan(X * kDegree));
  t.cosine[tv] = store(cos(T * kDegree));
  t.tangent[tv] = store(tan(T * kDegree));
  t.area = store(t.side[kA] * t.side[kB] * t.sine[kC] / 2);
  // K and X too small to change 180 leave T all of it; the third side can
  // underflow to 0.
  if (!passesResultRange(c_, {t.side[kA], t.side[kB], t.side[kC]}, {K, X, T}, 180)) return;

  applyRightAngleNotice({X, T});
  applyEquilateralNotice(t);

  c_.setColour(15);
  const Vertex shown_second = m.shown_first == x ? tv : x;
  showValue(angleField(m.shown_first), t.angle[m.shown_first]);
  showValue(angleField(shown_second), t.angle[shown_second]);
  showValue(sideField(tv), third_side);
  showRatiosAndArea(t);
}

}  // namespace angulon
