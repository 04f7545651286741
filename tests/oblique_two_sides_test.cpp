// The oblique solver's cases of two sides and an angle (included or not),
// and a property test over all nineteen cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/oblique_fixture.h"

namespace angulon::oblique_test {
namespace {

// Display forms that the user sees, independent of the model.
struct ShownRow {
  int case_number;
  Texts texts;
  std::vector<std::pair<Place, std::string>> shown;
};

void expectShownForms(const std::vector<ShownRow>& rows) {
  for (const ShownRow& row : rows) {
    SCOPED_TRACE(caseName(row.case_number, row.texts));
    const ScriptRun run = runSolver(caseScript(row.case_number, row.texts) + "{Shot end}");
    for (const auto& [place, text] : row.shown) {
      EXPECT_EQ(check(run.shot("end"), place, text, 15), "");
    }
  }
}

// ---------------------------------------------------------------------------
// Two sides and the included angle: cases 07, 09, 14

TEST(ObliqueIncludedAngle, ValuesAndChecks) {
  expectRows({
      {7, {"4", "5", "60"}, Message::kNone},
      {7, {"10", "3", "30"}, Message::kNone},  // the first side the longer
      {7, {"10", "3", "70"}, Message::kNone},
      {7, {"5", "4.5", "30"}, Message::kNone},
      {7, {"1", "10", "10"}, Message::kNone},  // obtuse at B
      {7, {"2.5", "2.5", "120"}, Message::kNone},
      {9, {"7", "5", "40"}, Message::kNone},
      {9, {"10", "3", "70"}, Message::kNone},
      {9, {"3", "10", "25"}, Message::kNone},
      {9, {"6", "2", "150"}, Message::kNone},
      {14, {"6", "9", "110"}, Message::kNone},
      {14, {"9", "4", "50"}, Message::kNone},
      {14, {"1", "1", "60"}, Message::kNone},  // equilateral by its sides
      {14, {"0.03", "12345", "0.5"}, Message::kNone},
      // A right angle at the first computed angle.
      {14, {"2", "1", "60"}, Message::kNoSolution},
      {7, {"2", "1", "60"}, Message::kNoSolution},
      // A right angle at the third angle: its sine is 1.
      {7, {"1", "2", "60"}, Message::kNoSolution},
      {9, {"1", "2", "60"}, Message::kNoSolution},
      // A known angle whose sine is 1 in single precision.
      {9, {"5", "7", "89.99"}, Message::kNoSolution},
      {14, {"5", "7", "89.99"}, Message::kNoSolution},
      {7, {"5", "7", "89.99"}, Message::kNoSolution},
      {7, {"5", "7", "90.01"}, Message::kNoSolution},
      // The first computed angle within rounding of 90 on the other side.
      {7, {"2", "0.99999", "60"}, Message::kNoSolution},
      // The second side so small that the third angle comes out 0.
      {9, {"1", "1E-8", "30"}, Message::kNoSolution},
      {7, {"0"}, Message::kEntryError},
      {9, {"-2"}, Message::kEntryError},
      {14, {"x"}, Message::kEntryError},
      {7, {"4", "0"}, Message::kEntryError},
      {9, {"4", "5", "0"}, Message::kEntryError},
      {14, {"4", "5", "abc"}, Message::kEntryError},
      {9, {"4", "5", "90"}, Message::kAngleRange},
      {14, {"4", "5", "180"}, Message::kAngleRange},
      {7, {"4", "5", "250"}, Message::kAngleRange},
  });
}

TEST(ObliqueIncludedAngle, ShownForms) {
  expectShownForms({
      {7,
       {"10", "3", "70"},
       {{angleField(kA), " 92.56041 "},
        {angleField(kB), " 17.43959 "},
        {sideField(kC), " 9.406317 "}}},
      {7,
       {"5", "4.5", "30"},
       {{angleField(kA), " 86.11277 "},
        {angleField(kB), " 63.88723 "},
        {sideField(kC), " 2.505765 "}}},
      {7,
       {"10", "3", "30"},
       {{angleField(kA), " 138.5442 "},
        {angleField(kB), " 11.45584 "},
        {sideField(kC), " 7.552384 "},
        {kAreaField, " 7.5 "}}},
      {7,
       {"1", "10", "10"},
       {{angleField(kA), " 1.103479 "},
        {angleField(kB), " 168.8965 "},
        {sideField(kC), " 9.016866 "}}},
      {7,
       {"4", "5", "60"},
       {{angleField(kA), " 49.1066 "},
        {angleField(kB), " 70.8934 "},
        {sideField(kC), " 4.582576 "},
        {kAreaField, " 8.660254 "}}},
      {14,
       {"1", "1", "60"},
       {{sideField(kA), " 1 "}, {angleField(kB), " 60 "}, {angleField(kC), " 60 "}}},
  });
  // The signs of an obtuse angle's cosine and tangent.
  for (const auto& [case_number, texts, vertex] :
       {std::tuple{7, Texts{"1", "10", "10"}, kB}, std::tuple{7, Texts{"10", "3", "30"}, kA},
        std::tuple{9, Texts{"6", "2", "150"}, kB}}) {
    SCOPED_TRACE(caseName(case_number, texts));
    const ScriptRun run = runSolver(caseScript(case_number, texts) + "{Shot end}");
    EXPECT_LT(shownNumber(run.shot("end"), cosineField(vertex)).value_or(1), 0);
    EXPECT_LT(shownNumber(run.shot("end"), tangentField(vertex)).value_or(1), 0);
    EXPECT_GT(shownNumber(run.shot("end"), sineField(vertex)).value_or(-1), 0);
  }
}

TEST(ObliqueIncludedAngle, EquilateralBySidesShowsTheNoticeThenTheValues) {
  const ScriptRun run = runSolver(caseScript(14, Texts{"1", "1", "60"}) + "{Shot end}");
  const ColourRaster& r = run.shot("end");
  EXPECT_EQ(checkText(r, 9, 26, "This is an EQUILATERAL TRIANGLE!", 10), "");
  EXPECT_EQ(r.at(64, 100), 13);
  EXPECT_EQ(check(r, sideField(kA), " 1 ", 15), "");
}

// ---------------------------------------------------------------------------
// Two sides and an angle opposite one of them: cases 05, 06, 08, 10, 15, 16

TEST(ObliqueNonIncludedAngle, ValuesAndChecks) {
  expectRows({
      {5, {"5", "4", "30"}, Message::kNone},
      {5, {"4", "5", "30"}, Message::kNone},  // the ambiguous case: the obtuse B
      {10, {"5", "4", "30"}, Message::kNone},
      {5, {"5", "5", "40"}, Message::kNone},  // isosceles
      {5, {"7", "3", "130"}, Message::kNone},
      {6, {"4", "6", "100"}, Message::kNone},
      {6, {"7", "5", "35"}, Message::kNone},
      {8, {"9", "6", "50"}, Message::kNone},
      {8, {"6", "9", "30"}, Message::kNone},
      {10, {"2", "8", "20"}, Message::kNone},
      {15, {"8", "5", "70"}, Message::kNone},
      {15, {"7", "8", "40"}, Message::kNone},
      {16, {"3", "7", "120"}, Message::kNone},
      {16, {"5", "4", "50"}, Message::kNone},
      {16, {"0.5", "250", "0.25"}, Message::kNone},
      // A right angle at the third angle: the notice, then the values.
      {5, {"1.7320508", "1", "60"}, Message::kNone},
      {8, {"1.7320508", "1", "60"}, Message::kNone},
      // No triangle: the side opposite the angle too short.
      {5, {"1", "2", "30"}, Message::kNoSolution},  // right angle at B
      {5, {"3", "4", "60"}, Message::kNoSolution},
      {10, {"9", "1", "45"}, Message::kNoSolution},
      {15, {"2", "9", "120"}, Message::kNoSolution},
      // An obtuse known angle opposite the shorter or an equal side.
      {5, {"5", "5.5", "120"}, Message::kNoSolution},
      {16, {"6", "5", "95"}, Message::kNoSolution},
      {6, {"6", "5", "140"}, Message::kNoSolution},
      {5, {"5", "4", "90"}, Message::kAngleRange},
      {8, {"5", "4", "180"}, Message::kAngleRange},
      {10, {"5", "4", "200"}, Message::kAngleRange},
      {5, {"0"}, Message::kEntryError},
      {8, {"3", "-1"}, Message::kEntryError},
      {8, {"3", "4", "x"}, Message::kEntryError},
      {5, {"abc"}, Message::kEntryError},
      {15, {"3", "4", "0"}, Message::kEntryError},
      {16, {"-3"}, Message::kEntryError},
  });
}

// An obtuse angle facing one of two equal sides leaves no room for a
// third angle: no triangle exists, whatever the last digit of the arcsine.
TEST(ObliqueNonIncludedAngle, ObtuseAngleFacingOneOfTwoEqualSidesHasNoTriangle) {
  const struct {
    int case_number;
    Texts texts;
  } rows[] = {
      {5, {"5", "5", "95"}},  {5, {"5", "5", "100"}},  {5, {"5", "5", "120"}},
      {8, {"3", "3", "130"}}, {15, {"2", "2", "150"}}, {16, {"7", "7", "170"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(caseName(row.case_number, row.texts));
    const ScriptRun run = runSolver(caseScript(row.case_number, row.texts) + "{Shot end}");
    const ColourRaster& r = run.shot("end");
    EXPECT_EQ(shownMessage(r), Message::kNoSolution)
        << "third angle shown as " << textAt(r, 14, 63, 14) << "|" << textAt(r, 15, 63, 14) << "|"
        << textAt(r, 16, 63, 14);
  }
}

TEST(ObliqueNonIncludedAngle, ShownForms) {
  expectShownForms({
      {5,
       {"5", "5", "40"},
       {{angleField(kB), " 40 "}, {angleField(kC), " 100 "}, {sideField(kC), " 7.660444 "}}},
      // The arcsine angle comes out exactly the known angle: no supplement.
      {5,
       {"1.9999999", "2", "4.25147"},
       {{angleField(kB), " 4.25147 "},
        {angleField(kC), " 171.4971 "},
        {sideField(kC), " 3.988996 "}}},
  });
  // The approximate values of the worked examples.
  const struct {
    int case_number;
    Texts texts;
    Place place;
    double value;
  } rows[] = {
      {5, {"5", "4", "30"}, angleField(kB), 23.5782},
      {5, {"5", "4", "30"}, angleField(kC), 126.4218},
      {5, {"5", "4", "30"}, sideField(kC), 8.0467},
      {5, {"5", "4", "30"}, kAreaField, 8.0467},
      {5, {"4", "5", "30"}, angleField(kB), 141.3178},
      {5, {"4", "5", "30"}, angleField(kC), 8.6822},
      {5, {"4", "5", "30"}, sideField(kC), 1.2076},
      {5, {"4", "5", "30"}, kAreaField, 1.5095},
      // B is obtuse: its cosine and tangent are negative.
      {5, {"4", "5", "30"}, cosineField(kB), -0.7806},
      {5, {"4", "5", "30"}, tangentField(kB), -0.8006},
      {10, {"5", "4", "30"}, angleField(kA), 141.3178},
      {10, {"5", "4", "30"}, angleField(kB), 8.6822},
      {10, {"5", "4", "30"}, sideField(kB), 1.2076},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(caseName(row.case_number, row.texts) + " at " + std::to_string(row.place.row) +
                 "," + std::to_string(row.place.column));
    const ScriptRun run = runSolver(caseScript(row.case_number, row.texts) + "{Shot end}");
    EXPECT_NEAR(shownNumber(run.shot("end"), row.place).value_or(0), row.value, 1e-4);
  }
}

// The members that read a number ask again by themselves; the others take
// letters as 0.
TEST(ObliqueNonIncludedAngle, AnEntryThatIsNoNumberIsAskedAgain) {
  const struct {
    int case_number;
    int entry;  // which entry is typed wrongly first
    const char* wrong;
    const char* message;
  } rows[] = {
      {6, 0, "abc", "Redo from start"},  {6, 1, "12abc", "Redo from start"},
      {10, 1, "x", "Redo from start"},   {15, 2, "B", "Redo from start"},
      {16, 0, "1,2", "Redo from start"}, {5, 2, "sixty", "Redo from start"},
      {6, 0, "1E39", "Overflow"},        {10, 2, "1E39", "Overflow"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("case " + std::to_string(row.case_number) + ", entry " +
                 std::to_string(row.entry + 1) + ": " + row.wrong);
    const Known& e = kCases[row.case_number].entries[row.entry];
    const Texts texts = row.case_number == 15   ? Texts{"8", "5", "70"}
                        : row.case_number == 16 ? Texts{"3", "7", "120"}
                                                : Texts{"5", "4", "30"};
    std::string script = row.case_number < 10 ? "0" : "";
    script += std::to_string(row.case_number);
    for (int i = 0; i < 3; ++i) {
      if (i == row.entry) script += std::string(row.wrong) + "{Enter}{Shot redo}";
      script += texts[i] + "{Enter}";
    }
    const ScriptRun run = runSolver(script + "{Shot end}N{Enter}");
    EXPECT_TRUE(handedToMainMenu(run));
    // The entry's row, then one empty row, the message (after Overflow
    // "Redo from start" on the next row), and the "? " mark again.
    const Place field = entryField(e);
    const bool overflow = std::string(row.message) == "Overflow";
    const ColourRaster& redo = run.shot("redo");
    EXPECT_EQ(check(redo, field, std::string("? ") + row.wrong, e.colour), "");
    EXPECT_EQ(checkText(redo, field.row + 2, 1, row.message, e.colour), "");
    if (overflow) {
      EXPECT_EQ(checkText(redo, field.row + 3, 1, "Redo from start", e.colour), "");
    }
    const int again = field.row + (overflow ? 4 : 3);
    EXPECT_EQ(checkText(redo, again, 1, "? ", e.colour), "");
    // The value typed again counts, and the case solves.
    const ColourRaster& end = run.shot("end");
    EXPECT_EQ(checkText(end, again, 1, "? " + texts[row.entry], e.colour), "");
    EXPECT_EQ(shownMessage(end), Message::kNone);
    const Solved solved = solveCase(row.case_number, texts);
    EXPECT_EQ(check(end, kAreaField, shownForm(solved.area), 15), "");
  }
}

// ---------------------------------------------------------------------------
// Every case: whenever values are shown they form a triangle; whenever no
// triangle exists, a message says so.

struct Trial {
  Texts texts;
  Message expected;  // kNone: a triangle exists
};

std::string typed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

double radians(double degrees) {
  return degrees * std::numbers::pi / 180;
}

class TrialMaker {
 public:
  explicit TrialMaker(unsigned seed) : rng_(seed) {}

  double uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(rng_);
  }
  // No angle under 5 degrees or within 3 degrees of a right angle, where the
  // solvers' arcsines lose their precision or a right angle is refused.
  double angleAwayFromRight(double low, double high) {
    for (;;) {
      const double a = uniform(low, high);
      if (std::fabs(a - 90) > 3) return a;
    }
  }

  // The entries of a case for a triangle that exists.
  Texts triangle(const CaseKnowns& knowns) {
    double angles[3];
    for (;;) {
      angles[0] = angleAwayFromRight(5, 170);
      angles[1] = angleAwayFromRight(5, 175 - angles[0]);
      angles[2] = 180 - angles[0] - angles[1];
      if (angles[2] >= 5 && std::fabs(angles[2] - 90) > 3) break;
    }
    const double scale = std::pow(10.0, uniform(-2, 3));
    Texts texts;
    for (int i = 0; i < 3; ++i) {
      const Known& e = knowns.entries[i];
      texts[i] = typed(e.angle ? angles[e.vertex] : scale * std::sin(radians(angles[e.vertex])));
    }
    return texts;
  }

  // Entries for which no triangle exists, and the message the case gives,
  // or nothing for a family where every entry fits a triangle.
  std::optional<Trial> noTriangle(const CaseKnowns& knowns) {
    const double scale = std::pow(10.0, uniform(-2, 3));
    Texts texts;
    switch (knowns.family) {
      case Family::kThreeSides: {
        double sides[3] = {scale * uniform(0.2, 1), scale * uniform(0.2, 1), 0};
        sides[2] = (sides[0] + sides[1]) * uniform(1.01, 1.5);
        const int longest = static_cast<int>(uniform(0, 3)) % 3;
        std::swap(sides[2], sides[longest]);
        for (int i = 0; i < 3; ++i) texts[i] = typed(sides[i]);
        return Trial{texts, Message::kTriangleInequality};
      }
      case Family::kSideTwoAngles: {
        const double p = angleAwayFromRight(20, 170);
        const double q = angleAwayFromRight(180 - p + 0.5, 179.5);
        texts = {typed(scale), typed(p), typed(q)};
        return Trial{texts, Message::kAngleRange};
      }
      case Family::kIncludedAngle:
        return std::nullopt;
      case Family::kNonIncludedAngle: {
        const double k = angleAwayFromRight(10, 170);
        const double s = scale * uniform(0.2, 1), sin_k = std::sin(radians(k));
        // The side opposite the angle too short for any triangle, or, with
        // an obtuse angle, not longer than the other side.
        const double o = k > 90 && uniform(0, 1) < 0.5
                             ? s * (sin_k + (1 - sin_k) * uniform(0.1, 0.9))
                             : s * sin_k * uniform(0.3, 0.98);
        const int known = knowns.entries[2].vertex;
        for (int i = 0; i < 2; ++i) texts[i] = typed(knowns.entries[i].vertex == known ? o : s);
        texts[2] = typed(k);
        return Trial{texts, Message::kNoSolution};
      }
    }
    return std::nullopt;
  }

 private:
  std::mt19937 rng_;
};

// The quantities of a case as the screen shows them, the entries as typed.
struct Read {
  std::array<double, 3> side{}, angle{}, sine{}, cosine{}, tangent{};
  double area = 0;
  std::string problems;
};

Read readTriangle(const ColourRaster& r, int case_number, const Texts& texts) {
  test::Entered entered;
  const CaseKnowns& knowns = kCases[case_number];
  for (int i = 0; i < 3; ++i) {
    const Known& e = knowns.entries[i];
    (e.angle ? entered.angle : entered.side)[e.vertex] = std::strtod(texts[i].c_str(), nullptr);
  }
  const test::ShownTriangle shown = test::readTriangle(Solver::kOblique, case_number, r, entered);
  Read read;
  read.problems = shown.problems;
  read.area = static_cast<double>(shown.area);
  const auto take = [&](Place p, double& value, const char* name, int v) {
    if (const auto number = shownNumber(r, p)) {
      value = static_cast<double>(*number);
    } else {
      read.problems += std::string(" the ") + name + " " + kSideName[v] + " field shows no number;";
    }
  };
  for (int v : {kA, kB, kC}) {
    read.side[v] = static_cast<double>(shown.side[v]);
    read.angle[v] = static_cast<double>(shown.angle[v]);
    take(sineField(v), read.sine[v], "sine", v);
    take(cosineField(v), read.cosine[v], "cosine", v);
    take(tangentField(v), read.tangent[v], "tangent", v);
  }
  return read;
}

void expectTriangle(const Read& t) {
  ASSERT_EQ(t.problems, "");
  // Each shown value has seven digits, each computed one a few roundings to
  // single precision: the angles add up to 180 within the last digits shown,
  // and the law of cosines holds to a few parts in a million of the sides'
  // squares.
  EXPECT_NEAR(t.angle[kA] + t.angle[kB] + t.angle[kC], 180, 5e-4);
  const double squares =
      t.side[kA] * t.side[kA] + t.side[kB] * t.side[kB] + t.side[kC] * t.side[kC];
  for (int v : {kA, kB, kC}) {
    SCOPED_TRACE(std::string("at ") + "ABC"[v]);
    EXPECT_GT(t.side[v], 0);
    EXPECT_GT(t.angle[v], 0);
    const double p = t.side[(v + 1) % 3], q = t.side[(v + 2) % 3];
    const double law = p * p + q * q - 2 * p * q * std::cos(radians(t.angle[v]));
    EXPECT_LE(std::fabs(t.side[v] * t.side[v] - law), 5e-6 * squares)
        << "sides " << t.side[kA] << ", " << t.side[kB] << ", " << t.side[kC] << "; angles "
        << t.angle[kA] << ", " << t.angle[kB] << ", " << t.angle[kC];
    const double x = radians(t.angle[v]);
    EXPECT_NEAR(t.sine[v], std::sin(x), 2e-6);
    const double tolerance = 2e-6 * std::max(1.0, std::fabs(std::tan(x)));
    EXPECT_NEAR(t.cosine[v], std::cos(x), 2e-6);
    EXPECT_NEAR(t.tangent[v], std::tan(x), tolerance * 10);
  }
  const double area = t.side[kA] * t.side[kB] * std::sin(radians(t.angle[kC])) / 2;
  EXPECT_NEAR(t.area, area, 2e-5 * std::fabs(area));
}

TEST(ObliqueProperty, ShownTrianglesHoldTogetherAndMissingOnesGiveAMessage) {
  TrialMaker maker(20240611);
  constexpr int kTrialsPerCase = 40;
  for (int n = 1; n <= 19; ++n) {
    const CaseKnowns& knowns = kCases[n];
    for (int i = 0; i < kTrialsPerCase; ++i) {
      Trial trial{maker.triangle(knowns), Message::kNone};
      if (i % 4 == 3) {
        if (auto none = maker.noTriangle(knowns)) trial = *none;
      }
      SCOPED_TRACE(caseName(n, trial.texts));
      const ScriptRun run = runSolver(caseScript(n, trial.texts));
      // The script ends while the prompt waits.
      EXPECT_EQ(run.outcome.status, kStatusInputExhausted);
      const ColourRaster r = test::rasterOf(run.screen());
      EXPECT_EQ(promptProblems(r), "");
      EXPECT_EQ(shownMessage(r), trial.expected);
      if (trial.expected == Message::kNone && shownMessage(r) == Message::kNone) {
        expectTriangle(readTriangle(r, n, trial.texts));
      }
    }
  }
}

}  // namespace
}  // namespace angulon::oblique_test

namespace angulon::oblique_test {
namespace {

// Entries whose triangle is too thin for the precision of a real: an angle
// the case computes rounds to 180, case 04's third angle recomputed from the
// rounded others comes out 0 or less, or case 01's two angles from their
// cosines leave no room for the third. None shows a triangle.
TEST(ObliqueRounding, AnAngleLostInTheRoundingOfARealEndsTheCase) {
  const struct {
    int case_number;
    Texts texts;
    Message message;
  } rows[] = {
      {12, {"7858", "1.6537E-10", "3E-10"}, Message::kRange},
      {6, {"0.00197842", "14", "9.833E-9"}, Message::kRange},
      {9, {"1.21468E-38", "7.940331E-29", "1E-40"}, Message::kRange},
      {4, {"1", "44.107", "1E-7"}, Message::kRange},
      {4, {"1", "100.1", "1E-6"}, Message::kRange},
      {1, {"112360.884", "111433.002", "927.885119"}, Message::kNoSolution},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(caseName(row.case_number, row.texts));
    const ScriptRun run = runSolver(caseScript(row.case_number, row.texts) + "{Shot end}");
    EXPECT_EQ(shownMessage(run.shot("end")), row.message);
    // The message screen waits for a key the script no longer has.
    EXPECT_EQ(run.outcome.status, 3);
  }
}

}  // namespace
}  // namespace angulon::oblique_test
