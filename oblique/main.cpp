/*
 * Runs the oblique-triangle solver inside programMain's callback, whose console must outlive the
 * temporary GenSolve.
 */
#include "common/programs.h"
#include "console/start/program_main.h"
#include "oblique/gensolve.h"

int main(int argc, char** argv) {
  return angulon::programMain(argc, argv, angulon::kObliqueSolverFile,
                              [](angulon::Console& c) { angulon::GenSolve(c).run(); });
}
