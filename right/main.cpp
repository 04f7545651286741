#include "console/program.h"
#include "right/hypsolve.h"

int main() {
  return angulon::programMain("HYPSOLVE", [](angulon::Console& c) { angulon::HypSolve(c).run(); });
}
