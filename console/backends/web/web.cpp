#include "console/backends/web/web.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "console/backends/web/web_keys.h"
#include "console/cells.h"
#include "console/key_script.h"
#include "console/pixels.h"
#include "console/screen.h"
#include "console/system/clock.h"
#include "console/system/deadline.h"

namespace angulon {
namespace {

using std::chrono::milliseconds;

// Suspends the module until Module.angulonWake() is called or `ms` have
// passed (no limit for a negative `ms`). The wake is taken in a microtask
// of its own, after the event handler that gave it has returned.
// While it waits without limit, Module.angulonWaiting is true, and each
// such wait counts in Module.angulonWaits (what a test waits for).
EM_JS(void, angulonWaitForWake, (int ms), {
  Asyncify.handleSleep(function(wakeUp) {
    var timer = 0;
    if (ms < 0) {
      Module.angulonWaits = (Module.angulonWaits || 0) + 1;
      Module.angulonWaiting = true;
    }
    Module.angulonWake = function() {
      Module.angulonWake = null;
      Module.angulonWaiting = false;
      if (timer) clearTimeout(timer);
      Promise.resolve().then(wakeUp);
    };
    if (ms >= 0) timer = setTimeout(Module.angulonWake, ms);
  });
});

EM_JS(void, angulonWakeWaiter, (), {
  if (Module.angulonWake) Module.angulonWake();
});

EM_JS(double, angulonNowMs, (), { return performance.now(); });

// The browser's local date and time: year, month, day, hour, minute,
// second and millisecond into `fields`.
EM_JS(void, angulonLocalTime, (int* fields), {
  var d = new Date();
  var values = [
    d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds(),
    d.getMilliseconds()
  ];
  for (var i = 0; i < 7; ++i) HEAP32[(fields >> 2) + i] = values[i];
});

LocalTime browserLocalTime() {
  int f[7];
  angulonLocalTime(f);
  return LocalTime{f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
}

// The pixel lines `top` to `bottom` (inclusive) of the 640x350 RGBA frame
// at `rgba` are new; `rows` names their text rows (bit r for row r + 1).
EM_JS(void, angulonShowPixels, (const std::uint8_t* rgba, int top, int bottom, int rows), {
  if (Module.angulonShow) Module.angulonShow(HEAPU8, rgba, top, bottom, rows);
});

EM_JS(void, angulonSaveScreen, (const char* name, const char* text), {
  if (Module.angulonSave) Module.angulonSave(UTF8ToString(name), UTF8ToString(text));
});

EM_JS(void, angulonToggleFullScreen, (), {
  if (Module.angulonToggleFullScreen) Module.angulonToggleFullScreen();
});

EM_JS(void, angulonRingBell, (), {
  if (Module.angulonBell) Module.angulonBell();
});

class WebPlatform;
// The page's one platform, for the page's script to read the screen by.
WebPlatform* the_platform = nullptr;

// The keys the programs have taken so far, as a key script (for a link to
// this run), and the clock the run started at; kept after the run's end.
std::string the_record;
std::string the_start_clock;

class WebPlatform : public Display {
 public:
  WebPlatform(const std::string& clock, const std::string& keys)
      : script_(webScriptKeys(keys)),
        set_clock_(!clock.empty()),
        clock_(startingClock(clock, "clock=", browserLocalTime())) {
    the_record.clear();
    the_start_clock = clockSettingText(clock_);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &onKeyDown);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &onKeyUp);
    the_platform = this;
  }
  ~WebPlatform() override {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    the_platform = nullptr;
  }
  WebPlatform(const WebPlatform&) = delete;
  WebPlatform& operator=(const WebPlatform&) = delete;

  void present(const Screen& screen) override;
  std::optional<Key> waitKey(std::optional<milliseconds> timeout) override;
  std::optional<Key> arrivedKey() override;
  void discardPendingKeys() override { keys_.clear(); }
  void bell() override { angulonRingBell(); }
  milliseconds monotonicNow() override;
  WallClock wallNow() override;
  void sleepFor(milliseconds duration) override;
  // The program ends: its screen is shown as it is, and the next program's
  // screen is another, whatever its address.
  void restoreTextScreen() override {
    flush();
    shown_screen_ = nullptr;
    unshown_ = nullptr;
  }
  // The programs of the module share the page: nothing to hand over.
  HandOver prepareHandOver() override { return {}; }

  // The 25 lines of the screen shown, as the clipboard gets them, or one
  // of them (1-25).
  std::string shownText() const { return screenLines(shown_raster_, U' ', shown_mark_); }
  std::string shownLine(int row) const { return screenLine(shown_raster_, row, U' ', shown_mark_); }

