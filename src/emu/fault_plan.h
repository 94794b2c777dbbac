#pragma once
// Faults for the emulated keyboard chosen from outside the process: the text of the environment
// variable KEYSMITH_EMU_FAULTS, e.g. "latency=400,refuse=12:FF". Frame numbers count the output
// reports of the command interface from 1 (see docs/emulator.md). The text comes from the user:
// every item and every bound is checked, and a bad one refuses the whole text.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace keysmith::emu {

inline constexpr const char* kFaultsVariable = "KEYSMITH_EMU_FAULTS";
inline constexpr uint32_t kMaxFaultLatencyMs = 60'000;
inline constexpr uint64_t kMaxFaultFrame = 1'000'000'000;

struct FaultPlan {
  std::chrono::milliseconds latency{0};               // latency=MS: every reply this late
  uint64_t unplugAt = 0;                               // unplug-at=N: 0 = never
  std::vector<uint64_t> dropReplies;                   // drop-reply=N (may be given for several N)
  std::vector<std::pair<uint64_t, uint8_t>> refusals;  // refuse=N:SS

  friend bool operator==(const FaultPlan&, const FaultPlan&) = default;
};

// An empty text is an empty plan. Nothing (and `error` set) on anything else than the items above.
std::optional<FaultPlan> ParseFaultPlan(std::string_view text, std::string* error);

}  // namespace keysmith::emu
