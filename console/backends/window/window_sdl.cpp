// The window back end: the screen in a resizable SDL window, keys from the
// window's keyboard events (window_events), the bell through SDL audio
// (window_tone), the picture saved by PrintScreen (window_shot), the place
// handed over to the next program's window (window_place).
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
//     A later picture of the screen shown already (the display host keeps
//     one screen: a later generation, the same palette) is converted,
//     uploaded and scaled by whole numbers only in the bands of the text
//     rows that changed (window_scale.h); the shrink to the rectangle is
//     made whole, once, for each picture presented.
//   - ANGULON_ASPECT=square: square pixels, the largest whole multiple of
//     640x350 that fits, centred, nearest neighbour only.
// A new window opens at the largest whole multiple of 640x480 (640x350 with
// square pixels) that fits the desktop: 1280x960 where that fits.
//
// PrintScreen is the window's own: it writes the picture shown, 640x350, to
// angulon-YYYY-MM-DD-HHMMSS.png in the current folder, or where that cannot
// be written in the user's pictures folder (-2, -3 ... added to a name that
// is taken; window_shot), says in the title where it went or why it could
// not be saved, and puts the screen's text on the clipboard. Alt+Enter
// switches full screen.

#include "console/backends/window/window_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "console/backends/window/window_events.h"
#include "console/backends/window/window_icon.h"
#include "console/backends/window/window_place.h"
#include "console/backends/window/window_scale.h"
#include "console/backends/window/window_shot.h"
#include "console/backends/window/window_tone.h"
#include "console/backends/window/window_view.h"
#include "console/cells.h"
#include "console/screen.h"
#include "console/system/posix.h"

namespace angulon {
namespace {

using std::chrono::milliseconds;

// The window library's handles, each destroyed once, by its owner.
template <auto kDestroy>
struct Destroyer {
  template <typename T>
  void operator()(T* handle) const {
    kDestroy(handle);
  }
};
using WindowHandle = std::unique_ptr<SDL_Window, Destroyer<SDL_DestroyWindow>>;
using RendererHandle = std::unique_ptr<SDL_Renderer, Destroyer<SDL_DestroyRenderer>>;
using TextureHandle = std::unique_ptr<SDL_Texture, Destroyer<SDL_DestroyTexture>>;

// The window library itself, shut down last, after every handle made with
// it; also when it could not be started, which leaves nothing behind.
struct SdlLibrary {
  SdlLibrary() = default;
  ~SdlLibrary() { SDL_Quit(); }
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
};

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
  unsetEnvironment(kWindowVariable);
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

// Wayland's client library writes a line to standard error each time SDL
// looks for a Wayland display and XDG_RUNTIME_DIR, where its socket would
// be, is not set. Where no Wayland display can be reached (no socket handed
// over in WAYLAND_SOCKET, no absolute WAYLAND_DISPLAY, no absolute
// XDG_RUNTIME_DIR), SDL tries its other video drivers only, in its order; a
// driver the user names in SDL_VIDEODRIVER is tried as named.
void leaveOutUnreachableWayland() {
  if (std::getenv("SDL_VIDEODRIVER")) return;
  auto absolute = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value && value[0] == '/';
  };
  const char* socket = std::getenv("WAYLAND_SOCKET");
  if ((socket && *socket) || absolute("WAYLAND_DISPLAY") || absolute("XDG_RUNTIME_DIR")) return;
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view name = SDL_GetVideoDriver(i);
    if (name == "wayland") continue;
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

[[noreturn]] void fail(const std::string& what) {
  throw PlatformExit{
      2, "angulon: cannot open a window: " + what +
             ". Set ANGULON_DISPLAY=terminal to use a terminal, or ANGULON_DISPLAY=headless to "
             "drive it with a key script on standard input."};
}

class WindowPlatform : public Display, WindowActions {
 public:
  WindowPlatform();
  WindowPlatform(const WindowPlatform&) = delete;
  WindowPlatform& operator=(const WindowPlatform&) = delete;

  void present(const Screen& screen) override;
  std::optional<Key> waitKey(std::optional<milliseconds> timeout) override {
    std::optional<Key> key = events_.waitKey(timeout);
    if (key) untitle();
    return key;
  }
  void discardPendingKeys() override { events_.discardPendingKeys(); }
  void bell() override { bell_.ring(); }
  milliseconds monotonicNow() override { return steadyNow(); }
  WallClock wallNow() override { return wallClockNow(); }
  void sleepFor(milliseconds duration) override { events_.sleepFor(duration); }
  void restoreTextScreen() override;
  HandOver prepareHandOver() override;
  void handOverFailed() override { unsetEnvironment(kWindowVariable); }
  void wakeOnReadable(int fd) override { events_.wakeOnReadable(fd); }

 private:
  // What the events ask of the window.
  void redraw() override;
  void remakeTextures() override;
  void toggleFullScreen() override;
  void saveScreen() override;

