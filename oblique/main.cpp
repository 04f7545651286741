#include "console/program.h"
#include "oblique/gensolve.h"

int main() {
  return angulon::programMain("GENSOLVE", [](angulon::Console& c) { angulon::GenSolve(c).run(); });
}
