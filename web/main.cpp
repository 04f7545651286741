// The page's module: the package's four programs in one, run one after
// another on the page's platform. Each program starts with a fresh state of
// its own (a new console and program object); what passes from one to the
// next is only what the platform keeps, the clock and the keys that wait.

#include <emscripten.h>

#include <algorithm>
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

// The values of one of the page's options (Module.angulonOptions, byte
// arrays that the page took from its address, percent-decoded and
// otherwise untouched): the `index`th value's bytes and their number in
// `length`, or null after the last value.
EM_JS(char*, angulonOption, (const char* name, int index, int* length), {
  var values = (Module.angulonOptions || {})[UTF8ToString(name)] || [];
  if (index >= values.length) return 0;
  var bytes = values[index];
  var text = _malloc(bytes.length + 1);
  HEAPU8.set(bytes, text);
  HEAP32[length >> 2] = bytes.length;
  return text;
});

EM_JS(void, angulonEnded, (int status, const char* message), {
  if (Module.angulonEnded) Module.angulonEnded(status, UTF8ToString(message));
});

// Every value the page's address gives the option, in order.
std::vector<std::string> optionValues(const char* name) {
  std::vector<std::string> values;
  for (int i = 0;; ++i) {
    int length = 0;
    char* text = angulonOption(name, i, &length);
    if (text == nullptr) return values;
    values.emplace_back(text, static_cast<std::size_t>(length));
    std::free(text);
  }
}

// The option's first value, or empty.
std::string option(const char* name) {
  std::vector<std::string> values = optionValues(name);
  return values.empty() ? std::string() : std::move(values.front());
}

// A message for the page: control characters (a NUL among them) shown as
// U+FFFD, so that the whole message reaches the page.
std::string shownMessage(const std::string& message) {
  std::string shown;
  for (const char c : message) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      shown += "\xEF\xBF\xBD";
    } else {
      shown += c;
    }
  }
  return shown;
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
  const std::vector<std::string> missing = optionValues("missing");
  std::vector<std::string> files;
  for (const WebProgram& p : kPrograms) {
    if (std::find(missing.begin(), missing.end(), p.file.file_name) == missing.end()) {
      files.emplace_back(p.file.file_name);
    }
  }
  const std::filesystem::path folder(kProgramFolder);
  const WebProgramFolder programs(folder, files);
  std::unique_ptr<Display> platform;
  try {
    platform = createWebPlatform(option("clock"), option("keys"));
  } catch (const PlatformExit& exit) {
    angulonEnded(exit.status, shownMessage(exit.message).c_str());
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
