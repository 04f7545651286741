/*
 * Drives the right-triangle solver with scripted keystrokes and checks the screens it draws, the
 * exit status, the program it hands over to, the bells and the pauses. A test builds a script
 * string, runs it through one shared helper, and reads named shots or the final screen by text
 * cell or by pixel. Numeric results are checked twice: against a model that repeats the
 * calculation with the same single-precision roundings, and against literal texts. The quantity
 * order a, b, c, angles, ratios, area ties the model, the screen positions and the table of knowns
 * together, so it must change in all of them at once. The last test runs the program files
 * themselves instead of calling the solver in process.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/notice.h"
#include "console/display.h"
#include "right/hypsolve.h"
#include "tests/support/program_run.h"
#include "tests/support/run.h"

namespace angulon {
namespace {

using test::checkText;
using test::ScriptRun;
using test::textAt;

// Builds a fresh solver for each call, so no state passes from one script to the next. The folder
// defaults to the built programs, which lets a hand-over to the main menu find its target; one
// test passes an empty folder to make that lookup fail.
ScriptRun runSolver(const std::string& script,
                    const std::filesystem::path& program_folder = ANGULON_BIN_DIR) {
  return test::runScript(
      "HYPSOLVE", [](Console& c) { HypSolve(c).run(); }, script, test::kTestClock, program_folder);
}

// Leaving for the main menu and ending the package both give status 0, so the status alone cannot
// tell them apart. What differs is the next program: set here, empty after Esc. The file name
// alone is compared, so the folder of the run does not matter.
bool handedToMainMenu(const ScriptRun& run) {
  return run.outcome.status == 0 && run.outcome.next.filename() == "angulon.agn";
}

// The value fields of the result screen, in the order of the output.
enum Quantity { kA, kB, kC, kAlpha, kBeta, kSinA, kCosA, kTanA, kSinB, kCosB, kTanB, kArea };
// Rows and columns count from 1 in text cells, while the pixel positions used elsewhere in these
// tests count from 0. The column is that of the blank before the number: "Side a Equals" fills
// columns 29 to 41, the field starts at 43, and the digit of " 3 " stands on 44.
struct FieldPlace {
  const char* name;
  int row;
  int column;
  int colour;  // when entered; the ratios and the area are never entered
};
// Indexed by Quantity, so the entries must keep the order of the enum. The legs, the hypotenuse
// and the two angles have their own colours; the seven other entries carry 15, the colour that a
// computed value is drawn in.
constexpr FieldPlace kFieldPlaces[] = {
    {"a", 13, 43, 9},          {"b", 14, 43, 12},         {"c", 15, 43, 10},
    {"alpha", 16, 44, 13},     {"beta", 17, 44, 14},      {"sin alpha", 19, 21, 15},
    {"cos alpha", 20, 21, 15}, {"tan alpha", 21, 21, 15}, {"sin beta", 19, 66, 15},
    {"cos beta", 20, 66, 15},  {"tan beta", 21, 66, 15},  {"area", 21, 37, 15},
};

// What a case shows, worked out here in plain long double arithmetic with
// each quantity rounded to float when it is stored.
using L = long double;
using Values = std::array<L, 12>;

// The cast to float drops the extra precision, and the return widens the result again without
// changing it. Leaving it out of a single step can move the last shown digit of everything
// computed from that step.
L stored(L x) {
  return static_cast<float>(x);
}
// Turns the typed text into a number the way the model needs it: read as a double, then rounded to
// float. The table entry "51.0000076", for example, becomes the nearest float before any
// arithmetic is done with it.
L entered(const std::string& text) {
  return static_cast<float>(std::strtod(text.c_str(), nullptr));
}
// kD is applied to an angle in degrees before a sine, cosine or tangent, and kR to the result of
// an arctangent. Both are given as float bit patterns, so they carry single-precision rounding; a
// more exact long double factor would give slightly different products.
const L kD = std::bit_cast<float>(0x3C8EFA35u);
const L kR = std::bit_cast<float>(0x42652EE0u);

// The two known quantities of each case 1 to 9.
constexpr Quantity kKnowns[10][2] = {{},           {kA, kB},    {kA, kC},     {kB, kC},
                                     {kA, kAlpha}, {kA, kBeta}, {kB, kAlpha}, {kB, kBeta},
                                     {kC, kAlpha}, {kC, kBeta}};

// Repeats each case step by step, because the order of the steps and the source of each ratio
// decide how the roundings add up. Formulas that are equal on paper, such as sin(beta) and
// cos(alpha), may differ in the last digit here, so don't simplify one case to match another. The
// results come back in the order of Quantity.
Values expectedValues(int case_number, L first, L second) {
  L a = 0, b = 0, c = 0, al = 0, be = 0, sa = 0, ca = 0, ta = 0, sb = 0, cb = 0, tb = 0;
  // Needs ta to be set first. Beta is taken from the already rounded alpha and not from its own
  // arctangent: for legs 3 and 4, ta is .75, alpha is about 36.8699 and beta is 90 less that,
  // about 53.1301.
  const auto angles_from_tangent = [&] {
    al = stored(std::atan(ta) * kR);
    be = stored(90 - al);
  };
  switch (case_number) {
    case 1:
    case 2:
      a = first;
      // Cases 1 and 2 differ in which side is missing. From 3 and 4 the hypotenuse is sqrt(9 + 16)
      // = 5; from a = 5 and c = 13 the other leg is sqrt(169 - 25) = 12. Case 2 needs c greater
      // than a, or the root has no positive real value.
      if (case_number == 1) {
        b = second;
        c = stored(std::sqrt(a * a + b * b));
      } else {
        c = second;
        b = stored(std::sqrt(c * c - a * a));
      }
      sa = stored(a / c);
      ca = stored(b / c);
      ta = stored(a / b);
      // The sine of one acute angle is the cosine of the other, so these two are copies of ratios
      // already rounded. The tangent of beta is divided out afresh instead of being taken as 1 /
      // ta, which would round twice.
      sb = ca;
      cb = sa;
      tb = stored(b / a);
      angles_from_tangent();
      break;
    case 3:
      b = first;
      c = second;
      a = stored(std::sqrt(c * c - b * b));
      sa = stored(a / c);
      ca = stored(b / c);
      ta = stored(a / b);
      sb = stored(b / c);
      cb = stored(a / c);
      tb = stored(b / a);
      angles_from_tangent();
      break;
    // With a and alpha known, b comes from a division by the rounded tangent, and c from the two
    // legs, not from a / sin(alpha). For 10 and 30 degrees: ta is .5773503, b is 17.32051 and c is
    // 20. The ratios of beta are taken through alpha, but its tangent through beta itself.
    case 4:
      a = first;
      al = second;
      be = stored(90 - al);
      tb = stored(std::tan(be * kD));
      ta = stored(std::tan(al * kD));
      b = stored(a / ta);
      c = stored(std::sqrt(a * a + b * b));
      sa = stored(std::sin(al * kD));
      ca = stored(std::cos(al * kD));
      sb = stored(std::cos(al * kD));
      cb = stored(std::sin(al * kD));
      break;
    // Beta is the known angle, so b is a product and the sines and cosines are taken through beta.
    // For 7.5 and 62.5 degrees, tb is about 1.921, b about 14.41 and alpha 27.5. Only the tangent
    // of alpha goes through the derived alpha, which must therefore be set before it.
    case 5:
      a = first;
      be = second;
      tb = stored(std::tan(be * kD));
      b = stored(a * tb);
      c = stored(std::sqrt(a * a + b * b));
      al = stored(90 - be);
      sb = stored(std::sin(be * kD));
      cb = stored(std::cos(be * kD));
      sa = stored(std::cos(be * kD));
      ca = stored(std::sin(be * kD));
      ta = stored(std::tan(al * kD));
      break;
    case 6:
      b = first;
      al = second;
      ta = stored(std::tan(al * kD));
      a = stored(b * ta);
      c = stored(std::sqrt(a * a + b * b));
      sa = stored(std::sin(al * kD));
      ca = stored(std::cos(al * kD));
      be = stored(90 - al);
      sb = stored(std::cos(al * kD));
      cb = stored(std::sin(al * kD));
      tb = stored(std::tan(be * kD));
      break;
    // Unlike case 5, which also starts from a leg and beta, the sines and cosines here go through
    // the derived alpha. For 2.5 and 75 degrees, a is 2.5 / 3.732, about .67, and alpha is 15.
    case 7:
      b = first;
      be = second;
      tb = stored(std::tan(be * kD));
      a = stored(b / tb);
      c = stored(std::sqrt(a * a + b * b));
      al = stored(90 - be);
      sa = stored(std::sin(al * kD));
      ca = stored(std::cos(al * kD));
      ta = stored(std::tan(al * kD));
      sb = stored(std::cos(al * kD));
      cb = stored(std::sin(al * kD));
      break;
    // From the hypotenuse, each leg is c times a ratio that has already been rounded, so sa and ca
    // must be stored before a and b are formed. For 100 and 36.87 degrees the legs come out at
    // about 60 and 80. The ratios of beta go through the derived beta.
    case 8:
      c = first;
      al = second;
      sa = stored(std::sin(al * kD));
      a = stored(c * sa);
      ca = stored(std::cos(al * kD));
      b = stored(c * ca);
      ta = stored(std::tan(al * kD));
      be = stored(90 - al);
      sb = stored(std::sin(be * kD));
      cb = stored(std::cos(be * kD));
      tb = stored(std::tan(be * kD));
      break;
    // The mirror of case 8: the ratios of beta come first, b takes the sine and a the cosine, and
    // the ratios of alpha go through the derived alpha. For 9.75 and 41 degrees, b is about 6.4
    // and a about 7.36.
    case 9:
      c = first;
      be = second;
      sb = stored(std::sin(be * kD));
      cb = stored(std::cos(be * kD));
      tb = stored(std::tan(be * kD));
      b = stored(c * sb);
      a = stored(c * cb);
      al = stored(90 - be);
      sa = stored(std::sin(al * kD));
      ca = stored(std::cos(al * kD));
      ta = stored(std::tan(al * kD));
      break;
  }
  // Heron's formula on the rounded half perimeter. For 3, 4, 5 it is 6, and the area is sqrt(3 * 2
  // * 1 * 6) = 6. Rounding s first shows in the result: legs of 7 and 7 give 24.49999 and not
  // 24.5.
  const L s = stored((a + b + c) / 2);
  const L area = stored(std::sqrt((s - a) * (s - b) * (s - c) * s));
  // The comparison is exact, on stored floats, and both angles are then 45. It comes after the
  // area and the ratios, so those keep the unadjusted legs. Cases 4 and 5 start from a, so b takes
  // its value; in the other adjusted cases a takes the value of b, even in case 2, where a was
  // typed in.
  if (al == be && case_number != 1) {
    if (case_number == 4 || case_number == 5) {
      b = a;
    } else {
      a = b;
    }
  }
  return {a, b, c, al, be, sa, ca, ta, sb, cb, tb, area};
}

// The case digit acts as soon as it is pressed and so has no Enter, while each of the two entries
// needs one. Case 1 with 3 and 4 becomes "13{Enter}4{Enter}", where the leading 1 is the menu
// choice and not part of the number.
std::string caseScript(int case_number, const std::string& first, const std::string& second) {
  return std::to_string(case_number) + first + "{Enter}" + second + "{Enter}";
}

// ---------------------------------------------------------------------------
// The nine cases

struct Solved {
  int case_number;
  // Kept as text because the same characters are typed into the solver and parsed for the model.
  // This also covers how the solver reads forms such as "1E5" and "1E-20".
  std::string first;
  std::string second;
};

// Each row must be an entry pair that the solver accepts and can show in full. Pairs that are
// refused or lost in rounding belong in the tables of the later tests, which expect an error
// screen instead.
const Solved kSolved[] = {
    {1, "3", "4"},
    {2, "5", "13"},
    {3, "8", "17"},
    {4, "10", "30"},
    {5, "7.5", "62.5"},
    {6, "12", "20"},
    {7, "2.5", "75"},
    {8, "100", "36.87"},
    {9, "9.75", "41"},
    // Wide ranges of sizes.
    {1, "0.25", "1E5"},
    {2, "1.5", "1.6"},
    {3, "123456", "2E6"},
    {8, "1E-20", "10"},
    // The largest angles accepted.
    {4, "5", "89.99"},
    {7, "5", "89.99"},
    {9, "3", "89.99"},
    // Equal legs, 45 degrees, and angles that come out exactly equal: the
    // equal-angles adjustment.
    {1, "7", "7"},
    {4, "10", "45"},
    {5, "6", "45"},
    {6, "7", "45"},
    {7, "2.5", "45"},
    {8, "10", "45"},
    {9, "10", "45"},
    {2, "52", "73.5391"},
    {3, "51.000004", "72.1249"},
    {1, "51.0000076", "51.000004"},
    // Just inside what a real holds: the smaller acute angle keeps the
    // other below 90, the shorter leg stays above 0.
    {5, "1", "1E-5"},
    {8, "1E-30", "1E-5"},
};

// Compares both the text and the colour of each field with the model. The closing N leaves through
// the prompt, so the run also proves that a solved case still ends in a normal hand-over.
TEST(RightCases, EachCaseShowsAllTwelveValuesInTheirColours) {
  for (const Solved& row : kSolved) {
    SCOPED_TRACE("case " + std::to_string(row.case_number) + ": " + row.first + ", " + row.second);
    const ScriptRun run =
        runSolver(caseScript(row.case_number, row.first, row.second) + "{Shot result}N{Enter}");
    EXPECT_TRUE(handedToMainMenu(run));
    const test::ColourRaster& shot = run.shot("result");
    const Values values = expectedValues(row.case_number, entered(row.first), entered(row.second));
    for (int q = kA; q <= kArea; ++q) {
      const FieldPlace& field = kFieldPlaces[q];
      // A typed quantity keeps the colour of its field and a computed one is drawn in 15. In case
      // 1, a and b stay in 9 and 12 while c is in 15; in case 9 it is c that keeps its own colour,
      // 10.
      const bool known = q == kKnowns[row.case_number][0] || q == kKnowns[row.case_number][1];
      // The model's values are already rounded to float, so this cast loses nothing. It hands
      // displayForm a number of the precision that the model stores.
      EXPECT_EQ(checkText(shot, field.row, field.column, displayForm(static_cast<float>(values[q])),
                          known ? field.colour : 15),
                "")
          << field.name;
    }
  }
}

// Hand-worked results, as a check on the worked-out values above.
TEST(RightCases, HandWorkedTriangles) {
  struct Row {
    int case_number;
    std::string first, second;
    // The blanks around each number are part of the expected text. Since the compared width is the
    // length of that text, the trailing blank also catches an extra digit: " .6 " would not match
    // a shown .60000001.
    std::array<const char*, 12> shown;
  };
  const Row rows[] = {
      {1,
       "3",
       "4",
       {" 3 ", " 4 ", " 5 ", " 36.8699 ", " 53.1301 ", " .6 ", " .8 ", " .75 ", " .8 ", " .6 ",
        " 1.333333 ", " 6 "}},
      // Equal legs: the angles are one unit in the last place below and
      // above 45, and both show as 45.
      {1,
       "7",
       "7",
       {" 7 ", " 7 ", " 9.899495 ", " 45 ", " 45 ", " .7071068 ", " .7071068 ", " 1 ", " .7071068 ",
        " .7071068 ", " 1 ", " 24.49999 "}},
      // The 5-12-13 and 8-15-17 triangles, the 30-60-90 triangle from each
      // pair of knowns. Worked out by hand from the side ratios; where the
      // shown text differs from the exact value's seven digits (in the last
      // digit, or the last two of an area found by Heron's formula in single
      // precision), that is noted as "exact".
      {2,
       "5",
       "13",
       {" 5 ", " 12 ", " 13 ", " 22.61986 ", " 67.38013 ", " .3846154 ", " .9230769 ", " .4166667 ",
        " .9230769 ", " .3846154 ", " 2.4 ", " 30 "}},  // exact beta 67.38014
      {3,
       "8",
       "17",
       {" 15 ", " 8 ", " 17 ", " 61.92751 ", " 28.07249 ", " .8823529 ", " .4705882 ", " 1.875 ",
        " .4705882 ", " .8823529 ", " .5333334 ", " 60 "}},  // exact tan beta 8/15 = .5333333
      {4,
       "10",
       "30",
       {" 10 ", " 17.32051 ", " 20 ", " 30 ", " 60 ", " .5 ", " .8660254 ", " .5773503 ",
        " .8660254 ", " .5 ", " 1.732051 ", " 86.60257 "}},  // exact area 50 sqrt(3) = 86.60254
      {5,
       "5",
       "60",
       {" 5 ", " 8.660254 ", " 10 ", " 30 ", " 60 ", " .5 ", " .8660254 ", " .5773503 ",
        " .8660254 ", " .5 ", " 1.732051 ", " 21.65063 "}},  // exact area 21.65064
      {6,
       "6",
       "30",
       {" 3.464102 ", " 6 ", " 6.928203 ", " 30 ", " 60 ", " .5 ", " .8660254 ", " .5773503 ",
        " .8660254 ", " .5 ", " 1.732051 ", " 10.39231 "}},  // exact area 6 sqrt(3) = 10.3923
      {7,
       "3",
       "60",
       {" 1.732051 ", " 3 ", " 3.464102 ", " 30 ", " 60 ", " .5 ", " .8660254 ", " .5773503 ",
        " .8660254 ", " .5 ", " 1.732051 ", " 2.598077 "}},  // exact area 2.598076
      {8,
       "2",
       "30",
       {" 1 ", " 1.732051 ", " 2 ", " 30 ", " 60 ", " .5 ", " .8660254 ", " .5773503 ",
        " .8660254 ", " .5 ", " 1.732051 ", " .8660255 "}},  // exact area .8660254
      {9,
       "10",
       "60",
       {" 5 ", " 8.660254 ", " 10 ", " 30 ", " 60 ", " .5 ", " .8660254 ", " .5773503 ",
        " .8660254 ", " .5 ", " 1.732051 ", " 21.65063 "}},  // exact area 21.65064
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("case " + std::to_string(row.case_number) + ": " + row.first + ", " + row.second);
    const ScriptRun run =
        runSolver(caseScript(row.case_number, row.first, row.second) + "{Shot result}N{Enter}");
    // These rows bypass expectedValues and displayForm altogether, so a mistake shared by the
    // solver and the model would still be noticed. Colours are left to the test before this one.
    for (int q = kA; q <= kArea; ++q) {
      const FieldPlace& field = kFieldPlaces[q];
      EXPECT_EQ(textAt(run.shot("result"), field.row, field.column,
                       static_cast<int>(std::string(row.shown[q]).size())),
                row.shown[q])
          << field.name;
    }
  }
}

TEST(RightCases, EqualAnglesAdjustment) {
  // When the two angles come out exactly equal, the leg named by the case
  // shows the other leg's value (case 2: the entered a takes the computed b;
  // case 3 and 8: the computed a takes b); case 1 has no adjustment.
  const struct {
    int case_number;
    const char* first;
    const char* second;
    const char* a;
    // The colour follows how the quantity was obtained and not where its final value came from. In
    // case 2 the leg a was typed as 52 and is shown as 51.99999, still in 9; in cases 3 and 8 it
    // was computed and is drawn in 15.
    int a_colour;
    const char* b;
  } rows[] = {
      {2, "52", "73.5391", " 51.99999 ", 9, " 51.99999 "},
      {3, "51.000004", "72.1249", " 51 ", 15, " 51 "},
      {8, "3.3", "45", " 2.333452 ", 15, " 2.333452 "},
      {1, "51.0000076", "51.000004", " 51.00001 ", 9, " 51 "},
  };
  // In the case 1 row the legs show as 51.00001 and 51 although both angles show as 45, so a leg
  // copied by mistake would be visible. The script ends at the prompt without an answer, which is
  // why the exit status is not checked here.
  for (const auto& row : rows) {
    SCOPED_TRACE("case " + std::to_string(row.case_number));
    const ScriptRun run =
        runSolver(caseScript(row.case_number, row.first, row.second) + "{Shot result}");
    const test::ColourRaster& shot = run.shot("result");
    EXPECT_EQ(checkText(shot, 13, 43, row.a, row.a_colour), "");
    EXPECT_EQ(textAt(shot, 14, 43, static_cast<int>(std::string(row.b).size())), row.b);
    EXPECT_EQ(textAt(shot, 16, 44, 4), " 45 ");
    EXPECT_EQ(textAt(shot, 17, 44, 4), " 45 ");
  }
}

// ---------------------------------------------------------------------------
// The screens

TEST(RightScreens, KnownsMenu) {
  const ScriptRun run = runSolver("{Shot menu}");
  const test::ColourRaster& menu = run.shot("menu");
  // Lines of the frame and of the figure read as drawn cells.
  EXPECT_EQ(test::screenText(menu),
            R"(▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒        ANGULON v2.5 Right Triangles (C) The ANGULON Authors                ▒▒
▒▒                                             A                              ▒▒
▒▒          DATE                            ▒▒▒▒                  TIME        ▒▒
▒▒       02-03-1994                       ▒▒▒ α▒                09:05:07      ▒▒
▒▒                                      ▒▒▒    ▒                              ▒▒
▒▒                                   ▒▒▒▒      ▒                              ▒▒
▒▒                                c▒▒▒         ▒ b                            ▒▒
▒▒                               ▒▒▒           ▒                              ▒▒
▒▒                            ▒▒▒▒ ß        ▒▒▒▒                              ▒▒
▒▒                          B▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒C                             ▒▒
▒▒                                     a                                      ▒▒
▒▒                                                                            ▒▒
▒▒       Press [Q] to QUIT to MAIN Trigonometry Menu or [Esc] to EXIT         ▒▒
▒▒                                                                            ▒▒
▒▒                                                                            ▒▒
▒▒       1. Known: Side a and Side b.    5. Known: Side a and Angle ß.        ▒▒
▒▒       2. Known: Side a and Side c.    6. Known: Side b and Angle α.        ▒▒
▒▒       3. Known: Side b and Side c.    7. Known: Side b and Angle ß.        ▒▒
▒▒       4. Known: Side a and Angle α.   8. Known: Side c and Angle α.        ▒▒
▒▒                       9. Known: Side c and Angle ß.                        ▒▒
▒▒                                                                            ▒▒
▒▒     Enter a NUMBER (1 ... 9) Corresponding to the `KNOWNS' you Have.       ▒▒
▒▒                                                                            ▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒)");
  // The pieces of each line: the side letter and the second item in their
  // quantity colours, the words in 7.
  const struct {
    int row, column;
    const char* side;
    int side_colour;
    const char* middle;
    const char* item;
    int item_colour;
  } lines[] = {
      {17, 10, "a", 9, " and Side ", "b", 12},   {18, 10, "a", 9, " and Side ", "c", 10},
      {19, 10, "b", 12, " and Side ", "c", 10},  {20, 10, "a", 9, " and Angle ", "α", 13},
      {17, 42, "a", 9, " and Angle ", "ß", 14},  {18, 42, "b", 12, " and Angle ", "α", 13},
      {19, 42, "b", 12, " and Angle ", "ß", 14}, {20, 42, "c", 10, " and Angle ", "α", 13},
      {21, 26, "c", 10, " and Angle ", "ß", 14},
  };
  int number = 1;
  for (const auto& line : lines) {
    SCOPED_TRACE("line " + std::to_string(number));
    const int middle_column = line.column + 16;
    const int item_column = middle_column + static_cast<int>(std::string(line.middle).size());
    // The increment happens in this check, after the trace has already used the number. The table
    // must therefore list the lines in menu order: 1 to 4 on the left, 5 to 8 on the right, then
    // 9.
    EXPECT_EQ(
        checkText(menu, line.row, line.column, std::to_string(number++) + ". Known: Side ", 7), "");
    EXPECT_EQ(checkText(menu, line.row, line.column + 15, line.side, line.side_colour), "");
    EXPECT_EQ(checkText(menu, line.row, middle_column, line.middle, 7), "");
    EXPECT_EQ(checkText(menu, line.row, item_column, line.item, line.item_colour), "");
    EXPECT_EQ(checkText(menu, line.row, item_column + 1, ".", 7), "");
  }
  EXPECT_EQ(checkText(menu, 2, 11, std::string("ANGULON v2.5 Right Triangles ") + kTitleNotice, 13),
            "");
  EXPECT_EQ(
      checkText(menu, 14, 10, "Press [Q] to QUIT to MAIN Trigonometry Menu or [Esc] to EXIT", 3),
      "");
  EXPECT_EQ(checkText(menu, 23, 8,
                      "Enter a NUMBER (1 ... 9) Corresponding to the `KNOWNS' you Have.", 15),
            "");
  // The literal date and time can match only because runSolver passes a fixed test clock; the
  // result screen below depends on it too.
  EXPECT_EQ(checkText(menu, 5, 10, "02-03-1994", 14), "");
  EXPECT_EQ(checkText(menu, 5, 65, "09:05:07", 14), "");
}

TEST(RightScreens, FigurePixels) {
  const ScriptRun run = runSolver("{Shot menu}");
  const test::ColourRaster& menu = run.shot("menu");
  // Points of the three sides and of the right-angle mark at C, away from
  // the labels printed over them.
  for (const auto& [x, y] : {std::pair{240, 151},
                             {305, 151},
                             {375, 151},
                             {380, 151},
                             {380, 95},
                             {380, 45},
                             {355, 150},
                             {355, 137},
                             {379, 137}}) {
    EXPECT_EQ(menu.at(x, y), 7) << x << "," << y;
  }
  // These two points lie one pixel outside the drawn lines: to the right of the upright side at x
  // 380, and to the left of the mark's edge at x 355. They catch a line that is too thick or
  // shifted, which the points on the lines alone would not.
  EXPECT_EQ(menu.at(381, 95), 0);
  EXPECT_EQ(menu.at(354, 140), 0);
  // The frame.
  EXPECT_EQ(menu.at(1, 1), 12);
  EXPECT_EQ(menu.at(6, 100), 15);
  EXPECT_EQ(menu.at(629, 339), 9);
}

// The prompt overwrites rows 6 and 7 of the figure and leaves the rest standing, so figure, values
// and question are all expected in one picture. Colours of the captions are checked separately
// from the text, in the table below it.
TEST(RightScreens, ResultScreenWithPrompt) {
  const ScriptRun run = runSolver(caseScript(1, "3", "4") + "{Shot result}");
  const test::ColourRaster& screen = run.shot("result");
  // The prompt drawn over the filled-in result screen; the input's cursor
  // waits on column 66.
  EXPECT_EQ(test::screenText(screen),
            R"(▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒        ANGULON v2.5 Right Triangles (C) The ANGULON Authors                ▒▒
▒▒                                             A                              ▒▒
▒▒          DATE                            ▒▒▒▒                  TIME        ▒▒
▒▒       02-03-1994                       ▒▒▒ α▒                09:05:07      ▒▒
▒▒               Perform More RIGHT Triangle Calculations (Y/N)? █            ▒▒
▒▒            [Y]es Runs RIGHT Menu Again, [N]o Returns to MAIN Menu          ▒▒
▒▒                                c▒▒▒         ▒ b                            ▒▒
▒▒                               ▒▒▒           ▒                              ▒▒
▒▒                            ▒▒▒▒ ß        ▒▒▒▒                              ▒▒
▒▒                          B▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒C                             ▒▒
▒▒                                     a                                      ▒▒
▒▒                          Side a Equals  3                                  ▒▒
▒▒                          Side b Equals  4                                  ▒▒
▒▒                          Side c Equals  5                                  ▒▒
▒▒                          Angle α Equals  36.8699                           ▒▒
▒▒                          Angle ß Equals  53.1301                           ▒▒
▒▒                                                                            ▒▒
▒▒  SIN of α Equals: .6                AREA      SIN of ß Equals: .8          ▒▒
▒▒  COS of α Equals: .8               EQUALS     COS of ß Equals: .6          ▒▒
▒▒  TAN of α Equals: .75             6           TAN of ß Equals: 1.333333    ▒▒
▒▒                                                                            ▒▒
▒▒ Sides are LOWER case letters, Vertices UPPER case, and Angles are SYMBOLS. ▒▒
▒▒                                                                            ▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒)");
  const struct {
    int row, column;
    const char* text;
    int colour;
  } captions[] = {
      {13, 29, "Side a Equals", 9},
      {14, 29, "Side b Equals", 12},
      {15, 29, "Side c Equals", 10},
      {16, 29, "Angle α Equals", 13},
      {17, 29, "Angle ß Equals", 14},
      {19, 5, "SIN of α Equals:", 13},
      {20, 5, "COS of α Equals:", 13},
      {21, 5, "TAN of α Equals:", 13},
      {19, 50, "SIN of ß Equals:", 14},
      {20, 50, "COS of ß Equals:", 14},
      {21, 50, "TAN of ß Equals:", 14},
      {19, 40, "AREA", 6},
      {20, 39, "EQUALS", 6},
      {23, 4, "Sides are LOWER case letters, Vertices UPPER case,", 11},
      {23, 55, "and Angles are SYMBOLS.", 11},
      {6, 18, "Perform More RIGHT Triangle Calculations (Y/N)", 15},
      {6, 64, "?", 15},
      {7, 15, "[Y]es Runs RIGHT Menu Again, [N]o Returns to MAIN Menu", 11},
  };
  for (const auto& caption : captions) {
    EXPECT_EQ(checkText(screen, caption.row, caption.column, caption.text, caption.colour), "");
  }
}

// After Esc there is no next program, which marks the end of the whole package. The final screen
// is read after the run and not from a shot, since the program ends by itself once this screen has
// been shown.
TEST(RightScreens, Farewell) {
  const ScriptRun run = runSolver("{Esc}");
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_TRUE(run.outcome.next.empty());
  const test::ColourRaster screen = test::rasterOf(run.screen());
  EXPECT_EQ(checkText(screen, 12, 28, "THANKS for using PLANOMAT", 13), "");
  EXPECT_EQ(checkText(screen, 14, 30, kFarewellNotice, 10), "");
  EXPECT_EQ(screen.at(0, 0), 0);
  EXPECT_EQ(screen.at(1, 1), 1);
  EXPECT_EQ(screen.at(639, 349), 1);
  EXPECT_EQ(screen.at(196, 121), 0);
  EXPECT_EQ(screen.at(200, 125), 9);
  EXPECT_EQ(screen.at(205, 130), 15);
  EXPECT_EQ(screen.at(210, 135), 12);
}

// ---------------------------------------------------------------------------
// The knowns menu's keys and the more-calculations prompt

std::chrono::milliseconds elapsed(const ScriptRun& run) {
  return run.platform->monotonicNow() - runSolver("").platform->monotonicNow();
}

TEST(RightMenu, QuitGoesToTheMainMenu) {
  for (const char* key : {"Q", "q"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(handedToMainMenu(runSolver(key)));
  }
}

TEST(RightMenu, EscEndsThePackageFromAnyDisplayOfTheMenu) {
  // Three ways to reach the menu: at the start, after a wrong key and an empty answer to the
  // prompt, and after a solved case answered with Y. The added time is 1000 ms in each, so neither
  // the selection error nor a solved case may bring a pause of its own.
  for (const std::string& before :
       std::vector<std::string>{"", "0{Enter}", caseScript(1, "3", "4") + "Y{Enter}"}) {
    SCOPED_TRACE(before);
    const ScriptRun run = runSolver(before + "{Esc}");
    EXPECT_EQ(run.outcome.status, 0);
    EXPECT_TRUE(run.outcome.next.empty());
    EXPECT_EQ(textAt(run.screen(), 12, 28, 25), "THANKS for using PLANOMAT");
    EXPECT_EQ(elapsed(run), std::chrono::milliseconds(1000));
  }
}

TEST(RightMenu, OtherKeysGiveTheSelectionErrorAndThePrompt) {
  // A single key press decides, without an Enter, so even Enter itself counts as a wrong choice.
  // The digit 0 is the one digit that names no case. The N that follows answers the prompt and not
  // the menu, and exactly one bell is expected.
  for (const char* key : {"0", "x", "A", " ", "{Enter}", "{F1}", "{Up}", "{Alt+X}", "{Code 224}"}) {
    SCOPED_TRACE(key);
    const ScriptRun run = runSolver(std::string(key) + "{Shot error}N{Enter}");
    EXPECT_TRUE(handedToMainMenu(run));
    const test::ColourRaster& screen = run.shot("error");
    EXPECT_EQ(checkText(screen, 12, 13,
                        "Your Selection MUST be a NUMBER  1 thru 9 or [Q] to QUIT!!!", 12),
              "");
    EXPECT_EQ(checkText(screen, 6, 18, "Perform More RIGHT Triangle Calculations (Y/N)? ", 15), "");
    EXPECT_EQ(screen.at(1, 1), 12);
    EXPECT_EQ(screen.at(40, 40), 0);
    EXPECT_EQ(run.platform->bells(), 1);
  }
}

// A lone N leaves, in either case and with blanks around it. The other answers tried, including
// the empty one, "no" and "X", lead back to the menu, so an unclear answer does not end the
// session.
TEST(RightMenu, PromptAnswers) {
  const struct {
    const char* answer;
    bool leaves;
  } answers[] = {{"N", true}, {"n", true},    {" n ", true}, {"Y", false},
                 {"", false}, {"YES", false}, {"no", false}, {"X", false}};
  for (const auto& a : answers) {
    SCOPED_TRACE(std::string("answer \"") + a.answer + "\"");
    const ScriptRun run = runSolver(std::string("0") + a.answer + "{Enter}{Shot after}{Esc}");
    if (a.leaves) {
      EXPECT_TRUE(handedToMainMenu(run));
      // When the answer leaves, the solver ends before it reads the rest of the script, so the
      // shot must not exist. Its absence shows that the menu was not drawn again.
      EXPECT_EQ(run.shots.count("after"), 0u);
    } else {
      // The menu once, then Esc there ends the package.
      EXPECT_TRUE(run.outcome.next.empty());
      EXPECT_EQ(textAt(run.shot("after"), 17, 10, 15), "1. Known: Side ");
      EXPECT_EQ(textAt(run.screen(), 12, 28, 25), "THANKS for using PLANOMAT");
    }
  }
}

// The question ends with a blank on column 65, so the typed text starts on 66. YES is not an
// answer that leaves, so the menu comes back and the Q is needed to end the run.
TEST(RightMenu, TheAnswerIsTypedAfterTheQuestionMarkInColour15) {
  const ScriptRun run = runSolver("0YES{Shot typing}{Enter}Q");
  EXPECT_EQ(checkText(run.shot("typing"), 6, 18,
                      "Perform More RIGHT Triangle Calculations (Y/N)? YES", 15),
            "");
}

// ---------------------------------------------------------------------------
// Entries that the checks refuse

const char* const kEntryError[] = {"Your Entry MUST be a NUMBER  GREATER than Zero and,",
                                   "in the case of ANGLES, LESS than 90 Degrees!!!"};

// The first character of each script is the case digit: "4-3" is case 4 with the entry -3, and
// "9abc" is case 9 with "abc". The table covers zero, negative, empty and non-numeric entries, and
// angles of 90 or more. An angle of 90 is refused while 89.99 is among the solved cases, so the
// limit itself is excluded.
TEST(RightChecks, RefusedEntriesGiveTheEntryErrorAndThePrompt) {
  // After a refused first entry the second is never asked for: the N after
  // it answers the prompt.
  const char* const scripts[] = {
      "10{Enter}N{Enter}",           "4-3{Enter}N{Enter}",
      "9abc{Enter}N{Enter}",         "1{Enter}N{Enter}",
      "15{Enter}0{Enter}N{Enter}",   "35{Enter}-5{Enter}N{Enter}",
      "45{Enter}0{Enter}N{Enter}",   "45{Enter}90{Enter}N{Enter}",
      "55{Enter}90{Enter}N{Enter}",  "65{Enter}90.001{Enter}N{Enter}",
      "75{Enter}-30{Enter}N{Enter}", "85{Enter}1E3{Enter}N{Enter}",
      "95{Enter}x{Enter}N{Enter}",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    std::string shot_script = script;
    // The last 8 characters are "N{Enter}", so the shot is taken after the refusal and before the
    // answer. Each script in the table must end with exactly that text, or the shot lands in the
    // wrong place.
    shot_script.insert(shot_script.size() - 8, "{Shot error}");
    const ScriptRun run = runSolver(shot_script);
    EXPECT_TRUE(handedToMainMenu(run));
    const test::ColourRaster& screen = run.shot("error");
    EXPECT_EQ(checkText(screen, 12, 17, kEntryError[0], 12), "");
    EXPECT_EQ(checkText(screen, 13, 17, kEntryError[1], 12), "");
    EXPECT_EQ(checkText(screen, 6, 18, "Perform More RIGHT Triangle Calculations (Y/N)? ", 15), "");
    EXPECT_EQ(textAt(screen, 16, 29, 14), std::string(14, ' '));  // the result screen is gone
    EXPECT_EQ(run.platform->bells(), 1);
  }
}

// Both messages concern entries that are valid one by one and fail only as a pair, so they appear
// over the result screen and leave it standing. A leg equal to c gets its own text; 5.0001 against
// 5 already counts as longer.
TEST(RightChecks, LegNotShorterThanTheHypotenuse) {
  const char* const kTooLong[] = {
      "Sides a or b CANNOT be LONGER than the Hypotenuse in a Right Triangle!", "Try AGAIN!!!"};
  const char* const kEqual[] = {"In a RIGHT Triangle, the HYPOTENUSE is NEVER EQUAL to the",
                                "the LENGTH of one of the REMAINING Sides!!!", "TRY AGAIN!!!"};
  const struct {
    int case_number;
    const char* leg;
    const char* c;
    bool equal;
  } rows[] = {{2, "5", "5", true},
              {2, "5.0001", "5", false},
              {3, "2.5", "2.5", true},
              {3, "1E6", "7", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.case_number) + ": " + row.leg + ", " + row.c);
    // The script ends at the prompt, so that the 2-second pause runs out.
    const ScriptRun run = runSolver(caseScript(row.case_number, row.leg, row.c));
    // No answer follows the two entries, so running out of input at the prompt is the expected end
    // here, and neither status 0 nor a hand-over.
    EXPECT_EQ(run.outcome.status, kStatusInputExhausted);
    const Screen& screen = run.screen();
    const test::ColourRaster raster = test::rasterOf(screen);
    if (row.equal) {
      EXPECT_EQ(checkText(raster, 9, 12, kEqual[0], 12), "");
      EXPECT_EQ(checkText(raster, 10, 18, kEqual[1], 12), "");
      EXPECT_EQ(checkText(raster, 11, 34, kEqual[2], 12), "");
      // Points on the border of the box. This one has three lines of text and starts at y 110,
      // while the box with two lines is wider and starts at y 118; both have their lower edge at y
      // 158.
      EXPECT_EQ(raster.at(85, 110), 15);
      EXPECT_EQ(raster.at(565, 158), 15);
      EXPECT_EQ(raster.at(300, 158), 15);
    } else {
      EXPECT_EQ(checkText(raster, 10, 7, kTooLong[0], 12), "");
      EXPECT_EQ(checkText(raster, 11, 34, kTooLong[1], 12), "");
      EXPECT_EQ(raster.at(37, 118), 15);
      EXPECT_EQ(raster.at(615, 158), 15);
      EXPECT_EQ(raster.at(300, 158), 15);
    }
    // The black inside of the box covers the figure's label B.
    EXPECT_EQ(textAt(raster, 11, 29, 1), " ");
    // The typed entries stay; no value is shown.
    const int leg_row = row.case_number == 2 ? 13 : 14;
    const int leg_colour = row.case_number == 2 ? 9 : 12;
    EXPECT_EQ(checkText(raster, leg_row, 43, std::string("? ") + row.leg, leg_colour), "");
    EXPECT_EQ(checkText(raster, 15, 43, std::string("? ") + row.c, 10), "");
    EXPECT_EQ(textAt(raster, row.case_number == 2 ? 14 : 13, 43, 10), "          ");
    EXPECT_EQ(textAt(raster, 16, 44, 10), "          ");
    EXPECT_EQ(textAt(raster, 19, 21, 10), "          ");
    EXPECT_EQ(textAt(raster, 21, 37, 10), "          ");
    EXPECT_EQ(checkText(raster, 6, 18, "Perform More RIGHT Triangle Calculations (Y/N)? ", 15), "");
    EXPECT_EQ(run.platform->bells(), 1);
    EXPECT_EQ(elapsed(run), std::chrono::milliseconds(2000));
  }
}

// ---------------------------------------------------------------------------
// Values beyond the range of a real

TEST(RightRange, FaultsInACaseGiveTheRangeScreenAndThePrompt) {
  // The case digit leads again, so "11E39" is case 1 with 1E39. A float reaches about 3.4E38: two
  // legs of 3E38 fit, but their hypotenuse of about 4.24E38 does not. With c = 1E38 and 1 degree
  // the sides fit, but the area would be near 1E74. A fault in the first entry ends the case at
  // once, so the N still reaches the prompt.
  const char* const scripts[] = {
      "11E39{Enter}",              // an entry too large for a real
      "21E400{Enter}",             // too large even to be read
      "43{Enter}1E39{Enter}",      // an angle too large
      "71E30{Enter}1E-20{Enter}",  // a tiny angle and a huge side: a overflows
      "41{Enter}1E-45{Enter}",     // the tangent underflows to 0: division by zero
      "13E38{Enter}3E38{Enter}",   // the hypotenuse overflows
      "81E38{Enter}1{Enter}",      // an ordinary result, but the area overflows
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    const ScriptRun run = runSolver(std::string(script) + "{Shot range}N{Enter}");
    EXPECT_TRUE(handedToMainMenu(run));
    const test::ColourRaster& screen = run.shot("range");
    EXPECT_EQ(checkText(screen, 12, 10,
                        "Your Entry or a RESULT is TOO LARGE or TOO SMALL to Compute!!!", 12),
              "");
    EXPECT_EQ(checkText(screen, 6, 18, "Perform More RIGHT Triangle Calculations (Y/N)? ", 15), "");
    EXPECT_EQ(run.platform->bells(), 1);
  }
}

// A value that the precision of a real loses (a side that underflows to 0,
// an acute angle of 0 or one that leaves the other none of the 90 degrees)
// is no triangle to show: the case ends with the range screen. The entries
// themselves are all accepted.
TEST(RightRange, AComputedValueLostInRoundingGivesTheRangeScreen) {
  // Floats just below 90 lie about 7.6E-6 apart, so 90 - 1E-5 stays below 90, while 90 - 3E-6
  // rounds up to 90 itself. That is why 1E-5 is among the solved cases and 3E-6 stands here. A
  // side is lost below about 1.4E-45: 1E-40 times the sine of 1E-5 degrees is near 1.7E-47 and
  // becomes 0.
  const Solved rows[] = {
      {5, "1", "1E-45"},     // b = a tan(beta) underflows to 0, alpha comes out 90
      {6, "1", "1E-45"},     // a = b tan(alpha) underflows to 0, beta comes out 90
      {8, "1", "1E-45"},     // a = c sin(alpha) underflows to 0, beta comes out 90
      {9, "1", "1E-45"},     // b = c sin(beta) underflows to 0, alpha comes out 90
      {5, "1", "1E-6"},      // b is small but a real; alpha alone comes out 90
      {6, "2", "3E-6"},      // beta alone comes out 90
      {8, "1E-40", "1E-5"},  // a underflows to 0; beta stays below 90
      // A leg far shorter than the other: the angle it faces is a real, the
      // other acute angle comes out 90.
      {1, "1E-8", "1"},
      {2, "1E-8", "1"},
      {4, "1E-30", "1E-6"},
      {7, "1E-30", "1E-6"},
  };
  for (const Solved& row : rows) {
    SCOPED_TRACE("case " + std::to_string(row.case_number) + ": " + row.first + ", " + row.second);
    const ScriptRun run =
        runSolver(caseScript(row.case_number, row.first, row.second) + "{Shot range}N{Enter}");
    EXPECT_TRUE(handedToMainMenu(run));
    const test::ColourRaster& screen = run.shot("range");
    EXPECT_EQ(checkText(screen, 12, 10,
                        "Your Entry or a RESULT is TOO LARGE or TOO SMALL to Compute!!!", 12),
              "")
        << test::screenText(screen);
    EXPECT_EQ(checkText(screen, 13, 10,
                        "Please use NUMBERS of a more REASONABLE Size and TRY AGAIN!!!", 12),
              "");
    EXPECT_EQ(checkText(screen, 6, 18, "Perform More RIGHT Triangle Calculations (Y/N)? ", 15), "");
    EXPECT_EQ(textAt(screen, 16, 29, 14), std::string(14, ' '));  // the result screen is gone
    EXPECT_EQ(run.platform->bells(), 1);
  }
}

// Range faults within a case return to the prompt, but a fault while leaving the solver must end
// the run with an error status and a report. The report is searched up to the word "address" and
// the blank after it, so what follows is not fixed by this test.
TEST(RightRange, FaultsOutsideTheCasesStillGiveTheErrorReport) {
  // Q finds no main menu program in an empty folder.
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / "angulon-right-test-empty";
  // Does nothing if the folder is already there from an earlier run. It must stay empty, since a
  // main menu program in it would let the hand-over succeed.
  std::filesystem::create_directories(empty);
  const ScriptRun run = runSolver("Q", empty);
  EXPECT_EQ(run.outcome.status, kStatusError);
  const std::string text = run.text();
  EXPECT_NE(text.find("File not found in module HYPSOLVE at address "), std::string::npos) << text;
}

// ---------------------------------------------------------------------------
// The program files, as a user meets them: the main menu starts the solver,
// N at its prompt starts the main menu again.

TEST(RightEndToEnd, FromTheMainMenuToACaseAndBack) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "angulon-right-test-end-to-end";
  // Clears what an interrupted run may have left, so the pictures read at the end are certain to
  // come from this run.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path script = folder / "script.txt";
  {
    // The inner block closes the script before the program starts, so its text has been written
    // out by the time another process reads it.
    std::FILE* out = std::fopen(script.string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // The first 1 picks the solver in the main menu and the second picks case 1, followed by 3 and
    // 4. N goes back to the main menu, which is then photographed, and Q ends it. The shots go to
    // files because a separate program's screens cannot be read from memory as in the other tests.
    std::fprintf(out, "1{Shot %s}13{Enter}4{Enter}{Shot %s}N{Enter}{Shot %s}Q",
                 (folder / "menu.png").string().c_str(), (folder / "result.png").string().c_str(),
                 (folder / "main.png").string().c_str());
    std::fclose(out);
  }
  test::ProgramFileRun run;
  run.program = std::filesystem::path(ANGULON_BIN_DIR) / "angulon.agn";
  run.script = script;
  run.piped = false;
  run.clock = "1994-02-03 09:05:07.49";
  // One call covers the main menu, the solver and the main menu again, so a 0 here means that both
  // hand-overs and the final exit worked.
  EXPECT_EQ(test::runProgramFile(run), 0);

  EXPECT_EQ(textAt(test::readShot(folder / "menu.png"), 17, 10, 15), "1. Known: Side ");
  const test::ColourRaster result = test::readShot(folder / "result.png");
  EXPECT_EQ(checkText(result, 13, 43, " 3 ", 9), "");
  // The hypotenuse is computed in case 1 and so is drawn in 15, while the typed side a above keeps
  // its colour 9. The values are those of the 3-4-5 triangle, with the area 3 * 4 / 2 = 6.
  EXPECT_EQ(checkText(result, 15, 43, " 5 ", 15), "");
  EXPECT_EQ(checkText(result, 21, 37, " 6 ", 15), "");
  EXPECT_EQ(textAt(test::readShot(folder / "main.png"), 3, 35, 10), "MAIN  MENU");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace angulon
