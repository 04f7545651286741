// The window back end: the screen in a resizable SDL window, keys from the
// window's keyboard events, the bell through SDL audio.
//
// How the picture is scaled (window_view.h computes it; the drawable is
// measured in pixels, so that high-DPI displays get their full sharpness):
//   - By default the picture has the 4:3 shape of the display the screen
//     was made for, each of the 640x350 pixels 480/350 (about 1.37) times as
//     tall as wide: the largest 4:3 rectangle that fits the window, centred,
//     with black borders. The raster is first scaled by whole numbers
//     (kx, ky), nearest neighbour, into a target texture: kx the smallest
//     factor with 640*kx at least the rectangle's width, ky the smallest with
//     350*ky at least its height. That texture is then shrunk to the
//     rectangle with linear filtering, the only smooth step.
//     Example: a 1280x960 window shows the picture at 1280x960 from a
//     1280x1050 texture (kx 2, ky 3); a 1397x1003 window at 1337x1003 from x
//     30, y 0, from a 1920x1050 texture.
//   - ANGULON_ASPECT=square: square pixels, the largest whole multiple of
//     640x350 that fits, centred, nearest neighbour only.
// A new window opens at the largest whole multiple of 640x480 (640x350 with
// square pixels) that fits the desktop: 1280x960 where that fits.
//
// PrintScreen is the window's own: it writes the picture shown, 640x350, to
// angulon-YYYY-MM-DD-HHMMSS.png in the current folder (-2, -3 ... added to a
// name that is taken; nothing when the folder is not writable) and puts the
// screen's text on the clipboard. Alt+Enter switches full screen.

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
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backends/window.h"
#include "console/backends/window_abi.h"
#include "console/backends/window_icon.h"
#include "console/backends/window_keys.h"
#include "console/backends/window_place.h"
#include "console/backends/window_view.h"
#include "console/backends/window_wake.h"
#include "console/cells.h"
#include "console/png.h"
#include "console/screen.h"

namespace angulon {
namespace {

using std::chrono::milliseconds;

// The window's place and size, handed to the next program so that its window
// opens where this one was. The place is that of the window frame, which is
// where a window manager puts a new window asked for at a given place.
constexpr const char* kWindowVariable = "ANGULON_WINDOW";

// The usable areas of the displays (their whole areas where the usable ones
// are not known), the first display first.
std::vector<DisplayArea> displayAreas() {
  std::vector<DisplayArea> areas;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(i, &r) == 0 || SDL_GetDisplayBounds(i, &r) == 0) {
      if (r.w > 0 && r.h > 0) areas.push_back({r.x, r.y, r.w, r.h});
    }
  }
  return areas;
}

// The place handed over by the previous program's window, moved onto a
// display when its title bar would be out of reach; none when there is no
// usable setting.
std::optional<WindowPlace> handedOverPlace() {
  const char* setting = std::getenv(kWindowVariable);
  if (!setting) return std::nullopt;
  std::optional<WindowPlace> place = parseWindowSetting(setting);
  ::unsetenv(kWindowVariable);
  if (!place) return std::nullopt;
  const std::vector<DisplayArea> displays = displayAreas();
  if (displays.empty()) {
    // Nowhere known to check it against: the size stays, the window
    // library chooses the place.
    place->x = place->y = SDL_WINDOWPOS_CENTERED;
    return place;
  }
  return placedOnDisplays(*place, displays);
}

WindowPlace defaultPlace(Aspect aspect) {
  WindowPlace place;
  place.x = SDL_WINDOWPOS_CENTERED;
  place.y = SDL_WINDOWPOS_CENTERED;
  WindowSize size = defaultWindowSize(0, 0, aspect);
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    size = defaultWindowSize(usable.w, usable.h, aspect);
  }
  place.width = size.width;
  place.height = size.height;
  return place;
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
  void wakeOnReadable(int fd) override { wake_.watch(fd); }

 private:
  // Waits for the next event until the deadline (none: without limit);
  // false when the time ran out.
  bool nextEvent(SDL_Event& event, std::optional<milliseconds> deadline);
  void handle(const SDL_Event& event);
  void onKeyDown(const SDL_KeyboardEvent& event);
  void onText(const char* text);
  void toggleFullScreen();
  void saveScreen();
  // Takes the note of a saved picture out of the title.
  void untitle();
  void openAudio();
  bool fullScreen() const;
  WindowPlace currentPlace() const;
  bool createTexture();
  // The target texture of the whole-number step, made anew when its size
  // changes; false when the renderer cannot draw into textures.
  bool prepareScaled(int width, int height);
  void upload();
  void redraw();
  [[noreturn]] void fail(const std::string& what);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  const Aspect aspect_;
  int max_texture_ = 16384;
  // The raster, one texel a pixel, and the picture of the whole-number step.
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* scaled_ = nullptr;
  int scaled_width_ = 0, scaled_height_ = 0;
  bool targets_ = true;
  // What the window shows, as ARGB pixels, for drawing it again, and as the
  // screen's colour numbers, for reading its text.
  std::vector<std::uint32_t> frame_;
  Raster shown_raster_{};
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
  // The display host's socket ends a key wait too.
  WindowWake wake_;
  bool woke_ = false;
  bool titled_ = false;
};