 private:
  static EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void* self);
  static EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent* event, void* self);
  bool take(const WebKeyPress& press);
  void saveScreen();
  // Waits in the browser until a key arrives or `ms` have passed (no
  // limit when negative).
  void suspend(long long ms);
  // Shows the screen whose present was left out while keys waited.
  void flush();
  void show(const Screen& screen);

  // Whether keys wait: the script's, or typed ones.
  bool keysWait() const { return !script_.empty() || !keys_.empty(); }
  // A key given to the programs, in the record.
  static Key given(Key key);

  // The keys of the address' key script, each pressed when a program
  // looks for a key, as on the headless back end; then the typed ones.
  std::deque<Key> script_;
  std::deque<Key> keys_;
  bool set_clock_;
  // The set clock, or the browser's local time at the start.
  milliseconds clock_;
  const double start_ms_ = angulonNowMs();
  bool print_screen_down_ = false;
  // What the canvas shows: the pixels and palette, and of which screen and
  // generation they are (no screen before the first picture and after a
  // program's end).
  Raster shown_raster_{};
  // The line input's cursor on it, left out of the text.
  std::optional<CellMark> shown_mark_;
  Palette shown_palette_{};
  const Screen* shown_screen_ = nullptr;
  std::uint64_t shown_generation_ = 0;
  // A screen presented while keys waited, not shown yet.
  const Screen* unshown_ = nullptr;
  // The canvas' pixels, RGBA bytes in memory.
  std::vector<std::uint32_t> rgba_ = std::vector<std::uint32_t>(kScreenWidth * kScreenHeight);
};

EM_BOOL WebPlatform::onKeyDown(int, const EmscriptenKeyboardEvent* e, void* self) {
  auto& platform = *static_cast<WebPlatform*>(self);
  const WebKeyEvent event{e->key,          e->code,        e->shiftKey != 0,
                          e->ctrlKey != 0, e->altKey != 0, e->repeat != 0};
  if (event.key == "PrintScreen" || event.code == "PrintScreen") {
    platform.print_screen_down_ = true;
  }
  return platform.take(webKeyPress(event)) ? EM_TRUE : EM_FALSE;
}

// Some systems give the page only the release of PrintScreen, having taken
// the press for themselves.
EM_BOOL WebPlatform::onKeyUp(int, const EmscriptenKeyboardEvent* e, void* self) {
  auto& platform = *static_cast<WebPlatform*>(self);
  const std::string_view key = e->key, code = e->code;
  if (key != "PrintScreen" && code != "PrintScreen") return EM_FALSE;
  if (!platform.print_screen_down_) platform.saveScreen();
  platform.print_screen_down_ = false;
  return EM_TRUE;
}

// Whether the page takes the press (and the browser does not act on it).
bool WebPlatform::take(const WebKeyPress& press) {
  switch (press.action) {
    case WebKeyPress::Action::kNone:
      return false;
    case WebKeyPress::Action::kKey:
      keys_.push_back(press.key);
      angulonWakeWaiter();
      return true;
    case WebKeyPress::Action::kToggleFullScreen:
      angulonToggleFullScreen();
      return true;
    case WebKeyPress::Action::kSaveScreen:
      saveScreen();
      return true;
  }
  return false;
}

void WebPlatform::saveScreen() {
  const WallClock c = wallNow();
  char name[64];
  std::snprintf(name, sizeof name, "angulon-%04d-%02d-%02d-%02d%02d%02d.png", c.year, c.month,
                c.day, c.hour, c.minute, c.second);
  angulonSaveScreen(name, shownText().c_str());
}

// While more keys wait (typed ahead, pasted, a link's), a present is left
// out: the program takes the next key at once, and the screen is shown when
// the keys run out, before a pause, or when the program ends.
void WebPlatform::present(const Screen& screen) {
  if (keysWait()) {
    unshown_ = &screen;
    return;
  }
  show(screen);
}

void WebPlatform::flush() {
  if (unshown_ != nullptr) show(*unshown_);
}

