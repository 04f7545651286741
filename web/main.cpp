// The page's module: the package's four programs in one, run one after
// another on the page's platform. Each program starts with a fresh state of
// its own (a new console and program object); what passes from one to the
// next is only what the platform keeps, the clock and the keys that wait.

#include <emscripten.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/programs.h"
#include "console/backends/web/web.h"
#include "console/program.h"
#include "launcher/launcher.h"
#include "mainmenu/main_menu.h"
#include "oblique/gensolve.h"
#include "right/hypsolve.h"

namespace angulon {
namespace {

// The program of each of the package's program files.
struct WebProgram {
  const ProgramFileInfo& file;
  void (*run)(Console&);
};

const WebProgram kPrograms[] = {
    {kLauncherFile, [](Console& c) { Launcher(c).run(); }},
    {kMainMenuFile, [](Console& c) { MainMenu(c).run(); }},
    {kRightSolverFile, [](Console& c) { HypSolve(c).run(); }},
    {kObliqueSolverFile, [](Console& c) { GenSolve(c).run(); }},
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

// The page's program folder, in a file system of its own: the package's
// program files, but the one the page's address leaves out.
constexpr std::string_view kProgramFolder = "/angulon";

const WebProgram* programOfFile(const std::filesystem::path& file) {
  for (const WebProgram& p : kPrograms) {
    if (file == std::filesystem::path(kProgramFolder) / p.file.file_name) return &p;
  }
  return nullptr;
}

int runPackage() {
  const std::string missing = option("missing");
  std::vector<std::string> files;
  for (const WebProgram& p : kPrograms) {
    if (p.file.file_name != missing) files.emplace_back(p.file.file_name);
  }
  const std::filesystem::path folder(kProgramFolder);
  const WebProgramFolder programs(folder, files);
  std::unique_ptr<Display> platform;
  try {
    platform = createWebPlatform(option("clock"));
  } catch (const PlatformExit& exit) {
    angulonEnded(exit.status, exit.message.c_str());
    return exit.status;
  }
  // The first program is the launcher, as natively the file that is started.
  const ProgramFileSearch first =
      programs.findProgramFile(folder, std::vector<std::string>{"angulon"});
  std::filesystem::path next = first.file;
  for (;;) {
    const WebProgram* program = programOfFile(next);
    if (program == nullptr) {
      const std::string message = "angulon: the page's program folder has no angulon to start";
      angulonEnded(kStatusCannotStart, message.c_str());
      return kStatusCannotStart;
    }
    const ProgramOutcome outcome =
        runOnPlatform(*platform, programs, program->file.module_name, folder, program->run);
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
