/*
 * Plays a key script into a headless console, runs the program body on it within the calling
 * process, and hands back the outcome together with the screens captured under their shot names.
 */
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include "console/system/program_files.h"

namespace angulon::test {

const ColourRaster& ScriptRun::shot(const std::string& name) const {
  const auto it = shots.find(name);
  if (it == shots.end()) {
    ADD_FAILURE() << "no shot named " << name;
    // A reference must be returned after the failure too, so the empty raster is static and
    // outlives the call.
    static const ColourRaster empty;
    return empty;
  }
  return it->second;
}

ScriptRun runScript(std::string_view module_name, const ProgramBody& body,
                    const std::string& script, const std::string& clock,
                    const std::filesystem::path& program_folder) {
  ScriptRun run;
  run.platform = HeadlessPlatform::fromText(script, clock);
  run.platform->setShotHandler([&run](const std::string& name, const Screen& screen) {
    // A name shot twice keeps the later screen.
    run.shots[name] = rasterOf(screen);
  });
  run.console = std::make_unique<Console>(*run.platform, diskProgramStarter(), program_folder);
  run.outcome = runOnConsole(*run.console, module_name, body);
  return run;
}

}  // namespace angulon::test
