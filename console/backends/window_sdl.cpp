// The window back end: the screen in a resizable SDL window, keys from the
// window's keyboard events, the bell through SDL audio.

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backends/window.h"
#include "console/cp437.h"
#include "console/screen.h"

namespace angulon {
namespace {

using std::chrono::milliseconds;

// The window's place and size, handed to the next program so that its window
// opens where this one was. The place is that of the window frame, which is
// where a window manager puts a new window asked for at a given place.
constexpr const char* kWindowVariable = "ANGULON_WINDOW";

struct WindowPlace {
  int x = SDL_WINDOWPOS_CENTERED;
  int y = SDL_WINDOWPOS_CENTERED;
  int width = 0;
  int height = 0;
  bool full_screen = false;
};

std::optional<WindowPlace> handedOverPlace() {
  const char* setting = std::getenv(kWindowVariable);
  if (!setting) return std::nullopt;
  WindowPlace place;
  int full = 0;
  char tail;
  const int fields = std::sscanf(setting, "%d,%d,%d,%d,%d%c", &place.x, &place.y, &place.width,
                                 &place.height, &full, &tail);
  ::unsetenv(kWindowVariable);
  if (fields != 5 || place.width < kScreenWidth || place.height < kScreenHeight ||
      place.width > 32768 || place.height > 32768 || (full != 0 && full != 1)) {
    return std::nullopt;
  }
  place.full_screen = full == 1;
  return place;
}

// The largest whole multiple of the screen that fits on the desktop, leaving
// room for a title bar.
WindowPlace defaultPlace() {
  WindowPlace place;
  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    scale = std::max(1, std::min(usable.w / kScreenWidth, (usable.h - 64) / kScreenHeight));
  }
  place.width = kScreenWidth * scale;
  place.height = kScreenHeight * scale;
  return place;
}

Key character(int code) {
  return Key{Key::Kind::kCharacter, static_cast<std::uint8_t>(code)};
}
Key extended(int scan) {
  return Key{Key::Kind::kExtended, static_cast<std::uint8_t>(scan)};
}

// The letter a key types, by the keyboard layout; by the key's place for a
// layout without Latin letters.
int letterOf(const SDL_Keysym& key) {
  if (key.sym >= 'a' && key.sym <= 'z') return key.sym;
  if (key.sym > 127 && !(key.sym & SDLK_SCANCODE_MASK) && key.scancode >= SDL_SCANCODE_A &&
      key.scancode <= SDL_SCANCODE_Z) {
    return 'a' + (key.scancode - SDL_SCANCODE_A);
  }
  return 0;
}

// The scan code of a letter key: the keyboard's rows Q-P, A-L and Z-M.
int letterScan(int letter) {
  static constexpr std::array<std::uint8_t, 26> kScans = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
  };
  return kScans[static_cast<std::size_t>(letter - 'a')];
}

// The cursor-block keys, and the keypad keys when they act as such, with
// their scan codes alone and with Ctrl and Alt (0: none).
struct CursorKey {
  SDL_Keycode sym;
  SDL_Scancode keypad;
  std::uint8_t plain, ctrl, alt;
};
constexpr CursorKey kCursorKeys[] = {
    {SDLK_UP, SDL_SCANCODE_KP_8, 72, 141, 152},
    {SDLK_DOWN, SDL_SCANCODE_KP_2, 80, 145, 160},
    {SDLK_LEFT, SDL_SCANCODE_KP_4, 75, 115, 155},
    {SDLK_RIGHT, SDL_SCANCODE_KP_6, 77, 116, 157},
    {SDLK_HOME, SDL_SCANCODE_KP_7, 71, 119, 151},
    {SDLK_END, SDL_SCANCODE_KP_1, 79, 117, 159},
    {SDLK_PAGEUP, SDL_SCANCODE_KP_9, 73, 132, 153},
    {SDLK_PAGEDOWN, SDL_SCANCODE_KP_3, 81, 118, 161},
    {SDLK_INSERT, SDL_SCANCODE_KP_0, 82, 146, 162},
    {SDLK_DELETE, SDL_SCANCODE_KP_PERIOD, 83, 147, 163},
};

