// The baseline of the window figures: a program that does the least a
// window program can do. It opens a window (of the size ANGULON's window has,
// given by the one who measures), presents one filled frame through the same
// kind of renderer, and then waits in SDL_WaitEvent until it is closed: a
// key, the window's close button, or SIGTERM / SIGINT (which SDL turns into a
// quit event). Waiting rather than ending at once keeps the window up for the
// one who measures how soon it shows, and makes it the idle baseline too.
//
// Usage: bare_sdl_window [WIDTHxHEIGHT [TITLE]]
//   (default 640x350, title bare_sdl_window)

#include <SDL.h>

#include <cstdio>

int main(int argc, char** argv) {
  int width = 640;
  int height = 350;
  char tail;
  if (argc > 1 && (std::sscanf(argv[1], "%dx%d%c", &width, &height, &tail) != 2 || width < 1 ||
                   height < 1 || width > 16384 || height > 16384)) {
    std::fprintf(stderr, "usage: bare_sdl_window [WIDTHxHEIGHT [TITLE]]\n");
    return 2;
  }
  const char* title = argc > 2 ? argv[2] : "bare_sdl_window";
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
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