// Of a later picture of the screen shown, in the same palette, only the
// rows the screen marks as changed are looked at; of those, only the rows
// whose pixels differ from the canvas' are converted and put there.
void WebPlatform::show(const Screen& screen) {
  unshown_ = nullptr;
  if (&screen == shown_screen_ && screen.generation() == shown_generation_) return;
  const bool later = shown_screen_ == &screen && screen.generation() > shown_generation_ &&
                     screen.palette() == shown_palette_;
  const bool recoloured = shown_screen_ == nullptr || screen.palette() != shown_palette_;
  std::uint32_t rows = later ? screen.rowsChangedSince(shown_generation_) : kAllTextRows;
  shown_screen_ = &screen;
  shown_generation_ = screen.generation();
  shown_palette_ = screen.palette();
  shown_mark_ = screen.mark();
  const std::array<std::uint32_t, 16> colours = palettePixels(shown_palette_, kRgbaBytePixels);
  const Raster& raster = screen.raster();
  constexpr std::size_t kBand = std::size_t{kScreenWidth} * kRowHeight;
  for (int row = 0; row < kTextRows && !recoloured; ++row) {
    const std::size_t begin = std::size_t(row) * kBand, end = begin + kBand;
    if ((rows >> row & 1) != 0 &&
        std::equal(raster.begin() + begin, raster.begin() + end, shown_raster_.begin() + begin)) {
      rows &= ~(std::uint32_t{1} << row);
    }
  }
  copyRows(raster, rows, shown_raster_);
  convertRows(raster, colours, rows, rgba_.data());
  if (rows == 0) return;
  const int first = std::countr_zero(rows), last = 31 - std::countl_zero(rows);
  angulonShowPixels(reinterpret_cast<const std::uint8_t*>(rgba_.data()), first * kRowHeight,
                    (last + 1) * kRowHeight - 1, static_cast<int>(rows));
}

void WebPlatform::suspend(long long ms) {
  angulonWaitForWake(ms < 0 ? -1 : static_cast<int>(std::min<long long>(ms, kLongestWaitMs)));
}

Key WebPlatform::given(Key key) {
  // The programs take no modifier key alone; the record leaves them out.
  if (key.kind != Key::Kind::kModifier) {
    std::string item = keyScriptItem(key);
    std::erase(item, '\n');
    the_record += item;
  }
  return key;
}

std::optional<Key> WebPlatform::waitKey(std::optional<milliseconds> timeout) {
  if (!script_.empty()) {
    const Key key = script_.front();
    script_.pop_front();
    return given(key);
  }
  std::optional<milliseconds> deadline;
  if (timeout) deadline = monotonicNow() + *timeout;
  if (keys_.empty()) flush();
  while (keys_.empty()) {
    if (!deadline) {
      suspend(-1);
      continue;
    }
    const milliseconds left = *deadline - monotonicNow();
    if (left <= milliseconds(0)) {
      if (set_clock_) clock_ += *timeout;
      return std::nullopt;
    }
    suspend(left.count());
  }
  const Key key = keys_.front();
  keys_.pop_front();
  return given(key);
}

// The script's keys are pressed only when a program looks for a key, so
// none of them has arrived early, and they hold back the typed ones.
std::optional<Key> WebPlatform::arrivedKey() {
  if (!script_.empty() || keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return given(key);
}

milliseconds WebPlatform::monotonicNow() {
  return milliseconds(static_cast<long long>(angulonNowMs()));
}

WallClock WebPlatform::wallNow() {
  if (set_clock_) return wallClockAt(clock_);
  return wallClockAt(clock_ + milliseconds(static_cast<long long>(angulonNowMs() - start_ms_)));
}

void WebPlatform::sleepFor(milliseconds duration) {
  if (duration <= milliseconds(0)) return;
  flush();
  emscripten_sleep(static_cast<unsigned>(duration.count()));
  if (set_clock_) clock_ += duration;
}

}  // namespace

// Module._angulon_screen_text(): the shown screen's 25 lines (UTF-8, until
// the next call).
extern "C" EMSCRIPTEN_KEEPALIVE const char* angulon_screen_text() {
  static std::string text;
  text = the_platform ? the_platform->shownText() : std::string();
  return text.c_str();
}

// Module._angulon_link_keys(), Module._angulon_start_clock(): the keys the
// programs have taken, as a key script, and the clock the run started at.
extern "C" EMSCRIPTEN_KEEPALIVE const char* angulon_link_keys() {
  return the_record.c_str();
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* angulon_start_clock() {
  return the_start_clock.c_str();
}

// Module._angulon_screen_line(row): one of them (1-25), until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* angulon_screen_line(int row) {
  static std::string text;
  text = the_platform && row >= 1 && row <= kTextRows ? the_platform->shownLine(row) : "";
  return text.c_str();
}

std::unique_ptr<Display> createWebPlatform(const std::string& clock, const std::string& keys) {
  return std::make_unique<WebPlatform>(clock, keys);
}

}  // namespace angulon