// The scan code of a key without a character, if it is one.
std::optional<int> extendedScan(const SDL_Keysym& key) {
  const bool shift = key.mod & KMOD_SHIFT;
  const bool ctrl = key.mod & KMOD_CTRL;
  const bool alt = key.mod & KMOD_ALT;
  if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) {
    const int n = key.sym - SDLK_F1;
    return alt ? 104 + n : ctrl ? 94 + n : shift ? 84 + n : 59 + n;
  }
  if (key.sym == SDLK_F11 || key.sym == SDLK_F12) {
    const int n = key.sym - SDLK_F11;
    return alt ? 139 + n : ctrl ? 137 + n : shift ? 135 + n : 133 + n;
  }
  // The keypad gives digits while Num Lock is on, cursor keys while it is
  // off; Shift reverses it.
  const bool keypad_moves = ((key.mod & KMOD_NUM) != 0) == shift;
  for (const CursorKey& c : kCursorKeys) {
    if (key.sym == c.sym || (keypad_moves && key.scancode == c.keypad)) {
      const int scan = alt ? c.alt : ctrl ? c.ctrl : c.plain;
      return scan;
    }
  }
  if (key.sym == SDLK_TAB && (shift || ctrl || alt)) return alt ? 165 : ctrl ? 148 : 15;
  // The left Alt key only: on many layouts the right one is AltGr and types
  // characters.
  if ((key.mod & KMOD_LALT) && !ctrl) {
    if (const int letter = letterOf(key)) return letterScan(letter);
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_0) {
      return 120 + (key.scancode - SDL_SCANCODE_1);
    }
    if (key.scancode == SDL_SCANCODE_MINUS) return 130;
    if (key.scancode == SDL_SCANCODE_EQUALS) return 131;
    if (key.sym == SDLK_BACKSPACE) return 14;
  }
  return std::nullopt;
}

// The code of a key that types a control character, if it is one.
std::optional<int> controlCode(const SDL_Keysym& key) {
  const bool ctrl = key.mod & KMOD_CTRL;
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return ctrl ? 10 : 13;
    case SDLK_ESCAPE:
      return 27;
    case SDLK_BACKSPACE:
      return ctrl ? 127 : 8;
    case SDLK_TAB:
      return 9;
    default:
      break;
  }
  if (!ctrl || (key.mod & KMOD_LALT)) return std::nullopt;
  if (const int letter = letterOf(key)) return letter - 'a' + 1;
  switch (key.sym) {
    case SDLK_LEFTBRACKET:
      return 27;
    case SDLK_BACKSLASH:
      return 28;
    case SDLK_RIGHTBRACKET:
      return 29;
    default:
      return std::nullopt;
  }
}

// Code points of a UTF-8 text; malformed bytes are skipped.
std::vector<char32_t> decodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto first = static_cast<unsigned char>(text[i++]);
    int extra = 0;
    char32_t ch = first;
    if (first >= 0xF0 && first < 0xF8) {
      extra = 3;
      ch = first & 0x07;
    } else if (first >= 0xE0) {
      extra = 2;
      ch = first & 0x0F;
    } else if (first >= 0xC0) {
      extra = 1;
      ch = first & 0x1F;
    } else if (first >= 0x80) {
      continue;
    }
    bool whole = true;
    for (int k = 0; k < extra; ++k) {
      if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
        whole = false;
        break;
      }
      ch = (ch << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    if (whole) out.push_back(ch);
  }
  return out;
}

// Marks every descriptor above standard error close-on-exec, so that the
// next program inherits nothing of this one's window and sound.
void closeOnExec() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return;
  const int own = ::dirfd(fds);
  while (const dirent* entry = ::readdir(fds)) {
    const int fd = std::atoi(entry->d_name);
    if (fd > 2 && fd != own) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  }
  ::closedir(fds);
}

class WindowPlatform : public Platform {
 public:
  WindowPlatform();
  ~WindowPlatform() override;
  WindowPlatform(const WindowPlatform&) = delete;
  WindowPlatform& operator=(const WindowPlatform&) = delete;

  void present(const Screen& screen) override;
  std::optional<Key> waitKey(std::optional<milliseconds> timeout) override;
  void discardPendingKeys() override;
  void bell() override;
  milliseconds monotonicNow() override;
  WallClock wallNow() override;
  void sleepFor(milliseconds duration) override;
  void restoreTextScreen() override;
  void execProgram(const std::filesystem::path& file) override;

 private:
  // Waits for the next event until the deadline (none: without limit);
  // false when the time ran out.
  bool nextEvent(SDL_Event& event, std::optional<milliseconds> deadline);
  void handle(const SDL_Event& event);
  void onKeyDown(const SDL_KeyboardEvent& event);
  void onText(const char* text);
  void toggleFullScreen();
  void openAudio();
  bool fullScreen() const;
  WindowPlace currentPlace() const;
  bool createTexture();
  void upload();
  void redraw();
  [[noreturn]] void fail(const std::string& what);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // What the window shows, as ARGB pixels, for drawing it again.
  std::vector<std::uint32_t> frame_;
  const Screen* shown_screen_ = nullptr;
  std::uint64_t shown_generation_ = 0;
  // The place the window had before it went full screen.
  WindowPlace windowed_;
  std::deque<Key> keys_;
  // A key press that gave a key of its own also types a character on most
  // layouts (Alt+A types "a"); that text event, which follows the press, is
  // dropped.
  bool drop_text_ = false;
  SDL_AudioDeviceID audio_ = 0;
  bool audio_tried_ = false;
};

