#pragma once

// The page's back end: the screen on a 640x350 <canvas id="screen">, keys
// from the browser's keyboard events, the clock from the browser or, given
// a clock setting, one like the headless back end's. One platform
// serves the whole run of the package: the programs of the module run one
// after another on it, and its waiting keys and its clock pass from one to
// the next.
//
// A program that waits for a key gives the browser its turn (Asyncify): the
// module is suspended until a key arrives or the wait's time is up, and no
// timer or animation frame runs meanwhile.
//
// The page's script provides what the module calls on it (see web/index.html):
//   Module.angulonShow(heap, at, top, bottom, rows)
//                                     the pixel lines top to bottom of the
//                                     640x350 RGBA frame at `at` in `heap`
//                                     are new (text rows `rows`, a mask)
//   Module.angulonSave(name, text)    PrintScreen: download the picture as
//                                     `name`, put the text on the clipboard
//   Module.angulonToggleFullScreen()  Alt+Enter
//   Module.angulonBell()              the bell

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "console/backends/web/web_folder.h"
#include "console/platform.h"

namespace angulon {

// `clock`: a setting of the form of ANGULON_CLOCK, or empty for the
// browser's local time. A set clock moves as the headless back end's does:
// it starts at the setting and moves only with the programs' own pauses (a
// wait for a key that runs its time, a sleep), not while a program waits
// for a key without limit, and a key takes no time; so the same keys show
// the same dates and times as on the headless back end. The waits still
// take their real time. Throws PlatformExit (status 2) for a malformed
// setting.
// `keys`: a key script (console/key_script.h) of keys only, at most 64 KB,
// whose keys are pressed, as on the headless back end, each when a program
// looks for a key, before any typed key; throws PlatformExit (status 2) for
// one that is malformed. The page's program starter is its program folder
// (web_folder.h).
std::unique_ptr<Display> createWebPlatform(const std::string& clock, const std::string& keys);

}  // namespace angulon
