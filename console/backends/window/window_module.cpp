/*
 * Opens the window back end from a shared library in the program's folder and presents it to the
 * program as a Display. createWindowPlatform() loads the library, looks up one symbol, takes the
 * table of C functions it returns, checks the table's version and creates the window through it.
 * ModuleWindowPlatform then forwards its calls through that table with the opaque window pointer.
 * A call that fails returns a nonzero result and fills a fault, which check() turns into an
 * exception.
 */
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/backends/window/window.h"
#include "console/backends/window/window_abi.h"

namespace angulon {
namespace {

// Raises on this side of the boundary the exception a fault of the module
// stands for.
void check(int result, AngulonWindowFault& fault) {
  if (result == 0) return;
  // The fault is taken and reset before anything is thrown: the same object serves the next call,
  // which must not find a message pointer that has already been freed.
  const AngulonWindowFault taken = fault;
  fault = AngulonWindowFault{AngulonWindowFault::kNone, 0, nullptr};
  // Copied into a string first, because the buffer is freed before the throw; a null message reads
  // as empty.
  std::string message = taken.message ? taken.message : "";
  std::free(taken.message);
  if (taken.kind == AngulonWindowFault::kInputExhausted) throw InputExhausted{};
  if (taken.kind == AngulonWindowFault::kPlatformExit) throw PlatformExit{taken.status, message};
  // Any other kind with a nonzero result ends here, with a fixed text in place of the fault's own
  // message.
  throw PlatformExit{kStatusCannotStart, "angulon: the window back end failed"};
}

// The window back end as the program sees it: every call goes through the
// module's C functions.
class ModuleWindowPlatform : public Display {
 public:
  ModuleWindowPlatform(const AngulonWindowCalls& calls, void* window)
      : calls_(calls), window_(window) {}
  ~ModuleWindowPlatform() override { calls_.destroy(window_); }
  // A copy would hold the same window pointer and destroy it a second time.
  ModuleWindowPlatform(const ModuleWindowPlatform&) = delete;
  ModuleWindowPlatform& operator=(const ModuleWindowPlatform&) = delete;

  void present(const Screen& screen) override {
    check(calls_.present(window_, &screen, &fault_), fault_);
  }
  std::optional<Key> waitKey(std::optional<std::chrono::milliseconds> timeout) override {
    Key key{Key::Kind::kCharacter, 0};
    int got = 0;
    // An empty timeout is passed as -1, while one of 250 ms passes 250 and one of zero passes 0.
    check(calls_.wait_key(window_, timeout ? timeout->count() : -1, &key, &got, &fault_), fault_);
    if (!got) return std::nullopt;
    return key;
  }
  void discardPendingKeys() override {
    check(calls_.discard_pending_keys(window_, &fault_), fault_);
  }
  void bell() override { check(calls_.bell(window_, &fault_), fault_); }
  std::chrono::milliseconds monotonicNow() override {
    long long ms = 0;
    check(calls_.monotonic_now(window_, &ms, &fault_), fault_);
    return std::chrono::milliseconds(ms);
  }
  WallClock wallNow() override {
    WallClock now{};
    check(calls_.wall_now(window_, &now, &fault_), fault_);
    return now;
  }
  void sleepFor(std::chrono::milliseconds duration) override {
    check(calls_.sleep_for(window_, duration.count(), &fault_), fault_);
  }
  void restoreTextScreen() override { check(calls_.restore_text_screen(window_, &fault_), fault_); }
  HandOver prepareHandOver() override {
    check(calls_.prepare_hand_over(window_, &fault_), fault_);
    return {};
  }
  void handOverFailed() override { check(calls_.hand_over_failed(window_, &fault_), fault_); }
  void wakeOnReadable(int fd) override {
    check(calls_.wake_on_readable(window_, fd, &fault_), fault_);
  }

 private:
  const AngulonWindowCalls& calls_;
  void* window_;
  AngulonWindowFault fault_{AngulonWindowFault::kNone, 0, nullptr};
};

}  // namespace

std::unique_ptr<Display> createWindowPlatform(const std::filesystem::path& program_folder) {
  // A name without a folder would send dlopen through the library search
  // path, where an empty entry means the current folder.
  if (!program_folder.is_absolute()) {
    throw PlatformExit{kStatusCannotStart,
                       "angulon: cannot load the window back end: the program folder \"" +
                           program_folder.string() + "\" is not an absolute folder"};
  }
  const std::filesystem::path module = program_folder / kWindowModule;
#if defined(_WIN32)
  // (By its full name, and the DLLs it needs from the system's folder
  // alone.)
  HMODULE handle = ::LoadLibraryExW(
      module.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (handle == nullptr) {
    throw PlatformExit{kStatusCannotStart, "angulon: cannot load the window back end " +
                                               module.string() + " (Windows error " +
                                               std::to_string(::GetLastError()) +
                                               "). Set ANGULON_DISPLAY=headless."};
  }
  const auto entry = reinterpret_cast<WindowCallsEntry>(
      reinterpret_cast<void*>(::GetProcAddress(handle, kWindowCallsSymbol)));
#else
  // RTLD_NOW makes an unresolved function fail here, where it can be reported, instead of at a
  // later call; RTLD_LOCAL keeps the module's symbols from resolving those of libraries loaded
  // afterwards.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    throw PlatformExit{kStatusCannotStart,
                       std::string("angulon: cannot load the window back end: ") + ::dlerror() +
                           ". Set ANGULON_DISPLAY=terminal or ANGULON_DISPLAY=headless."};
  }
  const auto entry = reinterpret_cast<WindowCallsEntry>(::dlsym(handle, kWindowCallsSymbol));
#endif
  // A missing symbol and a null table end in the same refusal. The version is compared before any
  // function pointer in the table is used.
  const AngulonWindowCalls* calls = entry ? entry() : nullptr;
  if (calls == nullptr || calls->version != kWindowCallsVersion) {
    throw PlatformExit{
        2, "angulon: " + module.string() + " is not the window back end of this build of ANGULON"};
  }
  // The module stays loaded until the process ends or is replaced.
  AngulonWindowFault fault{AngulonWindowFault::kNone, 0, nullptr};
  void* window = calls->create(&fault);
  // A null window is what marks a failed create(), so it is turned into the nonzero result that
  // makes check() throw.
  check(window ? 0 : -1, fault);
  return std::make_unique<ModuleWindowPlatform>(*calls, window);
}

}  // namespace angulon