WindowPlatform::WindowPlatform() : frame_(kScreenWidth * kScreenHeight, 0xFF000000u) {
  SDL_SetHint(SDL_HINT_APP_NAME, "ANGULON");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) fail(SDL_GetError());
  // Without a display SDL falls back on drivers that draw into memory, where
  // no one would see the window; those count only when asked for by name.
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
    const char* x11 = std::getenv("DISPLAY");
    fail(x11 && *x11 ? std::string("no display is available at DISPLAY=") + x11
                     : std::string("no display is available"));
  }

  const std::optional<WindowPlace> handed = handedOverPlace();
  windowed_ = handed ? *handed : defaultPlace();
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (windowed_.full_screen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("ANGULON", windowed_.x, windowed_.y, windowed_.width, windowed_.height,
                             flags);
  if (!window_) fail(SDL_GetError());
  SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenHeight);

  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) fail(SDL_GetError());
  // Whole multiples of the screen only, with black borders, so that every
  // pixel of the screen is the same number of window pixels.
  SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  if (!createTexture()) fail(SDL_GetError());
  upload();
  redraw();
  SDL_StartTextInput();
}

WindowPlatform::~WindowPlatform() {
  if (audio_) SDL_CloseAudioDevice(audio_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void WindowPlatform::fail(const std::string& what) {
  const std::string message =
      "angulon: cannot open a window: " + what +
      ". Set ANGULON_DISPLAY=headless to drive it with a key script on standard input.";
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
  throw PlatformExit{2, message};
}

bool WindowPlatform::createTexture() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                               kScreenWidth, kScreenHeight);
  if (!texture_) return false;
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  return true;
}

void WindowPlatform::upload() {
  if (texture_) SDL_UpdateTexture(texture_, nullptr, frame_.data(), kScreenWidth * 4);
}

void WindowPlatform::redraw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_) SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void WindowPlatform::present(const Screen& screen) {
  if (&screen == shown_screen_ && screen.generation() == shown_generation_) return;
  std::array<std::uint32_t, 16> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb c = screen.palette()[i];
    colours[i] = 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  }
  const Raster& raster = screen.raster();
  for (std::size_t i = 0; i < raster.size(); ++i) frame_[i] = colours[raster[i] & 15];
  upload();
  redraw();
  shown_screen_ = &screen;
  shown_generation_ = screen.generation();
}

milliseconds WindowPlatform::monotonicNow() {
  return std::chrono::duration_cast<milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

WallClock WindowPlatform::wallNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = std::chrono::duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return WallClock{
      local.tm_year + 1900, local.tm_mon + 1,         local.tm_mday, local.tm_hour, local.tm_min,
      local.tm_sec,         static_cast<int>(ms / 10)};
}

bool WindowPlatform::nextEvent(SDL_Event& event, std::optional<milliseconds> deadline) {
  if (!deadline) {
    if (SDL_WaitEvent(&event)) return true;
    throw PlatformExit{2, std::string("angulon: the window's events failed: ") + SDL_GetError()};
  }
  for (;;) {
    const milliseconds left = *deadline - monotonicNow();
    if (left <= milliseconds(0)) return SDL_PollEvent(&event) == 1;
    if (SDL_WaitEventTimeout(
            &event, static_cast<int>(std::min<milliseconds::rep>(left.count(), 1 << 30)))) {
      return true;
    }
  }
}

std::optional<Key> WindowPlatform::waitKey(std::optional<milliseconds> timeout) {
  std::optional<milliseconds> deadline;
  if (timeout) deadline = monotonicNow() + *timeout;
  SDL_Event event;
  while (keys_.empty()) {
    if (!nextEvent(event, deadline)) return std::nullopt;
    handle(event);
  }
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void WindowPlatform::sleepFor(milliseconds duration) {
  // The window is kept drawn meanwhile; keys wait for the next read.
  const milliseconds deadline = monotonicNow() + duration;
  SDL_Event event;
  while (monotonicNow() < deadline) {
    if (nextEvent(event, deadline)) handle(event);
  }
}

void WindowPlatform::discardPendingKeys() {
  keys_.clear();
  drop_text_ = false;
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
}

void WindowPlatform::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      throw PlatformExit{0, ""};
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          throw PlatformExit{0, ""};
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          redraw();
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      // The textures are gone with the device.
      if (!createTexture()) {
        throw PlatformExit{2,
                           std::string("angulon: the window cannot be drawn: ") + SDL_GetError()};
      }
      upload();
      redraw();
      break;
    case SDL_RENDER_TARGETS_RESET:
      redraw();
      break;
    case SDL_KEYDOWN:
      onKeyDown(event.key);
      break;
    case SDL_KEYUP:
      drop_text_ = false;
      break;
    case SDL_TEXTINPUT:
      onText(event.text.text);
      break;
    default:
      break;
  }
}

