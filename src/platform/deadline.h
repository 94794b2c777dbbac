#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

namespace keysmith::platform {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, for poll() and the HID channels; -1 (no limit) without one.
// Rounded up: a wait must not end before its deadline (rounding down would end a 300 ms read
// time-out after 299.x ms).
inline int MillisecondsUntil(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 0x7FFFFFFF));
}

}  // namespace keysmith::platform