  bool fullScreen() const;
  WindowPlace currentPlace() const;
  bool createTexture();
  // Takes the note of a saved picture out of the title.
  void untitle();
  // The target texture of the whole-number step, made anew when its size
  // changes; false when the renderer cannot draw into textures.
  bool prepareScaled(int width, int height);
  // Uploads the bands of the rows (bit r for row r + 1) of the frame.
  void upload(std::uint32_t rows);

  // Declared in the order they are made: each is destroyed before what it
  // was made with, the library last.
  SdlLibrary library_;
  WindowHandle window_;
  RendererHandle renderer_;
  // The raster, one texel a pixel, and the picture of the whole-number step.
  TextureHandle texture_;
  TextureHandle scaled_;
  WindowBell bell_;
  WindowEvents events_{*this};
  const Aspect aspect_;
  int max_texture_ = 16384;
  int scaled_width_ = 0, scaled_height_ = 0;
  // The text rows whose bands in the whole-number step do not hold the
  // raster as uploaded last: all of them in a new target texture, none
  // after a redraw, so that a redraw that only shows the picture again (the
  // window uncovered) does not make the step anew.
  std::uint32_t stale_rows_ = kAllTextRows;
  bool targets_ = true;
  // What the window shows, as ARGB pixels, for drawing it again, and as the
  // screen's colour numbers, for reading its text; the screen it came from,
  // its generation and its palette as ARGB. Whether anything is shown yet:
  // before the first picture there is nothing to draw again.
  std::vector<std::uint32_t> frame_;
  // A band of the whole-number picture on its way to its texture.
  std::vector<std::uint32_t> scale_work_;
  Raster shown_raster_{};
  // The mark standing in the picture shown, which its copied text leaves out.
  std::optional<CellMark> shown_mark_;
  const Screen* shown_screen_ = nullptr;
  std::uint64_t shown_generation_ = 0;
  std::array<std::uint32_t, 16> shown_colours_{};
  bool pictured_ = false;
  // The place the window had before it went full screen.
  WindowPlace windowed_;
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
#if !defined(_WIN32)
  ::setenv("SDL_VIDEO_X11_WMCLASS", "angulon", 0);
  ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", "io.github.angulon.angulon", 0);
#endif
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  leaveOutUnreachableWayland();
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
  window_.reset(SDL_CreateWindow("ANGULON", windowed_.x, windowed_.y, windowed_.width,
                                 windowed_.height, flags | SDL_WINDOW_OPENGL));
  if (!window_) {
    window_.reset(SDL_CreateWindow("ANGULON", windowed_.x, windowed_.y, windowed_.width,
                                   windowed_.height, flags));
  }
  if (!window_) fail(SDL_GetError());
  setWindowIcon(window_.get());
  // Never smaller than one screen pixel per window pixel across.
  const WindowSize least = defaultWindowSize(0, 0, aspect_);
  SDL_SetWindowMinimumSize(window_.get(), least.width, least.height);

  for (const Uint32 renderer_flags :
       {Uint32{SDL_RENDERER_TARGETTEXTURE}, Uint32{0}, Uint32{SDL_RENDERER_SOFTWARE}}) {
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, renderer_flags));
    if (renderer_) break;
  }
  if (!renderer_) fail(SDL_GetError());
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_.get(), &info) == 0 && info.max_texture_width > 0 &&
      info.max_texture_height > 0) {
    max_texture_ = std::min(info.max_texture_width, info.max_texture_height);
  }
  targets_ = SDL_RenderTargetSupported(renderer_.get()) == SDL_TRUE;
  if (!createTexture()) fail(SDL_GetError());
  // Nothing is drawn before the program's first screen comes, a moment
  // later: a black picture first would cost the hand-over a whole redraw.
  SDL_StartTextInput();
}

bool WindowPlatform::createTexture() {
  scaled_.reset();
  scaled_width_ = scaled_height_ = 0;
  texture_.reset();
  texture_.reset(createRasterTexture(renderer_.get()));
  return texture_ != nullptr;
}

void WindowPlatform::remakeTextures() {
  if (!createTexture()) {
    throw PlatformExit{kStatusCannotStart,
                       std::string("angulon: the window cannot be drawn: ") + SDL_GetError()};
  }
  upload(kAllTextRows);
  redraw();
}

void WindowPlatform::upload(std::uint32_t rows) {
  if (texture_) uploadRows(texture_.get(), frame_, rows);
  stale_rows_ |= rows;
}

bool WindowPlatform::prepareScaled(int width, int height) {
  if (!targets_) return false;
  if (scaled_ && width == scaled_width_ && height == scaled_height_) return true;
  stale_rows_ = kAllTextRows;
  scaled_.reset();
  scaled_.reset(createScaledTexture(renderer_.get(), width, height));
  if (!scaled_) {
    scaled_width_ = scaled_height_ = 0;
    return false;
  }
  scaled_width_ = width;
  scaled_height_ = height;
  return true;
}

