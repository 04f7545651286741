// Reads the screens that the headless back end wrote as PNG files ({Shot}
// items) back as text, for the soak script.
//
//   soak_check text FILE.png              the 25 rows as UTF-8
//   soak_check find FILE.png ROW COL TEXT exit status 0 when TEXT stands there

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/screen_text.h"

int main(int argc, char** argv) {
  using namespace angulon::test;
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "text" && argc == 3) {
    std::printf("%s\n", screenText(readShot(argv[2])).c_str());
    return 0;
  }
  if (verb == "find" && argc == 6) {
    const std::string text = argv[5];
    const std::string shown = textAt(readShot(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                                     static_cast<int>(text.size()));
    if (shown == text) return 0;
    std::fprintf(stderr, "%s: row %s, column %s shows \"%s\", not \"%s\"\n", argv[2], argv[3],
                 argv[4], shown.c_str(), text.c_str());
    return 1;
  }
  std::fprintf(stderr,
               "usage: soak_check text FILE.png\n"
               "       soak_check find FILE.png ROW COLUMN TEXT\n");
  return 2;
}