WindowPlatform::WindowPlatform()
    : aspect_(aspectFromSetting(std::getenv("ANGULON_ASPECT"))),
      frame_(kScreenWidth * kScreenHeight, 0xFF000000u) {
  SDL_SetHint(SDL_HINT_APP_NAME, "ANGULON");
  // Whichever program file opens it, the window is the package's: of the X
  // class "angulon" (the desktop entry's StartupWMClass) and, on Wayland, of
  // the desktop entry's id; SDL would name it after the program file. What
  // the environment sets already is kept.
  ::setenv("SDL_VIDEO_X11_WMCLASS", "angulon", 0);
  ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", "io.github.angulon.angulon", 0);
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
  windowed_ = handed ? *handed : defaultPlace(aspect_);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (windowed_.full_screen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Made for OpenGL where it can be, the renderer's first choice here: a
  // window made otherwise is destroyed and made again when the renderer
  // comes, which costs the hand-over time and shows a window that vanishes.
  window_ = SDL_CreateWindow("ANGULON", windowed_.x, windowed_.y, windowed_.width, windowed_.height,
                             flags | SDL_WINDOW_OPENGL);
  if (!window_) {
    window_ = SDL_CreateWindow("ANGULON", windowed_.x, windowed_.y, windowed_.width,
                               windowed_.height, flags);
  }
  if (!window_) fail(SDL_GetError());
  setWindowIcon(window_);
  // Never smaller than one screen pixel per window pixel across.
  const WindowSize least = defaultWindowSize(0, 0, aspect_);
  SDL_SetWindowMinimumSize(window_, least.width, least.height);

  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) fail(SDL_GetError());
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 &&
      info.max_texture_height > 0) {
    max_texture_ = std::min(info.max_texture_width, info.max_texture_height);
  }
  targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  if (!createTexture()) fail(SDL_GetError());
  // Nothing is drawn before the program's first screen comes, a moment
  // later: a black picture first would cost the hand-over a whole redraw.
  SDL_StartTextInput();
}

WindowPlatform::~WindowPlatform() {
  wake_.stop();
  if (audio_) SDL_CloseAudioDevice(audio_);
  if (scaled_) SDL_DestroyTexture(scaled_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void WindowPlatform::fail(const std::string& what) {
  const std::string message =
      "angulon: cannot open a window: " + what +
      ". Set ANGULON_DISPLAY=terminal to use a terminal, or ANGULON_DISPLAY=headless to drive "
      "it with a key script on standard input.";
  if (scaled_) SDL_DestroyTexture(scaled_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
  throw PlatformExit{2, message};
}

bool WindowPlatform::createTexture() {
  if (scaled_) SDL_DestroyTexture(scaled_);
  scaled_ = nullptr;
  scaled_width_ = scaled_height_ = 0;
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

bool WindowPlatform::prepareScaled(int width, int height) {
  if (!targets_) return false;
  if (scaled_ && width == scaled_width_ && height == scaled_height_) return true;
  if (scaled_) SDL_DestroyTexture(scaled_);
  scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width,
                              height);
  if (!scaled_) {
    scaled_width_ = scaled_height_ = 0;
    return false;
  }
  SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
  scaled_width_ = width;
  scaled_height_ = height;
  return true;
}

void WindowPlatform::redraw() {
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
    SDL_GetWindowSize(window_, &width, &height);
  }
  const View view = viewFor(width, height, aspect_, max_texture_);
  const SDL_Rect picture{view.picture.x, view.picture.y, view.picture.width, view.picture.height};
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_) {
    // Without a target texture the raster goes straight to the picture,
    // nearest neighbour: sharp, if not every pixel the same size.
    if (view.stretched() && prepareScaled(view.scaledWidth(), view.scaledHeight()) &&
        SDL_SetRenderTarget(renderer_, scaled_) == 0) {
      SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, scaled_, nullptr, &picture);
    } else {
      SDL_RenderCopy(renderer_, texture_, nullptr, &picture);
    }
  }
  SDL_RenderPresent(renderer_);
}

