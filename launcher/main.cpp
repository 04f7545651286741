#include "console/program.h"
#include "launcher/launcher.h"

int main() {
  return angulon::programMain("ANGULON ", [](angulon::Console& c) { angulon::Launcher(c).run(); });
}
