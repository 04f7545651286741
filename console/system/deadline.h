#pragma once

// Deadlines on the steady clock for waits of any length.

#include <chrono>

namespace angulon {

// The steady clock's time `timeout` after `now`, or its last time when that
// lies beyond it (a wait that long has no end), so that no length overflows.
inline std::chrono::steady_clock::time_point deadlineAfter(
    std::chrono::steady_clock::time_point now, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto room =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
  if (timeout >= room) return Clock::time_point::max();
  return now + timeout;
}

}  // namespace angulon
