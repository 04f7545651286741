/*
 * Shows the main menu, waits for one key and either starts a solver, ends the package or reports a
 * wrong key. run repeats this: after the error message it prints the try-again question, and only
 * N leaves the loop, for the farewell and the end of the program. The screens are constant tables
 * handed to the shared drawing functions.
 */
#include "mainmenu/main_menu.h"

#include "common/screens.h"

namespace angulon {
namespace {

constexpr ScreenText kTryAgainPrompt[] = {
    {6, 21, 15, "Would you like to TRY Again (Y/N):"},
    {7, 20, 11, "[Y]es to CONTINUE, [N]o EXITS Program"},
};

// The right triangle, then the oblique one.
constexpr ScreenLine kTriangles[] = {
    {170, 151, 220, 151, 7}, {220, 151, 220, 39, 7}, {220, 40, 170, 151, 7},
    {350, 151, 500, 151, 7}, {500, 151, 390, 40, 7}, {390, 40, 350, 151, 7},
};

constexpr ScreenText kHeading[] = {{3, 35, 15, "MAIN  MENU"}};

constexpr ScreenText kChoices[] = {
    {12, 19, 9, "Right Triangle"},
    {12, 46, 10, "Oblique Triangle"},
    {19, 11, 15, "SELECT which TRIANGLE to perform CALCULATIONS on (1 or 2):"},
    {15, 20, 3, "Press the letter [Q] or [Esc] to EXIT Program"},
    {22, 30, 9, "(1) Right"},
    {22, 43, 10, "(2) Oblique"},
};

constexpr ScreenHead kMainMenuHead = {9, " ANGULON v2.5 Trigonometry Program", kHeading, kTriangles,
                                      kChoices};

constexpr ScreenText kSelectionError[] = {
    {12, 11, 12, "Your Selection MUST be the NUMBER 1 or 2 or [Q] to QUIT!!!"},
};

}  // namespace

void MainMenu::run() {
  continue_flag_ = 1;
  while (continue_flag_ != 0) {
    showMainMenu();
    c_.print(kTryAgainPrompt);
    c_.locate(6, 54);
    c_.setColour(15);
    // The last reply must go, or the wait below would end at once without a new key.
    answer_.clear();
    while (answer_.empty()) answer_ = c_.pollKey();
    answer_ = upperCase(answer_);
    if (answer_ == "N") continue_flag_ = 0;
  }
  showFarewell();
  c_.pause(1);
  c_.setTextScreen();
  c_.endProgram();
}

void MainMenu::showMainMenu() {
  drawScreenHead(c_, kMainMenuHead);
  c_.setColour(15);
  // The question's 58 characters start at column 11, so 69 is the first cell after it.
  c_.locate(19, 69);

  std::string key;
  while (key.empty()) key = c_.pollKey();
  key = upperCase(key);
  if (key == charText(27)) {
    showFarewell();
    c_.pause(1);
    c_.endProgram();
  } else if (key == "Q") {
    showFarewell();
    c_.pause(1);
    c_.setColour(7, 0);
    c_.endProgram();
  } else if (key == "1") {
    c_.runProgram("hypsolve.agn");
  } else if (key == "2") {
    c_.runProgram("gensolve.agn");
  }
  // The branches above rely on endProgram and runProgram not coming back: a return would show this
  // error after a valid key.
  showSelectionError();
}

void MainMenu::showSelectionError() {
  showMessageScreen(c_, kSelectionError);
}

void MainMenu::showFarewell() {
  showFarewellScreen(c_, 9, "THANKS for using ANGULON!");
}

}  // namespace angulon
