// The baseline of the window figures: a program that does the least a
// window program can do. It opens a window (of the size ANGULON's window has,
// given by the one who measures), presents one filled frame through the same
// kind of renderer, and then waits in SDL_WaitEvent until it is closed: a
// key, the window's close button, or SIGTERM / SIGINT (which SDL turns into a
// quit event). Waiting rather than ending at once keeps the window up for the
// one who measures how soon it shows, and makes it the idle baseline too.
//
// With --frames N it is the baseline of the CPU per presented frame instead:
// once its window is shown it presents N frames of a 640x350 raster, each a
// full update of a streaming texture (one band of 14 pixel lines painted
// anew each time, as a key's echo would) scaled to the largest 4:3
// rectangle that fits the window, centred, with linear filtering (with
// --square: to the largest whole multiple of 640x350 that fits, nearest
// neighbour), as ANGULON's window shows its picture; one after the other,
// or with --per-key one for each key pressed in the window, as a program
// that echoes keys draws them. Then it prints "frames N cpu_us_per_frame
// US", US the user plus system time of the whole process (all its threads,
// the renderer's among them) from its window shown to its last frame, per
// frame, and ends.
//
// Usage: bare_sdl_window [WIDTHxHEIGHT [TITLE]] [--frames N [--square] [--per-key]]
//   (default 640x350, title bare_sdl_window)

#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kRasterWidth = 640;
constexpr int kRasterHeight = 350;
constexpr int kBand = 14;

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Where the raster goes in a drawable of w x h: the largest rectangle of
// shape 4:3 that fits, centred (the arithmetic of ANGULON's 4:3 view), or,
// square, the largest whole multiple of the raster that fits.
SDL_Rect pictureRect(int w, int h, bool square) {
  SDL_Rect r{0, 0, w, h};
  if (square) {
    const int k = std::max(1, std::min(w / kRasterWidth, h / kRasterHeight));
    r.w = k * kRasterWidth;
    r.h = k * kRasterHeight;
  } else if (static_cast<long long>(w) * 3 <= static_cast<long long>(h) * 4) {
    r.h = static_cast<int>((static_cast<long long>(w) * 3 * 2 + 4) / 8);
  } else {
    r.w = static_cast<int>((static_cast<long long>(h) * 4 * 2 + 3) / 6);
  }
  r.x = (w - r.w) / 2;
  r.y = (h - r.h) / 2;
  return r;
}

// Presents `frames` frames of the raster, each at once or each after a key
// press; false when the texture cannot be had or the window was closed
// first.
bool presentFrames(SDL_Renderer* renderer, long frames, bool square, bool per_key) {
  SDL_Texture* texture = SDL_CreateTexture(
      renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kRasterWidth, kRasterHeight);
  if (!texture) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return false;
  }
  SDL_SetTextureScaleMode(texture, square ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  std::vector<std::uint32_t> raster(std::size_t{kRasterWidth} * kRasterHeight, 0xFF000000u);
  for (std::size_t i = 0; i < raster.size(); i += 7) raster[i] = 0xFFAAAAAAu;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  const SDL_Rect picture = pictureRect(w, h, square);
  const double before = cpuSeconds();
  for (long f = 0; f < frames; ++f) {
    SDL_Event event;
    while (per_key && SDL_WaitEvent(&event) && event.type != SDL_KEYDOWN) {
      if (event.type == SDL_QUIT) {
        SDL_DestroyTexture(texture);
        return false;
      }
    }
    const int band = static_cast<int>(f % (kRasterHeight / kBand));
    const std::uint32_t colour = f % 2 ? 0xFF55FF55u : 0xFFFF5555u;
    std::fill_n(&raster[std::size_t(band) * kBand * kRasterWidth], kBand * kRasterWidth, colour);
    SDL_UpdateTexture(texture, nullptr, raster.data(), kRasterWidth * 4);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0xFF);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &picture);
    SDL_RenderPresent(renderer);
  }
  const double used = cpuSeconds() - before;
  std::printf("frames %ld cpu_us_per_frame %.1f\n", frames,
              1e6 * used / static_cast<double>(frames));
  SDL_DestroyTexture(texture);
  return true;
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: bare_sdl_window [WIDTHxHEIGHT [TITLE]] [--frames N [--square] "
               "[--per-key]]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  int width = 640;
  int height = 350;
  const char* title = "bare_sdl_window";
  long frames = 0;
  bool square = false;
  bool per_key = false;
  int plain = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      char* end = nullptr;
      frames = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || frames < 1) usage();
    } else if (std::strcmp(argv[i], "--square") == 0) {
      square = true;
    } else if (std::strcmp(argv[i], "--per-key") == 0) {
      per_key = true;
    } else if (plain == 0) {
      char tail;
      if (std::sscanf(argv[i], "%dx%d%c", &width, &height, &tail) != 2 || width < 1 || height < 1 ||
          width > 16384 || height > 16384) {
        usage();
      }
      ++plain;
    } else if (plain == 1) {
      title = argv[i];
      ++plain;
    } else {
      usage();
    }
  }
  if ((square || per_key) && frames == 0) usage();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return 2;
  }
  SDL_Window* window =
      SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    SDL_Quit();
    return 2;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 2;
  }
  auto draw = [renderer] {
    SDL_SetRenderDrawColor(renderer, 0x55, 0x55, 0xFF, 0xFF);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
  };
  draw();

  SDL_Event event;
  int status = 0;
  if (frames > 0) {
    // The frames go to a window on the display: its first exposure is
    // waited for (2 s at most).
    const Uint32 deadline = SDL_GetTicks() + 2000;
    bool shown = false;
    while (!shown && !SDL_TICKS_PASSED(SDL_GetTicks(), deadline)) {
      if (SDL_WaitEventTimeout(&event, 100) && event.type == SDL_WINDOWEVENT &&
          event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        shown = true;
      }
    }
    if (!presentFrames(renderer, frames, square, per_key)) status = 2;
  } else {
    bool open = true;
    while (open && SDL_WaitEvent(&event)) {
      switch (event.type) {
        case SDL_QUIT:
        case SDL_KEYDOWN:
          open = false;
          break;
        case SDL_WINDOWEVENT:
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
          if (event.window.event == SDL_WINDOWEVENT_EXPOSED) draw();
          break;
        default:
          break;
      }
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}
