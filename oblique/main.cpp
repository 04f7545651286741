#include "console/start/program_main.h"
#include "oblique/gensolve.h"

int main(int argc, char** argv) {
  return angulon::programMain(argc, argv, "GENSOLVE",
                              [](angulon::Console& c) { angulon::GenSolve(c).run(); });
}
