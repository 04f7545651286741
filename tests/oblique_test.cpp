// The oblique solver: its frame (knowns menu, selection, result screen,
// prompt, message screens and notices), case 01 and the cases of one side
// and two angles.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/notice.h"
#include "tests/oblique_fixture.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

namespace angulon::oblique_test {
namespace {

// Entries that every case solves, for the tests that only need a case to run.
const Texts kOrdinary[20] = {
    {},
    {"7", "8", "9"},
    {"10", "40", "65"},
    {"12.5", "35", "100"},
    {"8", "50", "70"},
    {"5", "4", "30"},
    {"4", "6", "100"},
    {"4", "5", "60"},
    {"9", "6", "50"},
    {"7", "5", "40"},
    {"5", "4", "30"},
    {"6", "45", "75"},
    {"7", "30", "110"},
    {"9", "25", "35"},
    {"6", "9", "110"},
    {"8", "5", "70"},
    {"3", "7", "120"},
    {"10", "20", "30"},
    {"5.5", "75", "60"},
    {"2", "110", "40"},
};

std::chrono::milliseconds elapsed(const ScriptRun& run) {
  return run.platform->monotonicNow() - runSolver("").platform->monotonicNow();
}

// The figure's labels, on the knowns menu and the result screen alike.
const ScreenLine kLabels[] = {
    {3, 34, 15, "A"},      {12, 27, 15, "B"},      {12, 50, 15, "C"},
    {5, 35, 13, "\u03B1"}, {10, 43, 11, "\u03C4"}, {10, 32, 14, "\u00DF"},
    {12, 38, 9, "a"},      {8, 30, 10, "c"},       {8, 44, 12, "b"},
};

void expectScreenHead(const ColourRaster& r) {
  EXPECT_EQ(checkText(r, 2, 10, std::string("ANGULON v2.5 Oblique Triangles ") + kTitleNotice, 13),
            "");
  // The title ends inside the frame, whose sides pass through columns 1-2
  // and 79-80.
  EXPECT_EQ(textAt(r, 2, 71, 8), std::string(8, ' '));
  EXPECT_EQ(checkText(r, 4, 13, "DATE", 15), "");
  EXPECT_EQ(checkText(r, 5, 10, "02-03-1994", 14), "");
  EXPECT_EQ(checkText(r, 4, 67, "TIME", 15), "");
  EXPECT_EQ(checkText(r, 5, 65, "09:05:07", 14), "");
  for (const ScreenLine& label : kLabels) {
    EXPECT_EQ(checkText(r, label.row, label.column, label.text, label.colour), "");
  }
}

// ---------------------------------------------------------------------------
// The knowns menu

// The knowns menu as text: the frame and the figure's lines as drawn cells.
const char* const kMenuText =
    R"(▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒       ANGULON v2.5 Oblique Triangles (C) The ANGULON Authors               ▒▒
▒▒                               A                                            ▒▒
▒▒          DATE                 ▒▒▒                              TIME        ▒▒
▒▒       02-03-1994             ▒▒α▒▒▒                          09:05:07      ▒▒
▒▒                             ▒▒    ▒▒▒                                      ▒▒
▒▒                             ▒       ▒▒                                     ▒▒
▒▒                           c▒▒         ▒▒b                                  ▒▒
▒▒                            ▒           ▒▒▒                                 ▒▒
▒▒                           ▒ ß          τ ▒▒▒                               ▒▒
▒▒                          ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒                              ▒▒
▒▒                        B          a           C                            ▒▒
▒▒                                                                            ▒▒
▒▒     Press ANY ALPHA Key or [ENTER], or [Esc] TWICE to Exit the Program!    ▒▒
▒▒                                                                            ▒▒
▒▒      01. a, b and c.        07. a, b and τ.        14. b, c and α.         ▒▒
▒▒      02. a, α and ß.        08. a, c and α.        15. b, c and ß.         ▒▒
▒▒      03. a, α and τ.        09. a, c and ß.        16. b, c and τ.         ▒▒
▒▒      04. a, ß and τ.        10. a, c and τ.        17. c, α and ß.         ▒▒
▒▒      05. a, b and α.        11. b, α and ß.        18. c, α and τ.         ▒▒
▒▒      06. a, b and ß.        12. b, α and τ.        19. c, ß and τ.         ▒▒
▒▒                             13. b, ß and τ.                                ▒▒
▒▒      Enter a 2 DIGIT NUMBER (01 ... 19) Corresponding to your `KNOWNS'     ▒▒
▒▒                                                                            ▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒)";

TEST(ObliqueMenu, NineteenEntriesInTheirPiecesAndColours) {
  const ScriptRun run = runSolver("{Shot menu}");
  EXPECT_EQ(run.outcome.status, kStatusInputExhausted);
  const ColourRaster& menu = run.shot("menu");
  EXPECT_EQ(test::screenText(menu), kMenuText);
  expectScreenHead(menu);
  // Each entry "NN. x, y and z." in grey, its three quantities in their
  // colours: a 9, b 12, c 10, alpha 13, beta 14, tau 11; entry 04's beta 12.
  const struct {
    int row, column;
    std::array<int, 3> colours;
  } entries[] = {
      {16, 9, {9, 12, 10}},   {17, 9, {9, 13, 14}},   {18, 9, {9, 13, 11}},
      {19, 9, {9, 12, 11}},   {20, 9, {9, 12, 13}},   {21, 9, {9, 12, 14}},
      {16, 32, {9, 12, 11}},  {17, 32, {9, 10, 13}},  {18, 32, {9, 10, 14}},
      {19, 32, {9, 10, 11}},  {20, 32, {12, 13, 14}}, {21, 32, {12, 13, 11}},
      {22, 32, {12, 14, 11}}, {16, 55, {12, 10, 13}}, {17, 55, {12, 10, 14}},
      {18, 55, {12, 10, 11}}, {19, 55, {10, 13, 14}}, {20, 55, {10, 13, 11}},
      {21, 55, {10, 14, 11}},
  };
  int number = 1;
  for (const auto& e : entries) {
    SCOPED_TRACE("entry " + std::to_string(number++));
    for (int i = 0; i < 15; ++i) {
      const test::Cell cell = test::cellAt(menu, e.row, e.column + i);
      if (cell.code == ' ') continue;
      const int want = i == 4 ? e.colours[0] : i == 7 ? e.colours[1] : i == 13 ? e.colours[2] : 7;
      EXPECT_EQ(cell.colour, want) << "column " << e.column + i;
    }
  }
  EXPECT_EQ(checkText(menu, 14, 8,
                      "Press ANY ALPHA Key or [ENTER], or [Esc] TWICE to Exit the Program!", 3),
            "");
  EXPECT_EQ(checkText(menu, 23, 9,
                      "Enter a 2 DIGIT NUMBER (01 ... 19) Corresponding to your `KNOWNS'", 15),
            "");
}

