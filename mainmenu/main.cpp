/*
 * Runs the main menu through programMain; the temporary MainMenu, state included, lasts for one
 * run.
 */
#include "common/programs.h"
#include "console/start/program_main.h"
#include "mainmenu/main_menu.h"

int main(int argc, char** argv) {
  return angulon::programMain(argc, argv, angulon::kMainMenuFile,
                              [](angulon::Console& c) { angulon::MainMenu(c).run(); });
}
