// Two sides and the angle between them known: the angle opposite the first
// side from its tangent, the third angle from the angle sum, the third side
// from the law of sines.

#include "common/solvers.h"
#include "oblique/gensolve.h"

namespace angulon::oblique {

struct IncludedAngleCase {
  Vertex first_side;  // s1, opposite the first computed angle Y
  int first_colour;
  Vertex second_side;  // s2
  int second_colour;
  Vertex known_angle;  // X, between s1 and s2 and opposite the third side
  int angle_colour;
  Vertex third_angle;  // Z
  // The known side the third side is found from by the law of sines.
  Vertex third_side_from;
};

namespace {

constexpr IncludedAngleCase kCase07 = {kA, 9, kB, 13, kC, 11, kB, kA};
constexpr IncludedAngleCase kCase09 = {kA, 9, kC, 10, kB, 10, kC, kC};
constexpr IncludedAngleCase kCase14 = {kB, 12, kC, 10, kA, 13, kC, kB};

}  // namespace
}  // namespace angulon::oblique

namespace angulon {

using namespace oblique;

void GenSolve::solveCase07() {
  solveIncludedAngle(kCase07);
}
void GenSolve::solveCase09() {
  solveIncludedAngle(kCase09);
}
void GenSolve::solveCase14() {
  solveIncludedAngle(kCase14);
}

void GenSolve::solveIncludedAngle(const IncludedAngleCase& m) {
  Triangle t;
  const Vertex y = m.first_side;
  const Vertex z = m.third_angle;
  const Vertex x = m.known_angle;
  Real& s1 = t.side[m.first_side];
  Real& s2 = t.side[m.second_side];
  Real& X = t.angle[x];
  Real& Y = t.angle[y];
  Real& Z = t.angle[z];
  Real& sinX = t.sine[x];
  Real& sinY = t.sine[y];
  Real& sinZ = t.sine[z];

  s1 = readEntry(sideField(m.first_side), m.first_colour, Entry::kLine);
  if (!passesPositiveEntry(s1)) return;
  s2 = readEntry(sideField(m.second_side), m.second_colour, Entry::kLine);
  if (!passesPositiveEntry(s2)) return;
  X = readEntry(angleField(x), m.angle_colour, Entry::kLine);
  if (!passesPositiveEntry(X) || !passesAngleRange(X)) return;

  // An angle whose sine rounds to 1 is a right angle to the precision of a
  // real.
  sinX = store(sin(X * kDegree));
  if (sinX >= 1) {
    showNoSolution();
    return;
  }
  t.cosine[x] = store(cos(X * kDegree));
  t.tangent[x] = store(tan(X * kDegree));

  // The difference is kept as computed: it is tested and divided by without
  // rounding. Its sign tells on which side of the foot of the altitude the
  // first computed angle lies; 0 would make it a right angle.
  const Wide d = s2 - s1 * t.cosine[x];
  if (exact(d) == 0) {
    showNoSolution();
    return;
  }
  const Real tangent_y = store(s1 / d * sinX);
  const Real Y0 = store(atn(tangent_y) * kRadian);
  sinY = store(sin(Y0 * kDegree));
  if (exact(abs(sinY)) >= 1) {
    showNoSolution();
    return;
  }
  // A negative difference makes the first computed angle obtuse: the
  // arctangent gave its supplement's negative.
  if (exact(d) < 0) {
    Y = store(arcsine(sinY) + 180);
    sinY = store(abs(sin(Y * kDegree)));
  } else {
    Y = Y0;
  }
  Z = store(180 - (Y + X));
  sinZ = store(sin(Z * kDegree));
  if (sinZ >= 1 || Z <= 0) {
    showNoSolution();
    return;
  }
  t.cosine[z] = store(cos(Z * kDegree));
  t.tangent[z] = store(tan(Z * kDegree));

  const Vertex from = m.third_side_from;
  t.side[x] = store(t.side[from] * sinX / t.sine[from]);
  t.cosine[y] = store(cos(Y * kDegree));
  t.tangent[y] = store(tan(Y * kDegree));
  t.area = store(t.side[kA] * t.side[kB] * t.sine[kC] / 2);
  // Two angles too small to change 180 at the precision of a real leave Z
  // all of it; a tangent or a side that underflows leaves an angle or a side
  // of 0.
  if (!passesResultRange(c_, {t.side[kA], t.side[kB], t.side[kC]}, {X, Y, Z}, 180)) return;

  applyRightAngleNotice({Y, Z});
  applyEquilateralNotice(t);

  c_.setColour(15);
  showValue(angleField(y), Y);
  showValue(angleField(z), Z);
  showValue(sideField(x), t.side[x]);
  showRatiosAndArea(t);
}

}  // namespace angulon