TEST(ObliqueMenu, FrameAndFigurePixels) {
  const ScriptRun run = runSolver("{Shot menu}");
  const ColourRaster& menu = run.shot("menu");
  // The three frame boxes: each side at a few points, and the gaps between.
  const struct { int from, to, colour; } boxes[] = {{1, 639, 12}, {6, 634, 15}, {11, 629, 9}};
  for (const auto& box : boxes) {
    const int y_to = box.to - 290;  // 349, 344, 339
    for (const auto& [x, y] : {std::pair{box.from, box.from},
                               {box.to, box.from},
                               {box.from, y_to},
                               {box.to, y_to},
                               {320, box.from},
                               {320, y_to},
                               {box.from, 175},
                               {box.to, 175}}) {
      EXPECT_EQ(menu.at(x, y), box.colour) << x << "," << y;
    }
  }
  for (const auto& [x, y] : {std::pair{0, 0}, {3, 3}, {8, 8}, {13, 13}, {637, 175}, {320, 347}}) {
    EXPECT_EQ(menu.at(x, y), 0) << x << "," << y;
  }
  // The figure: every pixel around the triangle is 7 on its three lines and
  // 0 elsewhere, except in the cells of the labels.
  // The lines are drawn here by the screen's own drawLine, whose pixels
  // screen_test checks.
  Screen figure;
  figure.setGraphicsScreen();
  figure.drawLine(230, 151, 380, 151, 7);
  figure.drawLine(380, 151, 270, 40, 7);
  figure.drawLine(270, 40, 230, 151, 7);
  const ColourRaster drawn = test::rasterOf(figure);
  std::set<std::pair<int, int>> label_cells;
  for (const ScreenLine& label : kLabels) label_cells.insert({label.row, label.column});
  int checked = 0;
  for (int y = 28; y <= 160; ++y) {
    for (int x = 216; x <= 391; ++x) {
      if (label_cells.count({y / 14 + 1, x / 8 + 1})) continue;
      const int expected = drawn.at(x, y);
      if (menu.at(x, y) != expected) {
        ADD_FAILURE() << "figure pixel " << x << "," << y << " has colour " << int(menu.at(x, y));
      }
      checked += expected == 7;
    }
  }
  EXPECT_GT(checked, 300);  // most of the figure lies outside the label cells
}

