#pragma once

// Runs a program in the test's own process on the headless back end, driven
// by a key script, and keeps what it showed.

#include <map>
#include <memory>
#include <string>

#include "console/backends/headless/headless.h"
#include "console/console.h"
#include "console/program.h"
#include "tests/support/screen_text.h"

namespace angulon::test {

inline constexpr const char* kTestClock = "1994-02-03 09:05:07.49";

struct ScriptRun {
  ProgramOutcome outcome;
  std::unique_ptr<HeadlessPlatform> platform;
  std::unique_ptr<Console> console;           // the screen as the program left it
  std::map<std::string, ColourRaster> shots;  // {Shot NAME} items

  const ColourRaster& shot(const std::string& name) const;
  const Screen& screen() const { return console->screen(); }
  std::string text() const { return screenText(screen()); }
};

// Runs the body as the module, with keys from the script; the program folder
// is the build's bin/ folder unless given.
ScriptRun runScript(std::string_view module_name, const ProgramBody& body,
                    const std::string& script, const std::string& clock = kTestClock,
                    const std::filesystem::path& program_folder = ANGULON_BIN_DIR);

}  // namespace angulon::test