void WindowPlatform::onKeyDown(const SDL_KeyboardEvent& event) {
  const SDL_Keysym& key = event.keysym;
  drop_text_ = true;
  if ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT)) {
    if (!event.repeat) toggleFullScreen();
    return;
  }
  switch (key.sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      if (!event.repeat) keys_.push_back(Key{Key::Kind::kModifier, 0});
      return;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      if (!event.repeat) keys_.push_back(Key{Key::Kind::kModifier, 1});
      return;
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_MODE:
      if (!event.repeat) keys_.push_back(Key{Key::Kind::kModifier, 2});
      return;
    default:
      break;
  }
  if ((key.mod & KMOD_CTRL) &&
      (key.sym == SDLK_PAUSE || key.sym == SDLK_CANCEL || key.scancode == SDL_SCANCODE_PAUSE ||
       key.scancode == SDL_SCANCODE_CANCEL)) {
    keys_.push_back(Key{Key::Kind::kBreak, 0});
    return;
  }
  if (const auto scan = extendedScan(key)) {
    keys_.push_back(extended(*scan));
    return;
  }
  if (const auto code = controlCode(key)) {
    keys_.push_back(character(*code));
    return;
  }
  // A character key: its character comes with the text event that follows,
  // unless Ctrl or Alt is held, with which it types nothing.
  drop_text_ = (key.mod & (KMOD_CTRL | KMOD_LALT)) != 0;
}

void WindowPlatform::onText(const char* text) {
  if (drop_text_) {
    drop_text_ = false;
    return;
  }
  for (const char32_t ch : decodeUtf8(text)) {
    const auto code = unicodeToCp437(ch);
    if (code && *code != 0) keys_.push_back(character(*code));
  }
}

bool WindowPlatform::fullScreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

WindowPlace WindowPlatform::currentPlace() const {
  WindowPlace place;
  SDL_GetWindowPosition(window_, &place.x, &place.y);
  SDL_GetWindowSize(window_, &place.width, &place.height);
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
    place.x -= left;
    place.y -= top;
  }
  return place;
}

void WindowPlatform::toggleFullScreen() {
  if (fullScreen()) {
    SDL_SetWindowFullscreen(window_, 0);
  } else {
    windowed_ = currentPlace();
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  redraw();
}

void WindowPlatform::openAudio() {
  // A machine without sound is no fault of the program: the sound library's
  // complaints while it looks for a device are kept off standard error.
  std::fflush(stderr);
  const int saved_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_stderr >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
  if (null >= 0) ::close(null);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio_) SDL_PauseAudioDevice(audio_, 0);
  }
  if (saved_stderr >= 0) {
    ::dup2(saved_stderr, STDERR_FILENO);
    ::close(saved_stderr);
  }
}

void WindowPlatform::bell() {
  if (!audio_tried_) {
    audio_tried_ = true;
    openAudio();
  }
  if (!audio_) return;
  // A square wave of 800 Hz for 150 ms; bells in quick succession queue up
  // to a second of sound.
  constexpr int kRate = 44100;
  constexpr int kSamples = kRate * 150 / 1000;
  constexpr int kFrequency = 800;
  if (SDL_GetQueuedAudioSize(audio_) > kRate * sizeof(std::int16_t)) return;
  std::vector<std::int16_t> tone(kSamples);
  for (int i = 0; i < kSamples; ++i) tone[i] = (i * 2 * kFrequency / kRate) % 2 ? -6000 : 6000;
  SDL_QueueAudio(audio_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(std::int16_t)));
}

void WindowPlatform::restoreTextScreen() {
  std::fill(frame_.begin(), frame_.end(), 0xFF000000u);
  upload();
  redraw();
  shown_screen_ = nullptr;
}

void WindowPlatform::execProgram(const std::filesystem::path& file) {
  WindowPlace place = fullScreen() ? windowed_ : currentPlace();
  place.full_screen = fullScreen();
  char setting[96];
  std::snprintf(setting, sizeof setting, "%d,%d,%d,%d,%d", place.x, place.y, place.width,
                place.height, place.full_screen ? 1 : 0);
  ::setenv(kWindowVariable, setting, 1);
  // Nothing is torn down: the exec ends the connection to the display, and
  // the next program's window takes this one's place.
  closeOnExec();
  std::fflush(nullptr);
  char* const argv[] = {const_cast<char*>(file.c_str()), nullptr};
  ::execv(file.c_str(), argv);
  const int error = errno;
  ::unsetenv(kWindowVariable);
  errno = error;
}

}  // namespace

std::unique_ptr<Platform> createWindowPlatform() {
  return std::make_unique<WindowPlatform>();
}

}  // namespace angulon