// The selection: two keys read as a number, rounded half to even.
TEST(ObliqueMenu, SelectionKeys) {
  constexpr int kError = -1, kFarewell = 0;
  const struct {
    const char* keys;
    int outcome;  // a case number, kError or kFarewell
  } rows[] = {
      {"05", 5},
      {"50", kError},
      {"1{Enter}", 1},
      {".5", kFarewell},
      {".6", 1},
      {"-1", kError},
      {"00", kFarewell},
      {"QQ", kFarewell},
      {"qy", kFarewell},
      {"{Esc}{Esc}", kFarewell},
      {"{Enter}{Enter}", kFarewell},
      {"{F1}{Up}", kFarewell},
      {"19", 19},
      {"20", kError},
      {"99", kError},
      {" 7", 7},
      {"7{Esc}", 7},
      {"-0", kFarewell},
      {"1.", 1},
      {"12", 12},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("keys ") + row.keys);
    if (row.outcome == kFarewell) {
      const ScriptRun run = runSolver(row.keys);
      EXPECT_TRUE(endedPackage(run)) << run.outcome.status;
      EXPECT_EQ(textAt(run.screen(), 12, 28, 25), "THANKS for using PLANOMAT");
      EXPECT_EQ(elapsed(run), std::chrono::milliseconds(1000));
    } else if (row.outcome == kError) {
      const ScriptRun run = runSolver(std::string(row.keys) + "{Shot error}N{Enter}");
      EXPECT_TRUE(handedToMainMenu(run));
      EXPECT_EQ(messageProblems(run.shot("error"), Message::kSelection), "");
      EXPECT_EQ(promptProblems(run.shot("error")), "");
      EXPECT_EQ(run.platform->bells(), 1);
    } else {
      // The case runs: its entries and results stand in its fields.
      const Texts& texts = kOrdinary[row.outcome];
      std::string script = row.keys;
      for (const std::string& t : texts) script += t + "{Enter}";
      const ScriptRun run = runSolver(script + "{Shot result}N{Enter}");
      EXPECT_TRUE(handedToMainMenu(run));
      const Solved solved = solveCase(row.outcome, texts);
      ASSERT_EQ(solved.message, Message::kNone);
      expectShown(run.shot("result"), row.outcome, texts, solved);
    }
  }
}

TEST(ObliqueMenu, TheSelectionKeysAreNotEchoed) {
  const ScriptRun run = runSolver("{Shot menu}1{Shot one}");
  EXPECT_TRUE(run.shot("menu").pixels == run.shot("one").pixels);
}

