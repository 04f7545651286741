// The page's module: the package's four programs in one, run one after
// another on the page's platform. Each program starts with a fresh state of
// its own (a new console and program object); what passes from one to the
// next is only what the platform keeps, the clock and the keys that wait.

#include <emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "console/backends/web.h"
#include "console/program.h"
#include "console/program_folder_web.h"
#include "launcher/launcher.h"
#include "mainmenu/main_menu.h"
#include "oblique/gensolve.h"
#include "right/hypsolve.h"

namespace angulon {
namespace {

struct WebProgram {
  std::string_view file_name;
  std::string_view module_name;
  void (*run)(Console&);
};

constexpr WebProgram kPrograms[] = {
    {"angulon", "ANGULON ", [](Console& c) { Launcher(c).run(); }},
    {"angulon.agn", "ANGULONM", [](Console& c) { MainMenu(c).run(); }},
    {"hypsolve.agn", "HYPSOLVE", [](Console& c) { HypSolve(c).run(); }},
    {"gensolve.agn", "GENSOLVE", [](Console& c) { GenSolve(c).run(); }},
};

// A text of the page's options (Module.angulonOptions), which it took from
// its address: clock= and missing=.
EM_JS(char*, angulonOption, (const char* name), {
  var options = Module.angulonOptions || {};
  var value = String(options[UTF8ToString(name)] || "");
  var length = lengthBytesUTF8(value) + 1;
  var text = _malloc(length);
  stringToUTF8(value, text, length);
  return text;
});

EM_JS(void, angulonEnded, (int status, const char* message), {
  if (Module.angulonEnded) Module.angulonEnded(status, UTF8ToString(message));
});

std::string option(const char* name) {
  char* text = angulonOption(name);
  std::string value(text);
  std::free(text);
  return value;
}

const WebProgram* programOfFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return nullptr;
  const auto module_name = webProgramOfFile(fd);
  ::close(fd);
  for (const WebProgram& p : kPrograms) {
    if (module_name && p.module_name == *module_name) return &p;
  }
  return nullptr;
}

int runPackage() {
  const std::string missing = option("missing");
  for (const WebProgram& p : kPrograms) {
    if (p.file_name != missing && !writeWebProgramFile(p.file_name, p.module_name)) {
      angulonEnded(kStatusCannotStart, "angulon: the program folder cannot be written");
      return kStatusCannotStart;
    }
  }
  std::unique_ptr<Platform> platform;
  try {
    platform = createWebPlatform(option("clock"));
  } catch (const PlatformExit& exit) {
    angulonEnded(exit.status, exit.message.c_str());
    return exit.status;
  }
  const std::filesystem::path folder(kWebProgramFolder);
  std::filesystem::path next = folder / kPrograms[0].file_name;
  for (;;) {
    const WebProgram* program = programOfFile(next);
    if (program == nullptr) {
      const std::string message = "angulon: cannot start " + next.string();
      angulonEnded(kStatusCannotStart, message.c_str());
      return kStatusCannotStart;
    }
    const ProgramOutcome outcome =
        runOnPlatform(*platform, program->module_name, folder, program->run);
    if (outcome.next.empty()) {
      angulonEnded(outcome.status, "");
      return outcome.status;
    }
    next = outcome.next;
  }
}

}  // namespace
}  // namespace angulon

int main() {
  return angulon::runPackage();
}
