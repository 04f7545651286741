#pragma once

// Deadlines on the steady clock for waits of any length, and the wait until
// one as the timeout of poll().

#include <algorithm>
#include <chrono>
#include <optional>

namespace angulon {

using SteadyClock = std::chrono::steady_clock;

// The steady clock's time `timeout` after `now`, or its last time when that
// lies beyond it (a wait that long has no end), so that no length overflows.
inline SteadyClock::time_point deadlineAfter(SteadyClock::time_point now,
                                             std::chrono::milliseconds timeout) {
  const auto room =
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::time_point::max() - now);
  if (timeout >= room) return SteadyClock::time_point::max();
  return now + timeout;
}

// The longest single wait: a later deadline is waited for in more than one.
inline constexpr int kLongestWaitMs = 1 << 30;

// The wait from `now` until `deadline` as the timeout of poll() (or of SDL's
// waits): whole milliseconds rounded up, 0 once it has passed, -1 (no
// limit) without a deadline, and at most kLongestWaitMs, so that it fits an
// int on every system; a caller waits again until its deadline has passed.
inline int waitTimeoutMs(std::optional<SteadyClock::time_point> deadline,
                         SteadyClock::time_point now = SteadyClock::now()) {
  if (!deadline) return -1;
  if (*deadline <= now) return 0;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
  return static_cast<int>(std::min<long long>(left, kLongestWaitMs));
}

}  // namespace angulon
