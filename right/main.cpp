/*
 * Hands programMain a callback that runs a temporary HypSolve on the console it receives.
 */
#include "common/programs.h"
#include "console/start/program_main.h"
#include "right/hypsolve.h"

int main(int argc, char** argv) {
  return angulon::programMain(argc, argv, angulon::kRightSolverFile,
                              [](angulon::Console& c) { angulon::HypSolve(c).run(); });
}