void WindowPlatform::present(const Screen& screen) {
  if (&screen == shown_screen_ && screen.generation() == shown_generation_) return;
  untitle();
  std::array<std::uint32_t, 16> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb c = screen.palette()[i];
    colours[i] = 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  }
  const Raster& raster = screen.raster();
  for (std::size_t i = 0; i < raster.size(); ++i) frame_[i] = colours[raster[i] & 15];
  shown_raster_ = raster;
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
    if (woke_) {
      woke_ = false;
      return std::nullopt;
    }
    wake_.arm();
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
      if (wake_.taken(event.type)) woke_ = true;
      break;
  }
}

void WindowPlatform::untitle() {
  if (!titled_) return;
  SDL_SetWindowTitle(window_, "ANGULON");
  titled_ = false;
}

void WindowPlatform::onKeyDown(const SDL_KeyboardEvent& event) {
  untitle();
  const WindowKeyPress press = windowKeyPress(event.keysym, event.repeat != 0);
  drop_text_ = press.drop_text;
  switch (press.action) {
    case WindowKeyPress::Action::kKey:
      keys_.push_back(press.key);
      break;
    case WindowKeyPress::Action::kToggleFullScreen:
      toggleFullScreen();
      break;
    case WindowKeyPress::Action::kSaveScreen:
      saveScreen();
      break;
    case WindowKeyPress::Action::kNone:
      break;
  }
}

void WindowPlatform::onText(const char* text) {
  if (drop_text_) {
    drop_text_ = false;
    return;
  }
  for (const Key key : windowTextKeys(text)) keys_.push_back(key);
}

void WindowPlatform::saveScreen() {
  // The file's name is taken by creating it, so that no picture is written
  // over, not even one saved by another program at the same second.
  const WallClock now = wallNow();
  char stem[64];
  std::snprintf(stem, sizeof stem, "angulon-%04d-%02d-%02d-%02d%02d%02d", now.year, now.month,
                now.day, now.hour, now.minute, now.second);
  std::string name;
  for (int n = 1; n <= 1000; ++n) {
    name = stem;
    if (n > 1) name.append("-").append(std::to_string(n));
    name.append(".png");
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      break;
    }
    name.clear();
    if (errno != EEXIST) break;
  }
  if (!name.empty()) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(frame_.size() * 3);
    for (const std::uint32_t p : frame_) {
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p)});
    }
    // The saved picture keeps the pixel shape of the display shown.
    std::optional<PixelShape> shape;
    if (aspect_ == Aspect::kDisplay) shape = kDisplayPixelShape;
    if (writePng(name, kScreenWidth, kScreenHeight, 3, rgb.data(), shape)) {
      // A note in the title says where it went, until the next key or picture.
      SDL_SetWindowTitle(window_, ("ANGULON - saved " + name).c_str());
      titled_ = true;
    } else {
      ::unlink(name.c_str());
    }
  }
  SDL_SetClipboardText(screenLines(shown_raster_).c_str());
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
  shown_raster_.fill(0);
  upload();
  redraw();
  shown_screen_ = nullptr;
}

void WindowPlatform::execProgram(const std::filesystem::path& file) {
  WindowPlace place = fullScreen() ? windowed_ : currentPlace();
  place.full_screen = fullScreen();
  ::setenv(kWindowVariable, windowSetting(place).c_str(), 1);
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

}  // namespace angulon

// The module's calls (window_abi.h): every exception stays inside the module
// and goes back to the program as a fault.
namespace angulon {
namespace {

char* copyMessage(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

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

WindowPlatform& of(void* window) {
  return *static_cast<WindowPlatform*>(window);
}

std::optional<milliseconds> timeoutOf(long long ms) {
  if (ms < 0) return std::nullopt;
  return milliseconds(ms);
}

constexpr AngulonWindowCalls kCalls{
    kWindowCallsVersion,
    [](AngulonWindowFault* fault) -> void* {
      WindowPlatform* window = nullptr;
      guarded(fault, [&] { window = new WindowPlatform(); });
      return window;
    },
    [](void* window) {
      // The destructor calls SDL only, which throws nothing.
      delete static_cast<WindowPlatform*>(window);
    },
    [](void* window, const Screen* screen, AngulonWindowFault* fault) {
      return guarded(fault, [&] { of(window).present(*screen); });
    },
    [](void* window, long long timeout_ms, Key* key, int* got, AngulonWindowFault* fault) {
      return guarded(fault, [&] {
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
    [](void* window, const char* file, AngulonWindowFault* fault) {
      return guarded(fault, [&] { of(window).execProgram(file); });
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
  return &angulon::kCalls;
}
