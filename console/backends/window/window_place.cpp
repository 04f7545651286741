#include "console/backends/window/window_place.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace angulon {
namespace {

// Reads one decimal whole number (an optional "-", then digits) from the
// front of `text` up to the next comma or the end, within [least, most].
bool readField(std::string_view& text, int least, int most, int& value) {
  const std::size_t end = std::min(text.find(','), text.size());
  const std::string_view field = text.substr(0, end);
  const char* first = field.data();
  const char* last = field.data() + field.size();
  // from_chars takes a "-" but no "+" or blanks; an empty field, a lone
  // "-", digits out of range and trailing characters are all refused.
  const auto [ptr, error] = std::from_chars(first, last, value);
  if (error != std::errc{} || ptr != last || value < least || value > most) return false;
  text.remove_prefix(end);
  return true;
}

bool readComma(std::string_view& text) {
  if (text.empty() || text.front() != ',') return false;
  text.remove_prefix(1);
  return true;
}

// How far apart two intervals [a0, a1) and [b0, b1) are: negative, their
// overlap; else the gap between them.
long long intervalGap(long long a0, long long a1, long long b0, long long b1) {
  return std::max(a0, b0) - std::min(a1, b1);
}

}  // namespace

std::optional<WindowPlace> parseWindowSetting(std::string_view setting) {
  WindowPlace place;
  int full = 0;
  if (!readField(setting, -kFarthestPosition, kFarthestPosition, place.x) || !readComma(setting) ||
      !readField(setting, -kFarthestPosition, kFarthestPosition, place.y) || !readComma(setting) ||
      !readField(setting, kLeastWindowWidth, kLargestWindow, place.width) || !readComma(setting) ||
      !readField(setting, kLeastWindowHeight, kLargestWindow, place.height) ||
      !readComma(setting) || !readField(setting, 0, 1, full) || !setting.empty()) {
    return std::nullopt;
  }
  place.full_screen = full == 1;
  return place;
}

std::string windowSetting(const WindowPlace& place) {
  return std::to_string(place.x) + "," + std::to_string(place.y) + "," +
         std::to_string(place.width) + "," + std::to_string(place.height) + "," +
         (place.full_screen ? "1" : "0");
}

bool reachable(const WindowPlace& place, std::span<const DisplayArea> displays) {
  const long long left = place.x, right = left + place.width, top = place.y;
  const long long grip = std::min<long long>(kGripRoom, place.width);
  for (const DisplayArea& d : displays) {
    const long long overlap = -intervalGap(left, right, d.x, 0LL + d.x + d.width);
    if (overlap >= grip && top >= d.y && top + kGripRoom <= 0LL + d.y + d.height) return true;
  }
  return false;
}

WindowPlace placedOnDisplays(const WindowPlace& place, std::span<const DisplayArea> displays) {
  if (displays.empty() || reachable(place, displays)) return place;
  const long long left = place.x, right = left + place.width;
  const long long top = place.y, bottom = top + place.height;
  // The display overlapped most; when none is, the nearest (least sum of
  // the gaps across and down).
  const DisplayArea* best = nullptr;
  long long best_overlap = 0;
  long long best_gap = std::numeric_limits<long long>::max();
  for (const DisplayArea& d : displays) {
    const long long gap_x = intervalGap(left, right, d.x, 0LL + d.x + d.width);
    const long long gap_y = intervalGap(top, bottom, d.y, 0LL + d.y + d.height);
    if (gap_x < 0 && gap_y < 0) {
      const long long overlap = gap_x * gap_y;
      if (overlap > best_overlap) {
        best = &d;
        best_overlap = overlap;
      }
    } else if (best_overlap == 0) {
      const long long gap = std::max(gap_x, 0LL) + std::max(gap_y, 0LL);
      if (gap < best_gap) {
        best = &d;
        best_gap = gap;
      }
    }
  }
  // Within the display where it fits; its top left corner on it otherwise.
  WindowPlace moved = place;
  moved.x = std::max(best->x, std::min(place.x, best->x + best->width - place.width));
  moved.y = std::max(best->y, std::min(place.y, best->y + best->height - place.height));
  return moved;
}

}  // namespace angulon
