/*
 * Steps a 32-bit state per draw; seeding replaces it outright, so equal clock readings replay the
 * same numbers.
 */
#include "model/preview_random.h"

#include <chrono>
#include <utility>

namespace keysmith::model {

std::uint64_t SystemMilliseconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

ClockSeededRandom::ClockSeededRandom(Clock clock) : clock_(std::move(clock)) {}

void ClockSeededRandom::SeedFromTime() { state_ = static_cast<std::uint32_t>(clock_()); }

unsigned ClockSeededRandom::Next() {
  state_ = state_ * 214013u + 2531011u;
  // The low bits of the state repeat soonest, so bits 16 to 30 are used; state 1 yields 41.
  return (state_ >> 16) & 0x7FFFu;
}

}  // namespace keysmith::model
