/*
 * Plays scripted keys to the launcher and the main menu and checks what they draw, how long they
 * run and which program they name as the next. The run helpers return a ScriptRun with the screens
 * taken at each {Shot}, the final screen and the outcome. Screens are compared twice over: roughly
 * as text, and pixel by pixel against a Drawing built in the test. Shots matter because a
 * program's last screen is seldom the one under test, and the menu's date and time match only on
 * the fixed test clock.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/backends/headless/headless.h"
#include "launcher/launcher.h"
#include "mainmenu/main_menu.h"
#include "tests/support/files.h"
#include "tests/support/run.h"
#include "tests/support/screen_text.h"

namespace angulon {
namespace {

namespace fs = std::filesystem;
using test::ColourRaster;
using test::runScript;
using test::ScriptRun;

// What a screen should show, drawn here from the screens' own tables with
// the screen's own boxes, fills and lines (whose pixels screen_test checks).
class Drawing {
 public:
  // The graphics screen is set before anything is drawn, so pixels that a test leaves undrawn are
  // those of a fresh graphics screen.
  Drawing() { screen_.setGraphicsScreen(); }
  void fill(int x1, int y1, int x2, int y2, int colour) { screen_.fillBox(x1, y1, x2, y2, colour); }
  void line(int x1, int y1, int x2, int y2, int colour) {
    screen_.drawLine(x1, y1, x2, y2, colour);
  }
  void box(int x1, int y1, int x2, int y2, int colour) { screen_.drawBox(x1, y1, x2, y2, colour); }
  ColourRaster raster() const { return test::rasterOf(screen_); }

 private:
  Screen screen_;
};

// A text of a screen.
struct Text {
  // Row and column count from 1. The text must be plain ASCII, because expectScreen takes its
  // length in bytes as its width in cells.
  int row, column, colour;
  const char* text;
};

// Checks the texts, then every pixel outside them against the drawing.
void expectScreen(const ColourRaster& shown, const Drawing& drawing,
                  const std::vector<Text>& texts) {
  // The drawing holds no text, so the cells of each text are noted here and left out of the pixel
  // comparison; checkText has already dealt with them.
  std::vector<std::pair<int, std::pair<int, int>>> spans;  // row, first and last column
  for (const Text& t : texts) {
    SCOPED_TRACE("text at " + std::to_string(t.row) + "," + std::to_string(t.column));
    EXPECT_EQ(test::checkText(shown, t.row, t.column, t.text, t.colour), "");
    // The last column is inclusive: the 10 characters of "Welcome To" at column 36 end in column
    // 45.
    const int last = t.column + static_cast<int>(std::string_view(t.text).size()) - 1;
    spans.push_back({t.row, {t.column, last}});
  }
  // Pixels count from 0 and cells, 8 wide and 14 high, from 1: pixel 280,140 falls in column 280 /
  // 8 + 1 = 36 and row 140 / 14 + 1 = 11.
  auto in_text = [&spans](int x, int y) {
    return std::any_of(spans.begin(), spans.end(), [x, y](const auto& s) {
      return y / 14 + 1 == s.first && x / 8 + 1 >= s.second.first && x / 8 + 1 <= s.second.second;
    });
  };
  const ColourRaster drawn = drawing.raster();
  int wrong = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (in_text(x, y) || shown.at(x, y) == drawn.at(x, y)) continue;
      // Only the first five wrong pixels are reported one by one, so a shifted line does not flood
      // the output; the count goes on and the final check gives the total.
      if (wrong++ < 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(shown.at(x, y)) << ", not "
                      << int(drawn.at(x, y));
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The folder of the built programs, where the launcher and, by default, the menu look for the
// program to start.
const fs::path kBin = ANGULON_BIN_DIR;

// The module name is filled with a blank to eight characters, the length of ANGULONM.
ScriptRun runLauncher(const std::string& script) {
  return runScript(
      "ANGULON ", [](Console& c) { Launcher(c).run(); }, script);
}
// The clock is passed explicitly because the folder comes after it in the argument list. Tests of
// the solvers give a folder of their own.
ScriptRun runMainMenu(const std::string& script, const fs::path& folder = kBin) {
  return runScript(
      "ANGULONM", [](Console& c) { MainMenu(c).run(); }, script, test::kTestClock, folder);
}

// Virtual milliseconds the run took.
long long elapsedMs(const ScriptRun& run) {
  // A fresh platform on the same clock supplies the starting time, so this holds only for runs
  // started on kTestClock, as those of runMainMenu are.
  return (run.platform->monotonicNow() -
          HeadlessPlatform::fromText("", test::kTestClock)->monotonicNow())
      .count();
}

// The welcome screen as text: its lines and fills as drawn cells.
const char* const kWelcomeText =
    R"(▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒███████████████████████████████████████████████████████████████████████████████
▒████▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒████
▒████                                                                      ▒████
▒████                                 ▒▒▒▒▒▒                               ▒████
▒████                               ▒▒▒▒▒▒▒▒▒▒▒▒▒▒                         ▒████
▒████                             ▒▒▒▒▒▒▒▒▒▒▒▒   ▒▒▒▒▒▒▒                   ▒████
▒████                           ▒▒▒▒▒▒▒  ▒▒▒▒▒▒▒       ▒▒▒▒▒▒▒             ▒████
▒████                         ▒▒▒▒▒▒▒      ▒▒▒▒▒▒▒           ▒▒▒▒▒▒▒       ▒████
▒████                       ▒▒▒▒▒▒▒▒         ▒▒▒▒▒▒▒             ▒▒▒▒▒     ▒████
▒████                     ▒▒▒▒▒▒▒▒ Welcome To  ▒▒▒▒▒▒▒       ▒▒▒▒▒▒▒▒▒▒    ▒████
▒████                   ▒▒▒▒▒▒▒▒                ▒▒▒▒▒▒▒▒▒▒▒▒▒▒        ▒    ▒████
▒████                 ▒▒▒▒▒▒▒▒ANGULON Version 2.5!▒▒▒▒▒▒▒▒            ▒    ▒████
▒████               ▒▒▒▒▒▒▒▒  Trigonometry Program▒ ▒▒▒▒▒▒▒▒          ▒    ▒████
▒████             ▒▒▒▒▒▒▒▒             ▒▒▒▒▒▒         ▒▒▒▒▒▒▒▒        ▒▒   ▒████
▒████           ▒▒▒▒▒▒▒▒         ▒▒Written by           ▒▒▒▒▒▒▒▒       ▒   ▒████
▒████          ▒▒▒▒▒▒▒      The ANGULON Authors           ▒▒▒▒▒▒▒▒     ▒   ▒████
▒████        ▒▒▒▒▒▒▒  ▒▒▒▒▒▒▒                               ▒▒▒▒▒▒▒▒   ▒   ▒████
▒████      ▒▒▒▒▒▒▒▒▒▒Modern C++ Edition, free to share        ▒▒▒▒▒▒▒▒ ▒▒  ▒████
▒████    ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒ ▒  ▒████
▒████  ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒  ▒████
▒████                      Press ANY Key to Continue!                      ▒████
▒████▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒████
▒███████████████████████████████████████████████████████████████████████████████
▒███████████████████████████████████████████████████████████████████████████████)";

// The main menu as text.
const char* const kMainMenuText =
    R"(▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒       ANGULON v2.5 Trigonometry Program (C) The ANGULON Authors            ▒▒
▒▒                         ▒      MAIN  MENU    ▒                             ▒▒
▒▒          DATE          ▒▒                    ▒▒▒               TIME        ▒▒
▒▒       02-03-1994      ▒▒▒                   ▒▒ ▒▒▒           09:05:07      ▒▒
▒▒                       ▒ ▒                  ▒▒    ▒▒▒                       ▒▒
▒▒                      ▒▒ ▒                  ▒       ▒▒                      ▒▒
▒▒                     ▒▒  ▒                 ▒▒         ▒▒                    ▒▒
▒▒                    ▒▒   ▒                 ▒           ▒▒▒                  ▒▒
▒▒                    ▒    ▒                ▒              ▒▒▒                ▒▒
▒▒                   ▒▒▒▒▒▒▒               ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒               ▒▒
▒▒                Right Triangle             Oblique Triangle                 ▒▒
▒▒                                                                            ▒▒
▒▒                                                                            ▒▒
▒▒                 Press the letter [Q] or [Esc] to EXIT Program              ▒▒
▒▒                                                                            ▒▒
▒▒                                                                            ▒▒
▒▒                                                                            ▒▒
▒▒        SELECT which TRIANGLE to perform CALCULATIONS on (1 or 2):          ▒▒
▒▒                                                                            ▒▒
▒▒                                                                            ▒▒
▒▒                           (1) Right    (2) Oblique                         ▒▒
▒▒                                                                            ▒▒
▒▒                                                                            ▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒)";

TEST(Launcher, WelcomeScreen) {
  // The shot is taken while the launcher waits for a key; the x then ends the wait.
  const ScriptRun run = runLauncher("{Shot welcome}x");
  Drawing d;
  d.fill(1, 1, 639, 349, 13);
  // The second fill leaves a border of colour 13 around a black field, so it has to come after the
  // first.
  d.fill(40, 40, 600, 310, 0);
  // Each row is x1, y1, x2, y2 and colour. The first six lines are the large outer triangle and
  // the joins from its corners to those of the small triangle in the last three rows; the nine
  // between are three nested triangles. The order counts: where lines of different colours cross,
  // the later one keeps the pixel.
  const int lines[18][5] = {
      {320, 60, 540, 125, 10},  {580, 290, 560, 145, 10}, {60, 290, 520, 145, 10},
      {320, 60, 580, 290, 10},  {580, 290, 60, 290, 10},  {60, 290, 320, 60, 10},
      {320, 70, 560, 283, 11},  {560, 283, 80, 283, 11},  {80, 283, 320, 70, 11},
      {320, 80, 540, 276, 13},  {540, 276, 100, 276, 13}, {100, 276, 320, 80, 13},
      {320, 90, 520, 269, 12},  {520, 269, 120, 269, 12}, {120, 269, 320, 90, 12},
      {540, 125, 560, 145, 10}, {560, 145, 520, 145, 10}, {520, 145, 540, 125, 10},
  };
  for (const auto& l : lines) d.line(l[0], l[1], l[2], l[3], l[4]);
  const ColourRaster& shown = run.shot("welcome");
  // The text shows a misplaced shape at a glance but is coarse, a cell at a time; the pixel
  // comparison that follows is exact.
  EXPECT_EQ(test::screenText(shown), kWelcomeText);
  expectScreen(shown, d,
               {{11, 36, 14, "Welcome To"},
                {13, 31, 13, "ANGULON Version 2.5!"},
                {14, 31, 7, "Trigonometry Program"},
                {16, 36, 10, "Written by"},
                {17, 29, 11, "The ANGULON Authors"},
                {19, 22, 7, "Modern C++ Edition, free to share"},
                {22, 28, 15, "Press ANY Key to Continue!"}});
  // A few pixels as the table gives them: the apexes, and the first step of
  // line 1, which the quarter-pixel rule takes diagonally.
  EXPECT_EQ(shown.at(320, 60), 10);
  EXPECT_EQ(shown.at(320, 70), 11);
  EXPECT_EQ(shown.at(320, 80), 13);
  EXPECT_EQ(shown.at(320, 90), 12);
  EXPECT_EQ(shown.at(321, 61), 10);
  EXPECT_EQ(shown.at(321, 60), 0);
  // The fill starts at 1,1, so the topmost row and leftmost column of the screen stay black.
  EXPECT_EQ(shown.at(0, 0), 0);
  EXPECT_EQ(shown.at(1, 1), 13);
  EXPECT_EQ(shown.at(639, 349), 13);
}

TEST(Launcher, AnyKeyStartsTheMainMenuProgram) {
  for (const char* script :
       {"x", "{Esc}", "{F1}", "{Enter}", "{Up}", "{Ctrl+Break}", "{Alt+X}", "{Shift}q"}) {
    SCOPED_TRACE(script);
    const ScriptRun run = runLauncher(script);
    EXPECT_EQ(run.outcome.status, 0);
    // Ctrl+Break counts as a key like the others here, whereas in a line input it ends the
    // program.
    EXPECT_EQ(run.outcome.next, kBin / "angulon.agn");
  }
  // A modifier alone is no key: the launcher still waits.
  EXPECT_EQ(runLauncher("{Shift}{Ctrl}").outcome.status, 3);
}

// The main menu as it should stand, drawn from its tables.
void expectMainMenu(const ColourRaster& shown) {
  // The expected text contains 02-03-1994 and 09:05:07, so the screen must come from a run on the
  // test clock.
  EXPECT_EQ(test::screenText(shown), kMainMenuText);
  Drawing d;
  // Three frames, each 5 pixels inside the one before.
  d.box(1, 1, 639, 349, 12);
  d.box(6, 6, 634, 344, 15);
  d.box(11, 11, 629, 339, 9);
  d.line(170, 151, 220, 151, 7);
  // The upright side ends at row 39, one above the start of the slanted side at row 40.
  // MainMenuScreen checks that extra pixel by itself.
  d.line(220, 151, 220, 39, 7);
  d.line(220, 40, 170, 151, 7);
  d.line(350, 151, 500, 151, 7);
  d.line(500, 151, 390, 40, 7);
  d.line(390, 40, 350, 151, 7);
  expectScreen(shown, d,
               {{2, 9, 13, " ANGULON v2.5 Trigonometry Program (C) The ANGULON Authors"},
                {3, 35, 15, "MAIN  MENU"},
                {4, 13, 15, "DATE"},
                {5, 10, 14, "02-03-1994"},
                {4, 67, 15, "TIME"},
                {5, 65, 14, "09:05:07"},
                {12, 19, 9, "Right Triangle"},
                {12, 46, 10, "Oblique Triangle"},
                {19, 11, 15, "SELECT which TRIANGLE to perform CALCULATIONS on (1 or 2):"},
                {15, 20, 3, "Press the letter [Q] or [Esc] to EXIT Program"},
                {22, 30, 9, "(1) Right"},
                {22, 43, 10, "(2) Oblique"}});
}

TEST(MainMenu, MainMenuScreen) {
  // The shot has to come before Esc, which replaces the menu with the farewell.
  const ScriptRun run = runMainMenu("{Shot menu}{Esc}");
  expectMainMenu(run.shot("menu"));
  EXPECT_EQ(run.shot("menu").at(220, 39), 7);
  EXPECT_EQ(run.shot("menu").at(1, 349), 12);
  EXPECT_EQ(run.shot("menu").at(0, 0), 0);
}

TEST(MainMenu, WrongKeyGivesTheSelectionErrorAndTheTryAgainPrompt) {
  for (const char* key :
       {"x", "3", "0", " ", "{F1}", "{Up}", "{Enter}", "{Ctrl+Break}", "{Alt+Q}", "{Code 224}"}) {
    SCOPED_TRACE(key);
    // The shot catches the error and the prompt together; the n then answers the prompt and ends
    // the program.
    const ScriptRun run = runMainMenu(std::string(key) + "{Shot error}n");
    Drawing d;
    d.fill(1, 1, 640, 350, 12);
    d.fill(40, 40, 600, 310, 0);
    expectScreen(run.shot("error"), d,
                 {{12, 11, 12, "Your Selection MUST be the NUMBER 1 or 2 or [Q] to QUIT!!!"},
                  {6, 21, 15, "Would you like to TRY Again (Y/N):"},
                  {7, 20, 11, "[Y]es to CONTINUE, [N]o EXITS Program"}});
    // One wrong key, one beep: neither the prompt nor the answer n adds another.
    EXPECT_EQ(run.platform->bells(), 1);
    EXPECT_EQ(run.outcome.status, 0);
  }
}

TEST(MainMenu, FarewellScreen) {
  // No key follows the q. The shot is taken during the pause that keeps the farewell up before the
  // program ends.
  const ScriptRun run = runMainMenu("q{Shot farewell}");
  Drawing d;
  d.fill(1, 1, 639, 349, 9);
  // The black panel is 5 pixels larger on each side than the outermost of the three frames, which
  // again step inwards by 5.
  d.fill(195, 120, 437, 225, 0);
  d.box(200, 125, 432, 220, 9);
  d.box(205, 130, 427, 215, 15);
  d.box(210, 135, 422, 210, 12);
  expectScreen(run.shot("farewell"), d,
               {{12, 28, 13, "THANKS for using ANGULON!"}, {14, 30, 10, "The ANGULON Authors"}});
}

TEST(MainMenu, WaysToTheEnd) {
  // Keys mean different things at the menu and at the prompt. In "xq{Esc}" the x is a wrong
  // choice, the q merely answers the prompt and brings the menu back, and Esc ends the program
  // there, so colour 7 is not set. In "x{F1}q" the q reaches the menu and does set it.
  const struct {
    const char* script;
    bool text_screen;  // setTextScreen came before endProgram
    bool colour_7;     // Q sets colour 7 before it ends
  } cases[] = {
      {"Q", false, true},        {"q", false, true},
      {"{Esc}", false, false},   {"xN", true, false},
      {"xn", true, false},       {"xyxn", true, false},
      {"x{F1}q", false, true},   {"x{Esc}{Esc}", false, false},
      {"xq{Esc}", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const ScriptRun run = runMainMenu(std::string(c.script) + "{Shot farewell}");
    EXPECT_EQ(run.outcome.status, 0);
    // An empty next means that no other program is to follow.
    EXPECT_TRUE(run.outcome.next.empty());
    EXPECT_EQ(test::checkText(run.shot("farewell"), 12, 28, "THANKS for using ANGULON!", 13), "");
    // The scripts contain no waits and keys take no virtual time, so the pause accounts for the
    // whole run, even after several rounds through the prompt.
    EXPECT_EQ(elapsedMs(run), 1000);  // the one-second pause after the farewell
    EXPECT_EQ(!run.screen().graphics(), c.text_screen);
    // Comparing truth values checks both directions: colour 7 must be there after Q and must be
    // absent after the other endings.
    EXPECT_EQ(run.screen().colour() == 7, c.colour_7);
  }
}

TEST(MainMenu, AnyKeyButNAtThePromptBringsTheMenuBack) {
  // The q shows that the prompt tests only for N; it does not quit from here as it does at the
  // menu.
  for (const char* key : {"y", "Y", "q", "1", "{Esc}", "{F1}", "{Up}", "{Enter}"}) {
    SCOPED_TRACE(key);
    const ScriptRun run = runMainMenu("x" + std::string(key) + "{Shot menu}{Esc}");
    expectMainMenu(run.shot("menu"));
    EXPECT_EQ(run.outcome.status, 0);
  }
  // The prompt waits for a new key each time it is shown.
  const ScriptRun run = runMainMenu("xyx{Shot prompt}n");
  // The y was used up by the first prompt. Were it remembered, the second would answer itself and
  // the shot would not show it.
  EXPECT_EQ(test::checkText(run.shot("prompt"), 6, 21, "Would you like to TRY Again (Y/N):", 15),
            "");
  // Two wrong choices give two beeps; the y between them is silent.
  EXPECT_EQ(run.platform->bells(), 2);
  EXPECT_EQ(run.outcome.status, 0);
}

// A folder standing in for the package's, with stand-in program files.
class ProgramFolder {
 public:
  void plant(const char* name) {
#if defined(_WIN32)
    // (Windows starts no script: a program file of the build stands in.)
    fs::copy_file(fs::path(ANGULON_BIN_DIR) / "angulon.agn", dir_ / name);
#else
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its permissions change. Mode 0755 makes it executable.
    std::ofstream(dir_ / name) << "#!/bin/sh\n";
    fs::permissions(dir_ / name, fs::perms(0755));
#endif
  }
  // The reference is valid only as long as this object, which therefore has to outlive the runs
  // that use the folder.
  const fs::path& path() const {
    return dir_.path();
  }

 private:
  test::TempDir dir_{"angulon-menu"};
};

TEST(MainMenu, OneAndTwoStartTheSolvers) {
  ProgramFolder folder;
  // Both solvers are planted for both runs, so a mixed-up choice would show as the wrong name and
  // not as a missing file.
  folder.plant("hypsolve.agn");
  folder.plant("gensolve.agn");
  EXPECT_EQ(runMainMenu("1", folder.path()).outcome.next, folder.path() / "hypsolve.agn");
  EXPECT_EQ(runMainMenu("2", folder.path()).outcome.next, folder.path() / "gensolve.agn");
}

TEST(MainMenu, MissingSolverGivesTheErrorReportBelowTheQuestion) {
  // Nothing is planted, so neither solver can be found.
  ProgramFolder folder;
  for (const char* key : {"1", "2"}) {
    SCOPED_TRACE(key);
    const ScriptRun run = runMainMenu(key, folder.path());
    EXPECT_EQ(run.outcome.status, 1);
    // The 54 cells hold the whole message: 45 characters up to the address and 9 for the address
    // itself. regex_match must match all of them; the address digits are left open.
    EXPECT_TRUE(std::regex_match(
        test::textAt(run.screen(), 20, 1, 54),
        std::regex("File not found in module ANGULONM at address [0-9A-F]{4}:[0-9A-F]{4}")))
        << run.text();
    // The row left empty (between the frame's sides in columns 1-2 and 79-80).
    EXPECT_EQ(test::textAt(run.screen(), 21, 3, 76), std::string(76, ' '));
    EXPECT_EQ(test::textAt(run.screen(), 22, 1, 31), "Hit any key to return to system");
    // The menu's heading is still there: the report is written over the menu without clearing the
    // screen.
    EXPECT_EQ(test::textAt(run.screen(), 3, 35, 10), "MAIN  MENU");
  }
}

}  // namespace
}  // namespace angulon
