// Watches an X display for a window to show its first picture, for the
// window figures: how long from a key press (or a program's start) until the
// next window is up and drawn. It is an outside observer; the programs it
// watches carry no timing code.
//
// Usage: window_watch [--exclude ID]... [--key-on ID] [--timeout SECONDS]
//                     [--changed] [--monotonic] [--colour RRGGBB]... TITLE
//
// Prints "ready" once it watches, then, with --key-on, "key TIME" when a key
// press reaches window ID, and at last "shown ID TIME WIDTH HEIGHT" when a
// top-level window titled TITLE is mapped and a pixel of its middle row or
// middle column has one of the colours given with --colour: a colour the
// program itself draws, so that neither a black frame nor whatever the
// server or the driver put into a new window counts as its picture (without
// --colour, any pixel that is not black counts). An excluded window (one that stands already) is
// excluded until it is destroyed: the server gives its id to a later window.
// With --changed a window that stands already counts only once its middle
// row and column show something else than when the watch began (the next
// program's picture in the one window of the display host).
// TIME is the wall clock in seconds with microseconds, as bash's
// EPOCHREALTIME gives it; with --monotonic the monotonic clock instead (the
// clock of perf's records with -k monotonic). Exit status 0 when the window showed, 1 when the
// time ran out (default 10 s), 2 on a usage error.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/select.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

double wallNow() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The clock of the times printed.
clockid_t printed_clock = CLOCK_REALTIME;
double printedNow() {
  timespec t;
  clock_gettime(printed_clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void printTime(const char* what, double t) {
  std::printf("%s%.6f\n", what, t);
  std::fflush(stdout);
}

// Windows vanish while they are looked at (a program that hands over ends
// its connection); the failed request is answered by a null result.
int ignoreErrors(Display*, XErrorEvent*) {
  return 0;
}

std::string titleOf(Display* d, Window w) {
  XTextProperty name{};
  if (!XGetWMName(d, w, &name) || !name.value) return "";
  std::string title(reinterpret_cast<const char*>(name.value), name.nitems);
  XFree(name.value);
  return title;
}

// The colours looked for, as 0xRRGGBB; empty: any colour but black.
std::vector<unsigned long> wanted_colours;

// Whether the image has one of the colours; `digest` takes in its pixels.
bool hasWantedColour(XImage* image, std::uint64_t& digest) {
  if (!image) return false;
  bool found = false;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
      digest = (digest ^ pixel) * 1099511628211u;
      found = found || (wanted_colours.empty()
                            ? pixel != 0
                            : std::find(wanted_colours.begin(), wanted_colours.end(), pixel) !=
                                  wanted_colours.end());
    }
  }
  XDestroyImage(image);
  return found;
}

// Whether the window shows its picture: its middle row or column has one of
// the colours. Its size is left in `a`, a digest of the middle row and
// column in `digest`.
bool drawn(Display* d, Window w, XWindowAttributes& a, std::uint64_t& digest) {
  digest = 14695981039346656037u;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
  if (a.width <= 0 || a.height <= 0) return false;
  const bool row =
      hasWantedColour(XGetImage(d, w, 0, a.height / 2, a.width, 1, AllPlanes, ZPixmap), digest);
  const bool column =
      hasWantedColour(XGetImage(d, w, a.width / 2, 0, 1, a.height, AllPlanes, ZPixmap), digest);
  return row || column;
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: window_watch [--exclude ID]... [--key-on ID] [--timeout SECONDS] "
               "[--changed] [--monotonic] [--colour RRGGBB]... TITLE\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Window> excluded;
  Window key_window = 0;
  double timeout = 10;
  bool changed_only = false;
  std::string title;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--exclude" || arg == "--key-on" || arg == "--timeout" || arg == "--colour") &&
        i + 1 < argc) {
      const char* value = argv[++i];
      if (arg == "--colour") wanted_colours.push_back(std::strtoul(value, nullptr, 16));
      if (arg == "--exclude") excluded.push_back(std::strtoul(value, nullptr, 0));
      if (arg == "--key-on") key_window = std::strtoul(value, nullptr, 0);
      if (arg == "--timeout") timeout = std::atof(value);
    } else if (arg == "--changed") {
      changed_only = true;
    } else if (arg == "--monotonic") {
      printed_clock = CLOCK_MONOTONIC;
    } else if (title.empty() && !arg.empty() && arg[0] != '-') {
      title = arg;
    } else {
      usage();
    }
  }
  if (title.empty()) usage();

  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "window_watch: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(ignoreErrors);
  const Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  if (key_window) XSelectInput(d, key_window, KeyPressMask);

  auto wanted = [&](Window w) {
    return std::find(excluded.begin(), excluded.end(), w) == excluded.end() &&
           titleOf(d, w) == title;
  };
  std::vector<Window> candidates;
  Window parent, top, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, root, &top, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      if (wanted(children[i])) candidates.push_back(children[i]);
    }
    if (children) XFree(children);
  }
  // With --changed, what a window shows already does not count.
  std::vector<std::pair<Window, std::uint64_t>> first;
  for (const Window w : candidates) {
    XWindowAttributes a;
    std::uint64_t digest;
    drawn(d, w, a, digest);
    first.emplace_back(w, digest);
  }
  const auto same_as_first = [&](Window w, std::uint64_t digest) {
    if (!changed_only) return false;
    for (const auto& [window, seen] : first) {
      if (window == w) return seen == digest;
    }
    return false;
  };
  XSync(d, False);
  std::printf("ready\n");
  std::fflush(stdout);

  const double deadline = wallNow() + timeout;
  for (;;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == KeyPress && e.xkey.window == key_window) {
        printTime("key ", printedNow());
        key_window = 0;
      } else if (e.type == MapNotify && wanted(e.xmap.window)) {
        candidates.push_back(e.xmap.window);
      } else if (e.type == DestroyNotify) {
        // The server hands a gone window's id out again, to the next client.
        std::erase(candidates, e.xdestroywindow.window);
        std::erase(excluded, e.xdestroywindow.window);
      }
    }
    for (const Window w : candidates) {
      XWindowAttributes a;
      std::uint64_t digest;
      if (drawn(d, w, a, digest) && !same_as_first(w, digest)) {
        const double t = printedNow();
        std::printf("shown %lu %.6f %d %d\n", w, t, a.width, a.height);
        std::fflush(stdout);
        XCloseDisplay(d);
        return 0;
      }
    }
    const double left = deadline - wallNow();
    if (left <= 0) {
      std::fprintf(stderr, "window_watch: no window \"%s\" showed in %g s\n", title.c_str(),
                   timeout);
      XCloseDisplay(d);
      return 1;
    }
    // With a window to look at, look again soon; without, sleep until the
    // display has news.
    const double wait = candidates.empty() ? left : std::min(left, 0.0002);
    timeval tv{static_cast<time_t>(wait),
               static_cast<suseconds_t>((wait - static_cast<long>(wait)) * 1e6)};
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(d), &fds);
    select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &tv);
  }
}
