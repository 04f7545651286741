#pragma once

// The boundary between a program and the window module (angulon-window.so).
// Each side carries its own copy of the C++ runtime (both link libstdc++ and
// libgcc statically), so no exception may cross it: an exception thrown in
// one copy is not caught by the other, and the process ends in
// std::terminate. The module therefore offers plain C functions that catch
// everything inside the module and give back a fault as a value; the
// program's side (window_module.cpp) turns a fault back into the exception
// it stands for.
//
// What crosses: the module's handle, Key and WallClock (plain structs), the
// Screen (read only, through its accessors, the module's own copy of them:
// both sides are built from the same sources, so the Screen's layout is one
// part of what the version below stands for), C strings, and fault values.

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "console/platform.h"
#include "console/screen.h"

extern "C" {

// A fault raised inside the module. `message` is allocated with malloc by
// the module and released with free by the program (one C library serves
// both); null for none.
struct AngulonWindowFault {
  enum Kind : int {
    kNone = 0,
    kPlatformExit = 1,    // PlatformExit{status, message}
    kInputExhausted = 2,  // InputExhausted
  };
  int kind;
  int status;
  char* message;
};

// The module's calls. Each returns 0 when it went well and -1 with `fault`
// filled in when the module raised one.
struct AngulonWindowCalls {
  // kWindowCallsVersion of the build the module belongs to; a module of
  // another build is refused.
  std::uint32_t version;
  void* (*create)(AngulonWindowFault* fault);
  void (*destroy)(void* window);
  int (*present)(void* window, const angulon::Screen* screen, AngulonWindowFault* fault);
  // `timeout_ms` below 0: no limit. `*got` is 1 with a key in `*key`, 0
  // when the time ran out first.
  int (*wait_key)(void* window, long long timeout_ms, angulon::Key* key, int* got,
                  AngulonWindowFault* fault);
  int (*discard_pending_keys)(void* window, AngulonWindowFault* fault);
  int (*bell)(void* window, AngulonWindowFault* fault);
  int (*monotonic_now)(void* window, long long* ms, AngulonWindowFault* fault);
  int (*wall_now)(void* window, angulon::WallClock* now, AngulonWindowFault* fault);
  int (*sleep_for)(void* window, long long ms, AngulonWindowFault* fault);
  int (*restore_text_screen)(void* window, AngulonWindowFault* fault);
  // Display::prepareHandOver and Display::handOverFailed; the window hands
  // over nothing but its place, in the environment.
  int (*prepare_hand_over)(void* window, AngulonWindowFault* fault);
  int (*hand_over_failed)(void* window, AngulonWindowFault* fault);
  // Key waits also end when `fd` becomes readable (Platform::wakeOnReadable).
  int (*wake_on_readable)(void* window, int fd, AngulonWindowFault* fault);
};

}  // extern "C"

namespace angulon {

// Raised with every change of the calls or of what crosses them.
inline constexpr std::uint32_t kWindowCallsVersion = 4;

// What crosses the boundary, as far as the compiler can tell: the sizes of
// the calls' table, of a fault, a key and a wall clock, and the Screen's
// size, alignment and the places of the members its accessors read. The
// layout as built must be the one written down for the current version, so
// that a change of any of them without raising kWindowCallsVersion does not
// build. A new version gets a line of its own; the lines before stay.
struct ScreenLayout {
  std::uint32_t version;
  std::size_t sizes[12];
  friend constexpr bool operator==(const ScreenLayout&, const ScreenLayout&) = default;

  static constexpr ScreenLayout built() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    return {kWindowCallsVersion,
            {sizeof(AngulonWindowCalls), sizeof(AngulonWindowFault), sizeof(Key), sizeof(WallClock),
             sizeof(Screen), alignof(Screen), offsetof(Screen, raster_), offsetof(Screen, palette_),
             offsetof(Screen, graphics_), offsetof(Screen, cursor_visible_),
             offsetof(Screen, generation_), offsetof(Screen, row_generations_)}};
#pragma GCC diagnostic pop
  }
};
inline constexpr ScreenLayout kWindowLayouts[] = {
    {3, {104, 16, 2, 28, 224320, 8, 32, 224032, 224080, 224096, 224112, 224120}},
    {4, {112, 16, 2, 28, 224344, 8, 32, 224032, 224080, 224096, 224112, 224120}},
};
static_assert(std::end(kWindowLayouts)[-1] == ScreenLayout::built(),
              "what crosses the window module's boundary changed: raise kWindowCallsVersion and "
              "write the new version's layout in kWindowLayouts");

// The module's one exported symbol: a function giving its calls.
inline constexpr const char* kWindowCallsSymbol = "angulonWindowCalls";
using WindowCallsEntry = const AngulonWindowCalls* (*)();

}  // namespace angulon
