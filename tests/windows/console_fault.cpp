// Takes the console as the terminal display does, shows a screen, then
// ends by a fault, so that a test can see the console given back:
//   console_fault.exe abort|throw|crash
// abort: abort(); throw: an exception nobody catches; crash: a write
// through a null pointer.

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "console/backends/terminal/terminal.h"
#include "console/screen.h"

namespace {

volatile int* volatile g_nowhere = nullptr;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const auto display = angulon::createTerminalPlatform();
  angulon::Screen screen;
  screen.setGraphicsScreen();
  screen.printLine("TAKEN");
  display->present(screen);
  if (std::strcmp(argv[1], "abort") == 0) std::abort();
  if (std::strcmp(argv[1], "throw") == 0) throw std::runtime_error("nobody catches this");
  if (std::strcmp(argv[1], "crash") == 0) *g_nowhere = 1;
  return 2;
}
