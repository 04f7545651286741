#include "console/start/select.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/backends/headless/headless.h"
#include "console/backends/host/host.h"
#include "console/backends/host/host_protocol.h"
#include "console/backends/host/host_record.h"
#include "console/backends/terminal/terminal.h"
#include "console/backends/window/window.h"
#include "console/system/posix.h"

namespace angulon {

namespace {

// Headless has no host; nothing of one passes on.
std::unique_ptr<Display> headlessDisplay() {
  unsetEnvironment(kHostVariable);
  declineRecord("the headless display records nothing (its key script is the record)");
  return HeadlessPlatform::fromStandardInput();
}

}  // namespace

std::unique_ptr<Display> selectDisplay(const std::filesystem::path& program_folder) {
  const char* setting = std::getenv("ANGULON_DISPLAY");
  const std::string display = setting ? setting : "";
  if (display == "headless") return headlessDisplay();
  if (!display.empty() && display != "window" && display != "terminal") {
    throw PlatformExit{
        kStatusCannotStart,
        "angulon: ANGULON_DISPLAY must be window, terminal or headless, not \"" + display + "\""};
  }
  // A program of a chain uses the display of its host.
  if (auto handed = handedOverDisplay()) return handed;
  const auto window = [&program_folder] { return createWindowPlatform(program_folder); };
  if (display == "window") return hostDisplay(window);
  if (display == "terminal") return hostDisplay(createTerminalPlatform);
#if defined(_WIN32)
  // Every Windows desktop has windows; the console is asked for by name.
  return hostDisplay(window);
#else
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 && *x11) || (wayland && *wayland)) {
    // A display named but not there (a stale DISPLAY in an SSH session,
    // say) with a terminal at hand: the terminal serves.
    return hostDisplay([&window] {
      try {
        return window();
      } catch (const PlatformExit&) {
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) throw;
      }
      return createTerminalPlatform();
    });
  }
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return hostDisplay(createTerminalPlatform);
  throw PlatformExit{kStatusCannotStart,
                     "angulon: no display and no terminal are available. Start it on a desktop "
                     "or in a terminal, or set ANGULON_DISPLAY=headless to drive it with a key "
                     "script on standard input."};
#endif
}

}  // namespace angulon
