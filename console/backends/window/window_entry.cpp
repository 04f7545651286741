// The window module's C entry points (window_abi.h): every exception stays
// inside the module and goes back to the program as a fault.

#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "console/backends/window/window_abi.h"
#include "console/backends/window/window_sdl.h"

namespace angulon {
namespace {

using std::chrono::milliseconds;

// The copy includes the terminating zero. When malloc fails the result is null, and the fault
// still carries its kind and status, only without a text.
char* copyMessage(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Runs `call` and turns what it throws into a fault, giving 0 or -1. The fault is reset first, so
// an old message pointer in it is overwritten, not freed: the caller must have released it before.
// Exceptions without a status of their own are reported as a PlatformExit with status 2.
template <typename Call>
int guarded(AngulonWindowFault* fault, Call call) {
  *fault = AngulonWindowFault{AngulonWindowFault::kNone, 0, nullptr};
  try {
    call();
    return 0;
  } catch (const PlatformExit& exit) {
    *fault = {AngulonWindowFault::kPlatformExit, exit.status, copyMessage(exit.message)};
  } catch (const InputExhausted&) {
    *fault = {AngulonWindowFault::kInputExhausted, 0, nullptr};
  } catch (const std::exception& error) {
    *fault = {AngulonWindowFault::kPlatformExit, 2,
              copyMessage(std::string("angulon: the window back end failed: ") + error.what())};
  } catch (...) {
    *fault = {AngulonWindowFault::kPlatformExit, 2,
              copyMessage("angulon: the window back end failed")};
  }
  return -1;
}

// `window` must be the pointer that create gave out. It became a void* from a Display*, so it may
// be cast back to that type only.
Display& of(void* window) {
  return *static_cast<Display*>(window);
}

// -1 becomes an empty optional, a wait without limit; 0 stays a real timeout of 0 ms.
std::optional<milliseconds> timeoutOf(long long ms) {
  if (ms < 0) return std::nullopt;
  return milliseconds(ms);
}

// The entries are matched to the fields of AngulonWindowCalls by position, so both must keep the
// same order. The lambdas capture nothing, which lets them convert to plain function pointers.
constexpr AngulonWindowCalls kCalls{
    kWindowCallsVersion,
    [](AngulonWindowFault* fault) -> void* {
      Display* window = nullptr;
      // release gives the window to the caller, who ends it through destroy. If opening throws,
      // the assignment never happens and the result stays null, with the reason in `fault`.
      guarded(fault, [&] { window = openSdlWindow().release(); });
      return window;
    },
    [](void* window) {
      // The window's destructor calls SDL only, which throws nothing.
      delete static_cast<Display*>(window);
    },
    [](void* window, const Screen* screen, AngulonWindowFault* fault) {
      return guarded(fault, [&] { of(window).present(*screen); });
    },
    [](void* window, long long timeout_ms, Key* key, int* got, AngulonWindowFault* fault) {
      return guarded(fault, [&] {
        // When waitKey throws, neither `*got` nor `*key` is written; when the time runs out,
        // `*got` is 0 and `*key` keeps its old value.
        const std::optional<Key> next = of(window).waitKey(timeoutOf(timeout_ms));
        *got = next ? 1 : 0;
        if (next) *key = *next;
      });
    },
    [](void* window, AngulonWindowFault* fault) {
      return guarded(fault, [&] { of(window).discardPendingKeys(); });
    },
    [](void* window, AngulonWindowFault* fault) {
      return guarded(fault, [&] { of(window).bell(); });
    },
    [](void* window, long long* ms, AngulonWindowFault* fault) {
      // `*ms` is written only when the call succeeds, so the caller must look at the return value
      // before reading it.
      return guarded(fault, [&] { *ms = of(window).monotonicNow().count(); });
    },
    [](void* window, WallClock* now, AngulonWindowFault* fault) {
      return guarded(fault, [&] { *now = of(window).wallNow(); });
    },
    [](void* window, long long ms, AngulonWindowFault* fault) {
      return guarded(fault, [&] { of(window).sleepFor(milliseconds(ms)); });
    },
    [](void* window, AngulonWindowFault* fault) {
      return guarded(fault, [&] { of(window).restoreTextScreen(); });
    },
    [](void* window, AngulonWindowFault* fault) {
      return guarded(fault, [&] { of(window).prepareHandOver(); });
    },
    [](void* window, AngulonWindowFault* fault) {
      return guarded(fault, [&] { of(window).handOverFailed(); });
    },
    [](void* window, int fd, AngulonWindowFault* fault) {
      return guarded(fault, [&] { of(window).wakeOnReadable(fd); });
    },
};

}  // namespace
}  // namespace angulon

// The module's one exported symbol, looked up by the programs when a window
// is wanted.
extern "C" __attribute__((visibility("default"))) const AngulonWindowCalls* angulonWindowCalls() {
  // The table is a constant with static storage: the caller does not free it, and the pointer
  // holds as long as the module stays loaded.
  return &angulon::kCalls;
}
