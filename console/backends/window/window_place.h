#pragma once

// The window's place and size as handed from one program to the next in
// ANGULON_WINDOW, and where a window opens so that it can be seen. Pure, so
// that it can be tested without a display.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace angulon {

// The environment variable that hands the window's place to the next
// program, so that its window opens where this one was.
inline constexpr const char* kWindowVariable = "ANGULON_WINDOW";

// A window's place: the top left corner of its frame (where a window manager
// puts a new window asked for at a given place), the size of its inside, and
// whether it is full screen.
struct WindowPlace {
  int x = 0, y = 0;
  int width = 0, height = 0;
  bool full_screen = false;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// The usable area of one display, in the desktop's coordinates.
struct DisplayArea {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const DisplayArea&, const DisplayArea&) = default;
};

// The limits of a handed-over place: the window library opens no window
// larger than kLargestWindow either way, and a window smaller than the
// screen's 640x350 is not one of ours. Positions are those a desktop can
// have (16-bit signed), which keeps them clear of the window library's
// reserved position values.
inline constexpr int kLargestWindow = 16384;
inline constexpr int kLeastWindowWidth = 640;
inline constexpr int kLeastWindowHeight = 350;
inline constexpr int kFarthestPosition = 32767;

// Reads "X,Y,WIDTH,HEIGHT,FULL": five decimal whole numbers separated by
// commas, nothing else (no blanks, no "+"), X and Y within
// +-kFarthestPosition, the size within kLeastWindowWidth x kLeastWindowHeight
// and kLargestWindow x kLargestWindow, FULL 0 or 1. Anything else is no
// place at all (nullopt): the window then opens at its default place and size.
std::optional<WindowPlace> parseWindowSetting(std::string_view setting);

// The setting that parseWindowSetting reads back as `place`.
std::string windowSetting(const WindowPlace& place);

// How much of a window's top edge must lie on a display for the user to
// take hold of its title bar.
inline constexpr int kGripRoom = 48;

// Whether the window's top edge lies on one of the displays over at least
// kGripRoom pixels (all of its width when narrower), with kGripRoom pixels
// of the display below it.
bool reachable(const WindowPlace& place, std::span<const DisplayArea> displays);

// The place itself when it is reachable; otherwise the window, of the same
// size, is moved onto the display it overlaps most (none overlapping: the
// nearest; first listed on a tie) as little as it must to lie within it,
// with its top left corner on the display when it is larger. No displays:
// the place is returned as it is.
WindowPlace placedOnDisplays(const WindowPlace& place, std::span<const DisplayArea> displays);

}  // namespace angulon
