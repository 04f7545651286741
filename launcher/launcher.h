#pragma once

#include <span>

#include "console/console.h"

namespace angulon {

// The program `angulon`: the welcome screen, then the main menu program.
class Launcher {
 public:
  explicit Launcher(Console& console) : c_(console) {}

  void run();
  void showWelcomeScreen();
  // The welcome screen's drawing alone (the package's icon is made of it).
  void drawNestedTriangles();
  // Its lines, in the order drawn.
  static std::span<const ScreenLine> nestedTriangles();

 private:
  Console& c_;
};

}  // namespace angulon
