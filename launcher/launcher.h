#pragma once

#include "console/console.h"

namespace angulon {

// The program `angulon`: the welcome screen, then the main menu program.
class Launcher {
 public:
  explicit Launcher(Console& console) : c_(console) {}

  void run();
  void showWelcomeScreen();

 private:
  Console& c_;
};

}  // namespace angulon
