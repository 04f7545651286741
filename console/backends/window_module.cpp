#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "console/backends/window.h"

namespace angulon {

std::unique_ptr<Platform> createWindowPlatform(const std::filesystem::path& program_folder) {
  // A name without a folder would send dlopen through the library search
  // path, where an empty entry means the current folder.
  if (!program_folder.is_absolute()) {
    throw PlatformExit{2, "angulon: cannot load the window back end: the program folder \"" +
                              program_folder.string() + "\" is not an absolute folder"};
  }
  const std::filesystem::path module = program_folder / kWindowModule;
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    throw PlatformExit{2, std::string("angulon: cannot load the window back end: ") + ::dlerror() +
                              ". Set ANGULON_DISPLAY=terminal or ANGULON_DISPLAY=headless."};
  }
  using Create = Platform* (*)();
  const auto create = reinterpret_cast<Create>(::dlsym(handle, "angulonCreateWindowPlatform"));
  if (create == nullptr) {
    throw PlatformExit{2, "angulon: " + module.string() + " is not ANGULON's window back end"};
  }
  // The module stays loaded until the process ends or is replaced.
  return std::unique_ptr<Platform>(create());
}

}  // namespace angulon