TEST(ObliqueMenu, FarewellScreen) {
  const ScriptRun run = runSolver("00");
  EXPECT_TRUE(endedPackage(run));
  const ColourRaster r = test::rasterOf(run.screen());
  EXPECT_EQ(checkText(r, 12, 28, "THANKS for using PLANOMAT", 13), "");
  EXPECT_EQ(checkText(r, 14, 30, kFarewellNotice, 10), "");
  const struct {
    int x, y, colour;
  } pixels[] = {{0, 0, 0},     {639, 0, 0},    {1, 1, 1},      {639, 349, 1},  {194, 150, 1},
                {195, 120, 0}, {437, 225, 0},  {198, 123, 0},  {200, 125, 9},  {432, 220, 9},
                {316, 125, 9}, {203, 128, 0},  {205, 130, 15}, {427, 215, 15}, {205, 170, 15},
                {208, 133, 0}, {210, 135, 12}, {422, 210, 12}, {316, 210, 12}, {438, 226, 1}};
  for (const auto& p : pixels) EXPECT_EQ(r.at(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST(ObliqueMenu, AKeyShortensTheFarewellPause) {
  const ScriptRun run = runSolver("00{Wait 250}x");
  EXPECT_TRUE(endedPackage(run));
  EXPECT_EQ(elapsed(run), std::chrono::milliseconds(250));
}

// ---------------------------------------------------------------------------
// The result screen and the prompt

TEST(ObliqueResult, CaptionsAndNoValueBeforeTheEntries) {
  const ScriptRun run = runSolver("01{Shot empty}");
  const ColourRaster& r = run.shot("empty");
  expectScreenHead(r);
  const ScreenLine captions[] = {
      {14, 5, 7, "1. Side "},
      {14, 13, 9, "a"},
      {14, 15, 7, "Equals:"},
      {15, 5, 7, "2. Side "},
      {15, 13, 12, "b"},
      {15, 15, 7, "Equals:"},
      {16, 5, 7, "3. Side "},
      {16, 13, 10, "c"},
      {16, 15, 7, "Equals:"},
      {14, 44, 7, "4. Angle "},
      {14, 53, 13, "\u03B1"},
      {14, 55, 7, "Equals:"},
      {15, 44, 7, "5. Angle"},
      {15, 53, 14, "\u00DF"},
      {15, 55, 7, "Equals:"},
      {16, 44, 7, "6. Angle"},
      {16, 53, 11, "\u03C4"},
      {16, 55, 7, "Equals:"},
      {18, 25, 6, "AREA EQUALS:"},
      {20, 5, 13, "SIN \u03B1 ="},
      {21, 5, 13, "COS \u03B1 ="},
      {22, 5, 13, "TAN \u03B1 ="},
      {20, 31, 14, "SIN \u00DF ="},
      {21, 31, 14, "COS \u00DF ="},
      {22, 31, 14, "TAN \u00DF ="},
      {20, 57, 11, "SIN \u03C4 ="},
      {21, 57, 11, "COS \u03C4 ="},
      {22, 57, 11, "TAN \u03C4 ="},
  };
  for (const ScreenLine& caption : captions) {
    EXPECT_EQ(checkText(r, caption.row, caption.column, caption.text, caption.colour), "");
  }
  // Case 01 asks for side a after the "? " mark in its colour; every other
  // field is empty.
  EXPECT_EQ(check(r, sideField(kA), "? ", 9), "");
  const std::string blank(14, ' ');
  for (int v : {kA, kB, kC}) {
    if (v != kA) {
      EXPECT_EQ(textAt(r, sideField(v).row, sideField(v).column, 14), blank);
    }
    for (Place p : {angleField(v), sineField(v), cosineField(v), tangentField(v)}) {
      EXPECT_EQ(textAt(r, p.row, p.column, 14), blank) << p.row << "," << p.column;
    }
  }
  EXPECT_EQ(textAt(r, kAreaField.row, kAreaField.column, 14), blank);
  EXPECT_EQ(r.at(300, 151), 7);  // the figure
  EXPECT_EQ(r.at(1, 1), 12);     // the frame
  EXPECT_EQ(r.at(629, 339), 9);
}

TEST(ObliqueResult, ThePromptStandsOverTheFilledScreen) {
  const ScriptRun run = runSolver("074{Enter}5{Enter}60{Enter}YES{Shot typing}");
  const ColourRaster& r = run.shot("typing");
  EXPECT_EQ(checkText(r, 6, 16, std::string(kPrompt) + "YES", 15), "");
  EXPECT_EQ(checkText(r, 7, 6, kPromptHint, 11), "");
  // The rest of the screen stays as the case left it.
  EXPECT_EQ(check(r, angleField(kA), " 49.1066 ", 15), "");
  EXPECT_EQ(checkText(r, 12, 27, "B", 15), "");
  EXPECT_EQ(checkText(r, 5, 10, "02-03-1994", 14), "");
}

TEST(ObliqueResult, PromptAnswers) {
  const struct {
    const char* answer;
    bool leaves;
  } answers[] = {{"N", true},   {"n", true},    {" n ", true}, {"\"N\"", true},
                 {"Y", false},  {"y", false},   {"", false},   {"NO", false},
                 {"no", false}, {"YES", false}, {"X", false},  {"N N", false}};
  for (const auto& a : answers) {
    SCOPED_TRACE(std::string("answer \"") + a.answer + "\"");
    const ScriptRun run = runSolver(std::string("50") + a.answer + "{Enter}{Shot after}QQ");
    if (a.leaves) {
      EXPECT_TRUE(handedToMainMenu(run));
      EXPECT_EQ(run.shots.count("after"), 0u);
    } else {
      // The knowns menu comes once; QQ there ends the package.
      EXPECT_TRUE(endedPackage(run));
      EXPECT_EQ(textAt(run.shot("after"), 16, 9, 15), "01. a, b and c.");
      EXPECT_EQ(textAt(run.screen(), 12, 28, 25), "THANKS for using PLANOMAT");
    }
  }
}

TEST(ObliqueResult, AnotherCaseAfterYesAsksAgainOverItsValues) {
  const Texts first = {"4", "5", "60"}, second = {"3", "4", "6"};
  const ScriptRun run = runSolver(caseScript(7, first) + "y{Enter}{Shot menu}" +
                                  caseScript(1, second) + "{Shot second}N{Enter}");
  EXPECT_TRUE(handedToMainMenu(run));
  EXPECT_EQ(textAt(run.shot("menu"), 16, 32, 15), "07. a, b and \u03C4.");
  EXPECT_EQ(textAt(run.shot("menu"), 6, 16, 10), std::string(10, ' '));  // a fresh menu
  const ColourRaster& r = run.shot("second");
  expectShown(r, 1, second, solveCase(1, second));
  EXPECT_EQ(promptProblems(r), "");
}

// ---------------------------------------------------------------------------
// Message screens and notices

TEST(ObliqueMessages, EachScreenWithItsTextsUnderThePrompt) {
  const struct {
    Message message;
    const char* script;
  } rows[] = {
      {Message::kEntryError, "010{Enter}"},
      {Message::kAngleRange, "0210{Enter}90{Enter}"},
      {Message::kTriangleInequality, "011{Enter}2{Enter}3{Enter}"},
      {Message::kNoSolution, "142{Enter}1{Enter}60{Enter}"},
      {Message::kRange, "011E39{Enter}"},
      {Message::kSelection, "50"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(messageName(row.message));
    const ScriptRun run = runSolver(std::string(row.script) + "{Shot screen}N{Enter}");
    EXPECT_TRUE(handedToMainMenu(run));
    const ColourRaster& r = run.shot("screen");
    EXPECT_EQ(shownMessage(r), row.message);
    EXPECT_EQ(messageProblems(r, row.message), "");
    EXPECT_EQ(promptProblems(r), "");
    EXPECT_EQ(run.platform->bells(), 1);
    EXPECT_EQ(elapsed(run), std::chrono::milliseconds(0));  // no pause
  }
}

TEST(ObliqueMessages, RightTriangleNoticeBandOverTheFigure) {
  const Texts texts = {"10", "30", "60"};
  const ScriptRun run = runSolver(caseScript(2, texts) + "{Shot result}");
  const ColourRaster& r = run.shot("result");
  EXPECT_EQ(checkText(r, 10, 22, "You Entered Values for a RIGHT Triangle!", 12), "");
  const struct {
    int x, y, colour;
  } pixels[] = {{64, 112, 9},  {576, 152, 9}, {64, 152, 9},  {576, 112, 9}, {68, 130, 9},
                {572, 130, 9}, {300, 116, 9}, {300, 151, 9}, {72, 120, 0},  {568, 144, 0},
                {71, 130, 9},  {63, 130, 0},  {577, 130, 0}, {300, 111, 0}, {300, 153, 0}};
  for (const auto& p : pixels) EXPECT_EQ(r.at(p.x, p.y), p.colour) << p.x << "," << p.y;
  EXPECT_EQ(textAt(r, 12, 27, 1), "B");  // the labels below the band stay
  // The values stand below the band, printed in colour 15.
  const Solved solved = solveCase(2, texts);
  EXPECT_TRUE(solved.right_notice);
  expectShown(r, 2, texts, solved);
  EXPECT_EQ(check(r, angleField(kC), " 90 ", 15), "");
  EXPECT_EQ(check(r, sideField(kC), " 20 ", 15), "");
  EXPECT_NEAR(shownNumber(r, sideField(kB)).value_or(0), 17.3205, 1e-4);
  EXPECT_NEAR(shownNumber(r, kAreaField).value_or(0), 86.6025, 1e-4);
}

TEST(ObliqueMessages, EquilateralNoticeBand) {
  const Texts texts = {"2", "2", "2"};
  const ScriptRun run = runSolver(caseScript(1, texts) + "{Shot result}");
  const ColourRaster& r = run.shot("result");
  EXPECT_EQ(checkText(r, 9, 26, "This is an EQUILATERAL TRIANGLE!", 10), "");
  const struct {
    int x, y, colour;
  } pixels[] = {{64, 100, 13},  {576, 136, 13}, {64, 136, 13},  {576, 100, 13}, {68, 118, 13},
                {572, 118, 13}, {300, 104, 13}, {300, 132, 13}, {72, 108, 0},   {568, 128, 0},
                {63, 118, 0},   {577, 118, 0},  {300, 99, 0},   {300, 137, 0},  {300, 151, 7}};
  for (const auto& p : pixels) EXPECT_EQ(r.at(p.x, p.y), p.colour) << p.x << "," << p.y;
  const Solved solved = solveCase(1, texts);
  EXPECT_TRUE(solved.equilateral_notice);
  EXPECT_EQ(solved.value_colour, 15);
  expectShown(r, 1, texts, solved);
  for (int v : {kA, kB, kC}) {
    EXPECT_NEAR(shownNumber(r, angleField(v)).value_or(0), 60, 1e-4) << v;
  }
  EXPECT_NEAR(shownNumber(r, kAreaField).value_or(0), 1.73205, 1e-5);
}

// ---------------------------------------------------------------------------
// Case 01 and the cases of one side and two angles

TEST(ObliqueThreeSides, ValuesAndChecks) {
  expectRows({
      {1, {"7", "8", "9"}, Message::kNone},
      {1, {"3", "5", "3"}, Message::kNone},  // obtuse at B
      {1, {"3", "5", "4"}, Message::kNone},  // right angle at B
      {1, {"5", "3", "4"}, Message::kNone},  // right angle at A: colour 12
      {1, {"2", "2", "2"}, Message::kNone},
      {1, {"3", "4", "6.99"}, Message::kNone},
      {1, {"20", "1E3", "990"}, Message::kNone},
      // Flat at the precision of a real: cos A rounds to 1.
      {1, {"0.25", "1E3", "1000.1"}, Message::kNoSolution},
      {1, {"1E3", "0.25", "1000.1"}, Message::kNoSolution},  // cos B rounds to 1
      {1, {"123456", "98765.4", "54321"}, Message::kNone},
      {1, {"4", "9", "12"}, Message::kNone},
      {1, {"1", "2", "3"}, Message::kTriangleInequality},
      {1, {"3", "4", "7"}, Message::kTriangleInequality},
      {1, {"7", "3", "4"}, Message::kTriangleInequality},
      {1, {"3", "7", "4"}, Message::kTriangleInequality},
      {1, {"2", "9", "3"}, Message::kTriangleInequality},
      {1, {"0"}, Message::kEntryError},
      {1, {"-5"}, Message::kEntryError},
      {1, {"x"}, Message::kEntryError},
      {1, {"3", "0"}, Message::kEntryError},
      {1, {"3", "4", "-1"}, Message::kEntryError},
      {1, {"3", "4", "five"}, Message::kEntryError},
  });
}

// Textbook triangles worked out by hand (law of cosines, law of sines,
// area ab sin C / 2) against the shown texts. Where the shown text differs
// from the exact value's seven digits, in the last digit only, the exact
// value is noted. The entered values are not shown again (nullptr).
TEST(ObliqueCases, HandWorkedTriangles) {
  const struct {
    int case_number;
    Texts texts;
    // side a, b, c; angle A, B, C; sin, cos and tan A, B, C; area
    std::array<const char*, 16> shown;
  } rows[] = {
      // 13-14-15: cos A = .6, cos B = 198/390, area 84.
      {1,
       {"13", "14", "15"},
       {nullptr, nullptr, nullptr, " 53.1301 ", " 59.48976 ", " 67.38013 ",  // exact C 67.38014
        " .8 ", " .8615385 ", " .9230769 ", " .6 ", " .5076923 ", " .3846154 ", " 1.333333 ",
        " 1.69697 ", " 2.4 ", " 84 "}},
      // a = 3, b = 4, C = 60: c = sqrt(13), A = asin(3 sin 60 / c).
      {7,
       {"3", "4", "60"},
       {nullptr, nullptr, " 3.605551 ", " 46.10211 ", " 73.89789 ", nullptr,
        " .7205766 ",                              // exact .7205767
        " .9607689 ", " .8660254 ", " .6933753 ",  // exact cos A .6933752
        " .2773501 ", " .5 ", " 1.03923 ", " 3.464102 ", " 1.732051 ", " 5.196152 "}},
      // a = 10, A = 40, B = 60: b = 10 sin 60 / sin 40, c = 10 sin 80 / sin 40.
      {2,
       {"10", "40", "60"},
       {nullptr, " 13.47296 ", " 15.32089 ", nullptr, nullptr, " 80 ", " .6427876 ", " .8660254 ",
        " .9848077 ",  // exact .9848078
        " .7660444 ", " .5 ", " .1736482 ", " .8390996 ", " 1.732051 ",
        " 5.671281 ",    // exact 5.671282
        " 66.34138 "}},  // exact 66.34139
      // 5-7-8 with the angle of 60 degrees opposite 7, from two sides and
      // the angle at one of them (case 05) and between them (case 14).
      {5,
       {"7", "5", "60"},
       {nullptr, nullptr, " 8 ", nullptr, " 38.21321 ", " 81.78679 ", " .8660254 ", " .6185896 ",
        " .9897433 ", " .5 ", " .7857143 ", " .1428572 ",  // exact cos C 1/7 = .1428571
        " 1.732051 ", " .7872957 ", " 6.928202 ",          // exact .7872958, 4 sqrt(3) = 6.928203
        " 17.32051 "}},
      {14,
       {"5", "8", "60"},
       {" 7 ", nullptr, nullptr, nullptr, " 38.21321 ", " 81.78679 ", " .8660254 ",
        " .6185895 ",  // exact .6185896
        " .9897433 ", " .5 ", " .7857143 ", " .1428572 ", " 1.732051 ", " .7872957 ", " 6.928202 ",
        " 17.32051 "}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(caseName(row.case_number, row.texts));
    const ScriptRun run = runSolver(caseScript(row.case_number, row.texts) + "{Shot end}");
    const ColourRaster& r = run.shot("end");
    for (int v : {kA, kB, kC}) {
      const Place places[] = {sideField(v), shownAngleField(row.case_number, v), sineField(v),
                              cosineField(v), tangentField(v)};
      for (int q = 0; q < 5; ++q) {
        const char* shown = row.shown[3 * q + v];
        if (shown == nullptr) continue;
        EXPECT_EQ(check(r, places[q], shown, 15), "") << "quantity " << q << " at " << v;
      }
    }
    EXPECT_EQ(check(r, kAreaField, row.shown[15], 15), "") << "area";
  }
}

TEST(ObliqueThreeSides, ShownForms) {
  const struct {
    Texts texts;
    Place place;
    const char* shown;
    int colour;
  } rows[] = {
      // B from its own cosine: an obtuse angle, and a right angle without
      // a fault.
      {{"3", "5", "3"}, angleField(kA), " 33.55732 ", 15},
      {{"3", "5", "3"}, angleField(kB), " 112.8854 ", 15},
      {{"3", "5", "3"}, angleField(kC), " 33.55731 ", 15},
      {{"3", "5", "3"}, cosineField(kB), "-.3888888 ", 15},
      {{"3", "5", "3"}, tangentField(kB), "-2.369018 ", 15},
      {{"3", "5", "4"}, angleField(kA), " 36.8699 ", 12},
      {{"3", "5", "4"}, angleField(kB), " 90 ", 12},
      {{"3", "5", "4"}, angleField(kC), " 53.1301 ", 12},
      {{"5", "3", "4"}, angleField(kA), " 90 ", 12},
      {{"5", "3", "4"}, sineField(kA), " 1 ", 12},
      {{"5", "3", "4"}, cosineField(kA), " 0 ", 12},
      {{"2", "2", "2"}, sideField(kA), "? 2", 9},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(caseName(1, row.texts) + " at " + std::to_string(row.place.row) + "," +
                 std::to_string(row.place.column));
    const ScriptRun run = runSolver(caseScript(1, row.texts) + "{Shot end}");
    EXPECT_EQ(check(run.shot("end"), row.place, row.shown, row.colour), "");
  }
  // tan A of a right angle at A: the tangent of 90 times the degree factor,
  // which lies 1.35E-10 below pi/180, is 1 / (90 * 1.35E-10) = 8.2183E+07.
  const ScriptRun run = runSolver(caseScript(1, Texts{"5", "3", "4"}) + "{Shot end}");
  EXPECT_EQ(check(run.shot("end"), tangentField(kA), " 8.218302E+07 ", 12), "");
}

TEST(ObliqueSideTwoAngles, EveryMember) {
  std::vector<CaseRow> rows;
  for (int n : {2, 3, 4, 11, 12, 13, 17, 18, 19}) {
    rows.push_back({n, {kOrdinary[n].begin(), kOrdinary[n].end()}, Message::kNone});
  }
  // Each member once more with other values, the computed angle obtuse.
  for (int n : {2, 3, 4, 11, 12, 13, 17, 18, 19}) {
    rows.push_back({n, {"3.75", "20", "35.5"}, Message::kNone});
  }
  expectRows(rows);
}

TEST(ObliqueSideTwoAngles, EdgeCases) {
  expectRows({
      {2, {"10", "30", "60"}, Message::kNone},   // right angle at C: notice, colour 15
      {2, {"10", "60", "60"}, Message::kNone},   // equilateral
      {11, {"90", "40", "60"}, Message::kNone},  // a side of 90 is a side
      {2, {"10", "89.99", "60"}, Message::kNone},
      {3, {"10", "90.01", "30"}, Message::kNone},
      {11, {"5", "179.99", "0.005"}, Message::kNone},
      {13, {"1E-3", "0.5", "1E-2"}, Message::kNone},
      {4, {"2", "45", "45"}, Message::kNone},  // right angle at A
      {17, {"6", "45", "45"}, Message::kNone},
      {12, {"5", "30", "180"}, Message::kAngleRange},
      {12, {"5", "30", "200"}, Message::kAngleRange},
      {2, {"10", "90"}, Message::kAngleRange},
      {19, {"10", "180"}, Message::kAngleRange},
      {2, {"10", "0"}, Message::kEntryError},
      {18, {"10", "-30"}, Message::kEntryError},
      {13, {"10", "50", "x"}, Message::kEntryError},
      {3, {"0"}, Message::kEntryError},
      {17, {"-2"}, Message::kEntryError},
      // Two angles of 180 degrees or more together.
      {2, {"10", "100", "100"}, Message::kAngleRange},
      {2, {"10", "120", "60"}, Message::kAngleRange},
      {4, {"10", "120", "60"}, Message::kAngleRange},
      {12, {"10", "150", "30"}, Message::kAngleRange},
      {17, {"10", "100", "80"}, Message::kAngleRange},
      {19, {"10", "179", "20"}, Message::kAngleRange},
  });
}

TEST(ObliqueSideTwoAngles, ComputedAngleOfCases04And17OneColumnRight) {
  const struct {
    int case_number;
    int vertex;
    int column;
  } rows[] = {{4, kA, 64}, {17, kC, 64}, {13, kA, 63}, {19, kA, 63}, {2, kC, 63}, {12, kB, 63}};
  for (const auto& row : rows) {
    SCOPED_TRACE("case " + std::to_string(row.case_number));
    const Texts texts = {"8", "50", "70"};
    const ScriptRun run = runSolver(caseScript(row.case_number, texts) + "{Shot end}");
    const ColourRaster& r = run.shot("end");
    const int row_number = angleField(row.vertex).row;
    EXPECT_EQ(checkText(r, row_number, row.column, " 60 ", 15), "");
    EXPECT_EQ(textAt(r, row_number, row.column - 1, 1), " ");
  }
}

// Case 04 uses C = 180 - (A + B) in place of the entered C; the entered C
// stays on the screen as typed.
TEST(ObliqueSideTwoAngles, Case04ComputesCAnew) {
  const Texts texts = {"7", "33.3", "44.4"};
  const Solved solved = solveCase(4, texts);
  ASSERT_EQ(solved.message, Message::kNone);
  const ScriptRun run = runSolver(caseScript(4, texts) + "{Shot end}");
  expectShown(run.shot("end"), 4, texts, solved);
  EXPECT_EQ(check(run.shot("end"), angleField(kC), "? 44.4", 11), "");
}

// ---------------------------------------------------------------------------
// Values beyond the range of a real end the case, not the program

TEST(ObliqueRange, FaultsInACaseGiveTheRangeScreenAndThePrompt) {
  expectRows({
      {1, {"1E39"}, Message::kRange},  // a side too large for a real
      {1, {"3", "1E39"}, Message::kRange},
      {1, {"1E400"}, Message::kRange},       // too large even to be read
      {2, {"10", "1E39"}, Message::kRange},  // an angle
      {7, {"1E39"}, Message::kRange},        // the included-angle family
      {5, {"4", "1E39"}, Message::kRange},   // the non-included-angle family
      {8, {"1E400"}, Message::kRange},
      {1, {"3E38", "3E38", "3E38"}, Message::kRange},   // an ordinary triangle, but its area
      {2, {"3E38", "30", "60"}, Message::kRange},       // side b
      {17, {"3E38", "1", "1"}, Message::kRange},        // the area
      {7, {"3E38", "3E38", "60"}, Message::kRange},     // side c
      {14, {"1E-30", "3E38", "100"}, Message::kRange},  // sin B underflows to 0
  });
}

// A side or an angle that the case computes as 0 (a sine or a side that
// underflows) is no triangle to show; the entries themselves are accepted.
TEST(ObliqueRange, AComputedSideOrAngleOfZeroGivesTheRangeScreen) {
  expectRows({
      {9, {"1E-20", "1E30", "30"}, Message::kRange},   // tan A underflows: A = 0
      {5, {"1E30", "1E-20", "30"}, Message::kRange},   // sin B underflows: B = 0
      {8, {"1E30", "1E-20", "30"}, Message::kRange},   // sin C underflows: C = 0
      {15, {"1E30", "1E-20", "30"}, Message::kRange},  // sin C underflows: C = 0
      {16, {"1E-20", "1E30", "30"}, Message::kRange},  // sin B underflows: B = 0
      {2, {"1", "30", "1E-45"}, Message::kRange},      // sin B underflows: b = 0
      {3, {"1", "30", "1E-45"}, Message::kRange},      // c = 0
      {4, {"1", "1E-45", "30"}, Message::kRange},      // b = 0
      {11, {"1", "1E-45", "30"}, Message::kRange},     // a = 0
      {12, {"1", "30", "1E-45"}, Message::kRange},     // c = 0
      {13, {"1", "30", "1E-45"}, Message::kRange},     // c = 0
      {17, {"1", "1E-45", "30"}, Message::kRange},     // a = 0
      {18, {"1", "1E-45", "30"}, Message::kRange},     // a = 0
      {19, {"1", "1E-45", "30"}, Message::kRange},     // b = 0
      {17, {"1E-45", "0.5", "1"}, Message::kRange},    // a from a side at the smallest real
      // Just inside: the smallest values still a real.
      {2, {"1", "30", "1E-40"}, Message::kNone},
      {9, {"1E-10", "1E30", "30"}, Message::kNone},
  });
}

// ---------------------------------------------------------------------------
// Through the main menu, as the program files run

TEST(ObliqueEndToEnd, FromTheMainMenuAndBack) {
  namespace fs = std::filesystem;
  const fs::path bin = ANGULON_BIN_DIR;
  const test::TempDir temp("angulon-oblique");
  const fs::path& dir = temp.path();
  const auto run = [&](const std::string& script) {
    std::ofstream(dir / "script", std::ios::binary) << script;
    test::ProgramFileRun program;
    program.program = bin / "angulon.agn";
    program.script = dir / "script";
    program.piped = false;
    program.clock = "1994-02-03 09:05:07.49";
    program.folder = bin;
    return test::runProgramFile(program);
  };
  const auto shot = [&](const char* name) { return "{Shot " + (dir / name).string() + ".png}"; };
  // Main menu, 2, case 07, N back to the main menu, Esc ends the package.
  EXPECT_EQ(run("2" + caseScript(7, Texts{"4", "5", "60"}) + shot("result") + "N{Enter}" +
                shot("menu") + "{Esc}"),
            0);
  const ColourRaster result = test::readShot(dir / "result.png");
  expectShown(result, 7, {"4", "5", "60"}, solveCase(7, {"4", "5", "60"}));
  EXPECT_EQ(promptProblems(result), "");
  EXPECT_EQ(checkText(test::readShot(dir / "menu.png"), 3, 35, "MAIN  MENU", 15), "");
  // Selection 00 ends the package from the solver (the shot is taken while
  // the farewell screen pauses).
  EXPECT_EQ(run("200" + shot("farewell")), 0);
  EXPECT_EQ(textAt(test::readShot(dir / "farewell.png"), 12, 28, 25), "THANKS for using PLANOMAT");
}

}  // namespace
}  // namespace angulon::oblique_test
