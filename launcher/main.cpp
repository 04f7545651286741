/*
 * Runs the launcher on the console programMain passes in; programMain's result is the exit status.
 */
#include "common/programs.h"
#include "console/start/program_main.h"
#include "launcher/launcher.h"

int main(int argc, char** argv) {
  return angulon::programMain(argc, argv, angulon::kLauncherFile,
                              [](angulon::Console& c) { angulon::Launcher(c).run(); });
}
