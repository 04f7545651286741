#pragma once

// What the oblique solver's tests share: running gensolve on a key script,
// the value fields, the message screens as the user sees them, the entries
// of the nineteen cases, and a worked-out model of what each case shows.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/display.h"
#include "oblique/gensolve.h"
#include "tests/support/run.h"
#include "tests/support/solver_screens.h"

namespace angulon::oblique_test {

using test::checkText;
using test::ColourRaster;
using test::kA;
using test::kB;
using test::kC;
using test::Message;
using test::messageName;
using test::Place;
using test::ScreenLine;
using test::ScriptRun;
using test::shownNumber;
using test::Solver;
using test::textAt;

inline ScriptRun runSolver(const std::string& script) {
  return test::runScript(
      "GENSOLVE", [](Console& c) { GenSolve(c).run(); }, script);
}

inline bool handedToMainMenu(const ScriptRun& run) {
  return run.outcome.status == 0 && run.outcome.next.filename() == "angulon.agn";
}

inline bool endedPackage(const ScriptRun& run) {
  return run.outcome.status == 0 && run.outcome.next.empty();
}

// The Greek glyphs of the angles as the screen reader gives them back.
inline const std::string kAlpha = "\u03B1";
inline const std::string kBeta = "\u00DF";
inline const std::string kTau = "\u03C4";

// ---------------------------------------------------------------------------
// Value fields and colours

inline const std::array<std::string, 3> kSideName = {"a", "b", "c"};

constexpr Place sideField(int v) {
  return test::sideField(Solver::kOblique, v);
}
constexpr Place angleField(int v) {
  return test::angleField(Solver::kOblique, v);
}
constexpr Place sineField(int v) {
  return {20, 13 + 26 * v};
}
constexpr Place cosineField(int v) {
  return {21, 13 + 26 * v};
}
constexpr Place tangentField(int v) {
  return {22, 13 + 26 * v};
}
constexpr Place kAreaField = test::areaField(Solver::kOblique);

constexpr Place shownAngleField(int case_number, int v) {
  return test::shownAngleField(Solver::kOblique, case_number, v);
}

inline std::string check(const ColourRaster& r, Place p, const std::string& text, int colour) {
  return checkText(r, p.row, p.column, text, colour);
}

// ---------------------------------------------------------------------------
// The more-calculations prompt and the message screens

inline const std::string kPrompt = test::promptLines(Solver::kOblique)[0].text;
inline const std::string kPromptHint = test::promptLines(Solver::kOblique)[1].text;

inline std::string promptProblems(const ColourRaster& r) {
  return test::promptProblems(Solver::kOblique, r);
}

inline Message shownMessage(const ColourRaster& r) {
  return test::shownMessage(Solver::kOblique, r);
}

// Empty when the screen is the message screen: its texts in their colours
// inside the error frame (light red to the screen's edges, except the first
// pixel row and column; black inside), with the result screen gone.
inline std::string messageProblems(const ColourRaster& r, Message m) {
  std::string problems;
  for (const ScreenLine& line : test::messageLines(Solver::kOblique, m)) {
    problems += checkText(r, line.row, line.column, line.text, line.colour);
  }
  const struct {
    int x, y, colour;
  } pixels[] = {{0, 0, 0},     {0, 200, 0},    {320, 0, 0},    {1, 1, 12},     {639, 349, 12},
                {20, 175, 12}, {620, 175, 12}, {320, 20, 12},  {39, 40, 12},   {40, 39, 12},
                {40, 40, 0},   {600, 310, 0},  {601, 310, 12}, {600, 311, 12}, {300, 151, 0}};
  for (const auto& p : pixels) {
    if (r.at(p.x, p.y) != p.colour) {
      problems += " pixel " + std::to_string(p.x) + "," + std::to_string(p.y) + " has colour " +
                  std::to_string(r.at(p.x, p.y));
    }
  }
  // No message uses row 18, where the result screen has its area caption.
  if (textAt(r, 18, 25, 12) != std::string(12, ' ')) problems += " row 18 is not blank";
  return problems;
}

// ---------------------------------------------------------------------------
// The nineteen cases

enum class Family { kThreeSides, kSideTwoAngles, kIncludedAngle, kNonIncludedAngle };

struct Known {
  bool angle;
  int vertex;
  int colour;
  bool number_input;  // line input of a number, which asks again by itself
};
constexpr Known side(int v, int colour, bool number_input = false) {
  return {false, v, colour, number_input};
}
constexpr Known angle(int v, int colour, bool number_input = false) {
  return {true, v, colour, number_input};
}
inline Place entryField(const Known& e) {
  return e.angle ? angleField(e.vertex) : sideField(e.vertex);
}

struct CaseKnowns {
  Family family;
  std::array<Known, 3> entries;
};

constexpr bool kN = true;  // marks an entry read as a number
inline constexpr CaseKnowns kCases[20] = {
    {},
    {Family::kThreeSides, {side(kA, 9), side(kB, 12), side(kC, 10)}},
    {Family::kSideTwoAngles, {side(kA, 9), angle(kA, 13), angle(kB, 10)}},
    {Family::kSideTwoAngles, {side(kA, 9), angle(kA, 13), angle(kC, 10)}},
    {Family::kSideTwoAngles, {side(kA, 9), angle(kB, 14), angle(kC, 11)}},
    {Family::kNonIncludedAngle, {side(kA, 9), side(kB, 13), angle(kA, 10, kN)}},
    {Family::kNonIncludedAngle, {side(kA, 9, kN), side(kB, 13, kN), angle(kB, 14, kN)}},
    {Family::kIncludedAngle, {side(kA, 9), side(kB, 13), angle(kC, 11)}},
    {Family::kNonIncludedAngle, {side(kA, 9), side(kC, 10), angle(kA, 13)}},
    {Family::kIncludedAngle, {side(kA, 9), side(kC, 10), angle(kB, 10)}},
    {Family::kNonIncludedAngle, {side(kA, 9, kN), side(kC, 10, kN), angle(kC, 11, kN)}},
    {Family::kSideTwoAngles, {side(kB, 12), angle(kA, 13), angle(kB, 14)}},
    {Family::kSideTwoAngles, {side(kB, 12), angle(kA, 13), angle(kC, 11)}},
    {Family::kSideTwoAngles, {side(kB, 12), angle(kB, 14), angle(kC, 10)}},
    {Family::kIncludedAngle, {side(kB, 12), side(kC, 10), angle(kA, 13)}},
    {Family::kNonIncludedAngle, {side(kB, 12, kN), side(kC, 10, kN), angle(kB, 10, kN)}},
    {Family::kNonIncludedAngle, {side(kB, 12, kN), side(kC, 10, kN), angle(kC, 11, kN)}},
    {Family::kSideTwoAngles, {side(kC, 10), angle(kA, 13), angle(kB, 14)}},
    {Family::kSideTwoAngles, {side(kC, 10), angle(kA, 13), angle(kC, 11)}},
    {Family::kSideTwoAngles, {side(kC, 10), angle(kB, 14), angle(kC, 11)}},
};

using Texts = std::array<std::string, 3>;

// The two selection keys of a case, then each text and Enter.
inline std::string caseScript(int case_number, const std::vector<std::string>& texts) {
  std::string script = (case_number < 10 ? "0" : "") + std::to_string(case_number);
  for (const std::string& t : texts) script += t + "{Enter}";
  return script;
}
inline std::string caseScript(int case_number, const Texts& texts) {
  return caseScript(case_number, std::vector<std::string>(texts.begin(), texts.end()));
}

inline std::string caseName(int case_number, const Texts& texts) {
  return "case " + std::to_string(case_number) + " with " + texts[0] + ", " + texts[1] + ", " +
         texts[2];
}

// ---------------------------------------------------------------------------
// The model: what a case shows for its entries, worked out here in long
// double with each named quantity rounded to float where it is stored.

using L = long double;
const L kD = std::bit_cast<float>(0x3C8EFA35u);  // degrees to radians
const L kR = std::bit_cast<float>(0x42652EE0u);  // radians to degrees

struct Solved {
  Message message = Message::kNone;
  std::array<L, 3> side{}, angle{}, sine{}, cosine{}, tangent{};
  L area = 0;
  bool right_notice = false;
  bool equilateral_notice = false;
  int value_colour = 15;
};

namespace model {

struct Fault {};  // a value beyond the range of a real

inline L st(L x) {
  const float f = static_cast<float>(x);
  if (!std::isfinite(f)) throw Fault{};
  return f;
}
inline L quot(L x, L y) {
  if (y == 0) throw Fault{};
  return x / y;
}
inline L root(L x) {
  if (x < 0) throw Fault{};
  return std::sqrt(x);
}
inline L arcsine(L x) {
  return std::atan(quot(x, root(1 - x * x))) * kR;
}
inline L entered(const std::string& text) {
  return st(std::strtod(text.c_str(), nullptr));
}
inline L sinOf(L degrees) {
  return st(std::sin(degrees * kD));
}
inline L cosOf(L degrees) {
  return st(std::cos(degrees * kD));
}
inline L tanOf(L degrees) {
  return st(std::tan(degrees * kD));
}
inline void trigonometry(Solved& s, int v) {
  s.sine[v] = sinOf(s.angle[v]);
  s.cosine[v] = cosOf(s.angle[v]);
  s.tangent[v] = tanOf(s.angle[v]);
}
inline L areaOf(const Solved& s) {
  return st(quot((s.side[kA] * s.side[kB]) * s.sine[kC], 2));
}
inline bool equilateral(const Solved& s) {
  return (s.angle[kA] == s.angle[kB] && s.angle[kB] == s.angle[kC]) ||
         (s.side[kA] == s.side[kB] && s.side[kB] == s.side[kC]);
}

inline void threeSides(Solved& s) {
  const L a = s.side[kA], b = s.side[kB], c = s.side[kC];
  if (a + b <= c || b + c <= a || a + c <= b) {
    s.message = Message::kTriangleInequality;
    return;
  }
  const L cos_a = st(quot((b * b + c * c) - a * a, (c * 2) * b));
  if (cos_a <= -1 || cos_a >= 1) {
    s.message = Message::kNoSolution;
    return;
  }
  s.angle[kA] = st(90 - std::atan(quot(cos_a, root(1 - cos_a * cos_a))) * kR);
  s.cosine[kA] = cos_a;
  s.sine[kA] = sinOf(s.angle[kA]);
  s.tangent[kA] = tanOf(s.angle[kA]);
  s.sine[kB] = st(quot(b * s.sine[kA], a));
  const L cos_b = st(quot((a * a + c * c) - b * b, (c * 2) * a));
  if (cos_b <= -1 || cos_b >= 1) {
    s.message = Message::kNoSolution;
    return;
  }
  s.angle[kB] = st(90 - std::atan(quot(cos_b, root(1 - cos_b * cos_b))) * kR);
  s.tangent[kB] = tanOf(s.angle[kB]);
  s.cosine[kB] = cosOf(s.angle[kB]);
  s.angle[kC] = st(180 - (s.angle[kA] + s.angle[kB]));
  trigonometry(s, kC);
  s.area = areaOf(s);
  s.right_notice = s.angle[kA] == 90 || s.angle[kB] == 90 || s.angle[kC] == 90;
  s.equilateral_notice = equilateral(s);
  s.value_colour = s.right_notice && !s.equilateral_notice ? 12 : 15;
}

inline void sideTwoAngles(Solved& s, int case_number, const CaseKnowns& knowns) {
  const int known = knowns.entries[0].vertex;
  const int p = knowns.entries[1].vertex, q = knowns.entries[2].vertex;
  const int r = 3 - p - q;
  s.angle[r] = st(180 - (s.angle[p] + s.angle[q]));
  if (s.angle[r] <= 0) {
    s.message = Message::kAngleRange;
    return;
  }
  if (case_number == 4) s.angle[kC] = st(180 - (s.angle[kA] + s.angle[kB]));
  for (int v : {kA, kB, kC}) trigonometry(s, v);
  for (int v : {kA, kB, kC}) {
    if (v != known) s.side[v] = st(quot(s.side[known] * s.sine[v], s.sine[known]));
  }
  s.area = areaOf(s);
  s.right_notice = s.angle[r] == 90;
  s.equilateral_notice = equilateral(s);
}

inline void includedAngle(Solved& s, int case_number, const CaseKnowns& knowns) {
  const int v1 = knowns.entries[0].vertex, v2 = knowns.entries[1].vertex;
  const int x = knowns.entries[2].vertex;
  const L s1 = s.side[v1], s2 = s.side[v2];  // Y is at v1, Z at v2
  s.sine[x] = sinOf(s.angle[x]);
  if (s.sine[x] >= 1) {
    s.message = Message::kNoSolution;
    return;
  }
  s.cosine[x] = cosOf(s.angle[x]);
  s.tangent[x] = tanOf(s.angle[x]);
  const L d = s2 - s1 * s.cosine[x];
  if (d == 0) {
    s.message = Message::kNoSolution;
    return;
  }
  const L t = st(quot(s1, d) * s.sine[x]);
  const L y0 = st(std::atan(t) * kR);
  L sin_y = sinOf(y0);
  if (std::fabs(sin_y) >= 1) {
    s.message = Message::kNoSolution;
    return;
  }
  L y = y0;
  if (d < 0) {
    y = st(arcsine(sin_y) + 180);
    sin_y = st(std::fabs(std::sin(y * kD)));
  }
  s.angle[v1] = y;
  s.sine[v1] = sin_y;
  s.angle[v2] = st(180 - (y + s.angle[x]));
  trigonometry(s, v2);
  if (s.sine[v2] >= 1 || s.angle[v2] <= 0) {
    s.message = Message::kNoSolution;
    return;
  }
  s.side[x] = case_number == 9 ? st(quot(s2 * s.sine[x], s.sine[v2]))
                               : st(quot(s1 * s.sine[x], s.sine[v1]));
  s.cosine[v1] = cosOf(y);
  s.tangent[v1] = tanOf(y);
  s.area = areaOf(s);
  s.right_notice = y == 90 || s.angle[v2] == 90;
  s.equilateral_notice = equilateral(s);
}

inline void nonIncludedAngle(Solved& s, int case_number, const CaseKnowns& knowns) {
  const int k = knowns.entries[2].vertex;
  const int x = knowns.entries[0].vertex == k ? knowns.entries[1].vertex : knowns.entries[0].vertex;
  const int t = 3 - k - x;
  const L o = s.side[k], other = s.side[x];
  trigonometry(s, k);
  s.sine[x] = st(quot(other * s.sine[k], o));
  if (s.sine[x] >= 1) {
    s.message = Message::kNoSolution;
    return;
  }
  const L x1 = st(arcsine(s.sine[x]));
  const bool by_x = case_number == 6 || case_number == 10;
  const auto solveT = [&](L angle_x) {
    s.angle[x] = angle_x;
    s.angle[t] = st(180 - (s.angle[k] + angle_x));
    s.sine[t] = sinOf(s.angle[t]);
    s.side[t] = by_x ? st(quot(other * s.sine[t], s.sine[x])) : st(quot(o * s.sine[t], s.sine[k]));
  };
  solveT(x1);
  if (x1 > s.angle[k] && other > o) solveT(st(180 - x1));
  // An obtuse known angle must face the longest side.
  if (s.angle[t] <= 0 || (s.angle[k] > 90 && other >= o)) {
    s.message = Message::kNoSolution;
    return;
  }
  s.cosine[x] = cosOf(s.angle[x]);
  s.tangent[x] = tanOf(s.angle[x]);
  s.cosine[t] = cosOf(s.angle[t]);
  s.tangent[t] = tanOf(s.angle[t]);
  s.area = areaOf(s);
  s.right_notice = s.angle[x] == 90 || s.angle[t] == 90;
  s.equilateral_notice = equilateral(s);
}

}  // namespace model

// What the case shows for entries that are all numbers (the texts of
// entries never asked for are ignored).
inline Solved solveCase(int case_number, const Texts& texts) {
  const CaseKnowns& knowns = kCases[case_number];
  Solved s;
  try {
    for (int i = 0; i < 3; ++i) {
      const Known& e = knowns.entries[i];
      const L value = model::entered(texts[i]);
      if (value <= 0) {
        s.message = Message::kEntryError;
        return s;
      }
      if (e.angle && (value == 90 || value >= 180)) {
        s.message = Message::kAngleRange;
        return s;
      }
      (e.angle ? s.angle : s.side)[e.vertex] = value;
    }
    switch (knowns.family) {
      case Family::kThreeSides:
        model::threeSides(s);
        break;
      case Family::kSideTwoAngles:
        model::sideTwoAngles(s, case_number, knowns);
        break;
      case Family::kIncludedAngle:
        model::includedAngle(s, case_number, knowns);
        break;
      case Family::kNonIncludedAngle:
        model::nonIncludedAngle(s, case_number, knowns);
        break;
    }
    // A computed side or angle lost to the precision of a real (0 or less,
    // or an angle of 180) ends the case with the range screen.
    if (s.message == Message::kNone) {
      for (int v : {kA, kB, kC}) {
        bool side_entered = false, angle_entered = false;
        for (const Known& e : knowns.entries) {
          (e.angle ? angle_entered : side_entered) |= e.vertex == v;
        }
        if (case_number == 4 && v == kC) angle_entered = false;  // computed anew
        if ((!side_entered && s.side[v] <= 0) ||
            (!angle_entered && (s.angle[v] <= 0 || s.angle[v] >= 180))) {
          s.message = Message::kRange;
        }
      }
    }
  } catch (const model::Fault&) {
    s.message = Message::kRange;
  }
  return s;
}

inline std::string shownForm(L value) {
  return displayForm(static_cast<float>(value));
}

// Checks every field of a solved case: the entries as typed in their
// colours, every other value in its display form in the value colour.
inline void expectShown(const ColourRaster& r, int case_number, const Texts& texts,
                        const Solved& s) {
  const CaseKnowns& knowns = kCases[case_number];
  std::array<bool, 3> side_known{}, angle_known{};
  for (int i = 0; i < 3; ++i) {
    const Known& e = knowns.entries[i];
    (e.angle ? angle_known : side_known)[e.vertex] = true;
    EXPECT_EQ(check(r, entryField(e), "? " + texts[i], e.colour), "") << "entry " << i + 1;
  }
  const int colour = s.value_colour;
  for (int v : {kA, kB, kC}) {
    if (!side_known[v]) {
      EXPECT_EQ(check(r, sideField(v), shownForm(s.side[v]), colour), "") << "side " << v;
    }
    if (!angle_known[v]) {
      EXPECT_EQ(check(r, shownAngleField(case_number, v), shownForm(s.angle[v]), colour), "")
          << "angle " << v;
    }
    EXPECT_EQ(check(r, sineField(v), shownForm(s.sine[v]), colour), "") << "sine " << v;
    EXPECT_EQ(check(r, cosineField(v), shownForm(s.cosine[v]), colour), "") << "cosine " << v;
    EXPECT_EQ(check(r, tangentField(v), shownForm(s.tangent[v]), colour), "") << "tangent " << v;
  }
  EXPECT_EQ(check(r, kAreaField, shownForm(s.area), colour), "") << "area";
}

// A case with its typed entries and what it is to show.
struct CaseRow {
  int case_number;
  std::vector<std::string> texts;  // as many as the case asks for
  Message message;                 // kNone: the case shows its values
};

// Runs each row, answers N at the prompt, and checks the values against the
// model, or the message screen.
inline void expectRows(const std::vector<CaseRow>& rows) {
  for (const CaseRow& row : rows) {
    Texts texts;
    for (std::size_t i = 0; i < row.texts.size(); ++i) texts[i] = row.texts[i];
    SCOPED_TRACE(caseName(row.case_number, texts));
    const ScriptRun run = runSolver(caseScript(row.case_number, row.texts) + "{Shot end}N{Enter}");
    // N answers the prompt: no entry is asked for after a refused one.
    EXPECT_TRUE(handedToMainMenu(run)) << run.outcome.status;
    const ColourRaster& r = run.shot("end");
    EXPECT_EQ(promptProblems(r), "");
    EXPECT_EQ(shownMessage(r), row.message);
    const Solved solved = solveCase(row.case_number, texts);
    EXPECT_EQ(solved.message, row.message) << "model";
    if (row.message != Message::kNone) {
      EXPECT_EQ(messageProblems(r, row.message), "");
      EXPECT_EQ(run.platform->bells(), 1);
      continue;
    }
    expectShown(r, row.case_number, texts, solved);
    EXPECT_EQ(run.platform->bells(), 0);
    EXPECT_EQ(textAt(r, 10, 22, 11) == "You Entered", solved.right_notice);
    EXPECT_EQ(textAt(r, 9, 26, 10) == "This is an", solved.equilateral_notice);
  }
}

}  // namespace angulon::oblique_test
