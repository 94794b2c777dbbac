#pragma once
// What the benchmarks share: a measured run is paired with its baseline in the same iteration
// (the bare waits it cannot avoid, timed right after it, so both see the same machine load), and
// the medians of the per-iteration numbers are reported, never one iteration's.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include <time.h>

#include "device/command_frame.h"
#include "device/device_commands.h"
#include "emu/emulated_keyboard.h"

namespace keysmith::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// `count` bare waits of `each`, as a timed wait in the program or the emulated keyboard makes
// them; the wall time they took.
inline double BareWaits(std::uint64_t count, std::chrono::microseconds each) {
  const auto start = Clock::now();
  for (std::uint64_t i = 0; i < count; ++i) {
    const timespec ts{static_cast<time_t>(each.count() / 1000000),
                      static_cast<long>(each.count() % 1000000) * 1000};
    ::clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);
  }
  return Seconds(Clock::now() - start);
}

// How many of the program's fixed waits (the wait before each end-of-transfer frame) `op` makes,
// counted from the frames the keyboard receives during one run of it.
template <class Op>
std::uint64_t FixedWaitsOf(emu::EmulatedKeyboard& keyboard, Op op) {
  keyboard.ClearRecorded();
  keyboard.SetRecording(true);
  op();
  keyboard.SetRecording(false);
  std::uint64_t waits = 0;
  for (const auto& r : keyboard.recorded()) {
    waits += r.out && r.where == emu::EmuInterface::command && r.bytes.size() > 3 &&
             r.bytes[3] == static_cast<std::uint8_t>(device::CommandCode::endTransfer);
  }
  keyboard.ClearRecorded();
  return waits;
}

// The fixed waits as bare waits of the same length.
inline double BareFixedWaits(std::uint64_t count) {
  return BareWaits(count, std::chrono::duration_cast<std::chrono::microseconds>(
                              device::kEndTransferWait));
}

}  // namespace keysmith::bench
