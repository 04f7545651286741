#pragma once

#include <array>
#include <initializer_list>
#include <string>

#include "common/quantities.h"
#include "console/console.h"
#include "console/real.h"

namespace angulon {

namespace oblique {

// The vertices of the triangle; side a lies opposite A, and so on. The
// values of a case are kept in arrays indexed by vertex.
enum Vertex : int { kA = 0, kB = 1, kC = 2 };

// A fixed text position of the result screen at which a quantity is entered
// and later shown.
struct ValueField {
  int row;
  int column;
};

// The value fields. Sides and angles stand in rows 14 to 16, the sine,
// cosine and tangent of each angle in rows 20 to 22 under its captions.
constexpr ValueField sideField(Vertex v) {
  return {14 + v, 23};
}
constexpr ValueField angleField(Vertex v) {
  return {14 + v, 63};
}
constexpr ValueField sineField(Vertex v) {
  return {20, 13 + 26 * v};
}
constexpr ValueField cosineField(Vertex v) {
  return {21, 13 + 26 * v};
}
constexpr ValueField tangentField(Vertex v) {
  return {22, 13 + 26 * v};
}
inline constexpr ValueField kAreaField = {18, 38};

// The colours of the sides a, b and c on the menu and the result screen.
inline constexpr std::array<int, 3> kSideColour = {kSideA.colour, kSideB.colour, kSideC.colour};

// How an entry is read: a typed line turned into a number by valueOf (with
// or without the cursor shape given to locate), or line input of a number,
// which asks again by itself until the text is one.
enum class Entry { kLine, kLineShowingCursor, kNumber };

// The member tables of the case families, one per family file.
struct SideTwoAnglesCase;
struct IncludedAngleCase;
struct NonIncludedAngleCase;

}  // namespace oblique

// The program `gensolve.agn`: the oblique-triangle solver. The user picks
// one of nineteen combinations of three known values; the case reads them at
// the value fields of the result screen and shows the other sides and
// angles, the sine, cosine and tangent of each angle and the area.
class GenSolve {
 public:
  explicit GenSolve(Console& console) : c_(console) {}

  // The main loop: knowns menu, case, more-calculations prompt, until the
  // user leaves for the main menu or ends the package.
  void run();

  void showKnownsMenu();
  void showResultScreen();
  void showSelectionError();
  void showFarewell();

  // The message screens of a case that cannot go on; each clears the screen.
  void showEntryError();
  void showAngleRangeError();
  void showTriangleInequalityError();
  void showNoSolution();
  // The notices drawn as a band over the result screen; the case goes on.
  // The right-triangle notice leaves colour 12, the equilateral one 15.
  void showRightTriangleNotice();
  void showEquilateralNotice();

  void solveCase01();  // a, b, c
  void solveCase02();  // a, alpha, beta
  void solveCase03();  // a, alpha, tau
  void solveCase04();  // a, beta, tau
  void solveCase05();  // a, b, alpha
  void solveCase06();  // a, b, beta
  void solveCase07();  // a, b, tau
  void solveCase08();  // a, c, alpha
  void solveCase09();  // a, c, beta
  void solveCase10();  // a, c, tau
  void solveCase11();  // b, alpha, beta
  void solveCase12();  // b, alpha, tau
  void solveCase13();  // b, beta, tau
  void solveCase14();  // b, c, alpha
  void solveCase15();  // b, c, beta
  void solveCase16();  // b, c, tau
  void solveCase17();  // c, alpha, beta
  void solveCase18();  // c, alpha, tau
  void solveCase19();  // c, beta, tau

 private:
  // The values of one run of a case, by vertex; all 0 at its start.
  struct Triangle {
    std::array<Real, 3> side{};
    std::array<Real, 3> angle{};
    std::array<Real, 3> sine{};
    std::array<Real, 3> cosine{};
    std::array<Real, 3> tangent{};
    Real area{};
  };

  // The case families.
  void solveThreeSides();
  void solveSideTwoAngles(const oblique::SideTwoAnglesCase& member);
  void solveIncludedAngle(const oblique::IncludedAngleCase& member);
  void solveNonIncludedAngle(const oblique::NonIncludedAngleCase& member);

  // Reads an entry at its field in its colour after the "? " mark.
  Real readEntry(oblique::ValueField field, int colour, oblique::Entry entry);
  // Prints a value's display form at its field.
  void showValue(oblique::ValueField field, Real value);
  // The sine, cosine and tangent of the three angles, then the area.
  void showRatiosAndArea(const Triangle& t);

  // The validation rules. Each returns whether the value passes; when it
  // does not, its message screen has been shown and the case is to end.
  bool passesPositiveEntry(Real value);
  bool passesAngleRange(Real angle);
  // The notice rules; the case goes on either way.
  void applyRightAngleNotice(std::initializer_list<Real> computed_angles);
  void applyEquilateralNotice(const Triangle& t);

  Console& c_;
  int loop_flag_ = 1;
  std::string answer_;
};

}  // namespace angulon
