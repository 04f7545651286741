#include "console/program.h"
#include "oblique/gensolve.h"

int main(int argc, char** argv) {
  return angulon::programMain(argc, argv, "GENSOLVE",
                              [](angulon::Console& c) { angulon::GenSolve(c).run(); });
}
