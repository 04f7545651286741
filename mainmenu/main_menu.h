#pragma once

#include <string>

#include "console/console.h"

namespace angulon {

// The program `angulon.agn`: the main menu that starts one of the two
// solvers or ends the package.
class MainMenu {
 public:
  explicit MainMenu(Console& console) : c_(console) {}

  void run();
  void showMainMenu();
  void showSelectionError();
  void showFarewell();

 private:
  Console& c_;
  int continue_flag_ = 1;
  std::string answer_;
};

}  // namespace angulon
