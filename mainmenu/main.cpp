#include "console/program.h"
#include "mainmenu/main_menu.h"

int main() {
  return angulon::programMain("ANGULONM", [](angulon::Console& c) { angulon::MainMenu(c).run(); });
}