void WindowPlatform::redraw() {
  // Whatever asked for it, the window is drawn whole now.
  events_.drawn();
  if (!pictured_) return;
  SDL_Renderer* const renderer = renderer_.get();
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) {
    SDL_GetWindowSize(window_.get(), &width, &height);
  }
  const View view = viewFor(width, height, aspect_, max_texture_);
  const SDL_Rect picture{view.picture.x, view.picture.y, view.picture.width, view.picture.height};
  // The whole-number step is brought up to date first, on the processor,
  // in the bands of the rows that changed, into its own texture; then the
  // window is drawn in one pass, each of its pixels
  // once: the black borders, and the picture over its rectangle (the
  // textures are opaque and copied as they are, SDL_BLENDMODE_NONE, so
  // the picture replaces whatever the window held there).
  // Without a target texture the raster goes straight to the picture,
  // nearest neighbour: sharp, if not every pixel the same size.
  SDL_Texture* source = texture_.get();
  if (source && view.stretched() && prepareScaled(view.scaledWidth(), view.scaledHeight())) {
    scaleRows(scaled_.get(), frame_, view, stale_rows_, scale_work_);
    stale_rows_ = 0;
    source = scaled_.get();
  }
  SDL_SetRenderTarget(renderer, nullptr);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  if (source) {
    const Borders borders = bordersAround(view.picture, width, height);
    for (int i = 0; i < borders.count; ++i) {
      const ViewRect& b = borders.rects[std::size_t(i)];
      const SDL_Rect r{b.x, b.y, b.width, b.height};
      SDL_RenderFillRect(renderer, &r);
    }
    SDL_RenderCopy(renderer, source, nullptr, &picture);
  } else {
    SDL_RenderClear(renderer);
  }
  SDL_RenderPresent(renderer);
}

void WindowPlatform::present(const Screen& screen) {
  if (&screen == shown_screen_ && screen.generation() == shown_generation_) return;
  untitle();
  const std::array<std::uint32_t, 16> colours = palettePixels(screen.palette(), kArgbPixels);
  // A later picture of the screen shown, in the same colours, needs only
  // the rows that changed; anything else is drawn whole.
  const bool later = pictured_ && &screen == shown_screen_ &&
                     screen.generation() > shown_generation_ && colours == shown_colours_;
  const std::uint32_t rows = later ? screen.rowsChangedSince(shown_generation_) : kAllTextRows;
  shown_screen_ = &screen;
  shown_generation_ = screen.generation();
  shown_colours_ = colours;
  shown_mark_ = screen.mark();
  // Nothing in sight changed (a drawing wholly off the screen).
  if (rows == 0) return;
  const Raster& raster = screen.raster();
  convertRows(raster, colours, rows, frame_.data());
  copyRows(raster, rows, shown_raster_);
  upload(rows);
  pictured_ = true;
  redraw();
}

void WindowPlatform::saveScreen() {
  // The saved picture keeps the pixel shape of the display shown, and a
  // note in the title says where it went, until the next key or picture.
  std::optional<PixelShape> shape;
  if (aspect_ == Aspect::kDisplay) shape = kDisplayPixelShape;
  std::vector<std::filesystem::path> folders = {{}};
  std::error_code no_current;
  if (std::filesystem::path pictures = userPicturesFolder();
      !pictures.empty() && pictures != std::filesystem::current_path(no_current)) {
    folders.push_back(std::move(pictures));
  }
  const ShotOutcome outcome = saveShot(folders, wallClockNow(), frame_, shape);
  SDL_SetWindowTitle(window_.get(), shotTitle(outcome).c_str());
  titled_ = true;
  SDL_SetClipboardText(screenLines(shown_raster_, U' ', shown_mark_).c_str());
}

void WindowPlatform::untitle() {
  if (!titled_) return;
  SDL_SetWindowTitle(window_.get(), "ANGULON");
  titled_ = false;
}

bool WindowPlatform::fullScreen() const {
  return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

WindowPlace WindowPlatform::currentPlace() const {
  WindowPlace place;
  SDL_GetWindowPosition(window_.get(), &place.x, &place.y);
  SDL_GetWindowSize(window_.get(), &place.width, &place.height);
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window_.get(), &top, &left, &bottom, &right) == 0) {
    place.x -= left;
    place.y -= top;
  }
  return place;
}

void WindowPlatform::toggleFullScreen() {
  if (fullScreen()) {
    SDL_SetWindowFullscreen(window_.get(), 0);
  } else {
    windowed_ = currentPlace();
    SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  redraw();
}

void WindowPlatform::restoreTextScreen() {
  std::fill(frame_.begin(), frame_.end(), 0xFF000000u);
  shown_raster_.fill(0);
  shown_mark_.reset();
  upload(kAllTextRows);
  pictured_ = true;
  redraw();
  shown_screen_ = nullptr;
}

HandOver WindowPlatform::prepareHandOver() {
  WindowPlace place = fullScreen() ? windowed_ : currentPlace();
  place.full_screen = fullScreen();
  setEnvironment(kWindowVariable, windowSetting(place).c_str());
  // Nothing is torn down: the exec ends the connection to the display, and
  // the next program's window takes this one's place. Should the file not
  // start, the window stays as it is, and is torn down once when the
  // program ends.
  return {};
}

}  // namespace

std::unique_ptr<Display> openSdlWindow() {
  return std::make_unique<WindowPlatform>();
}

}  // namespace angulon
