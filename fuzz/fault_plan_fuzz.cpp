// The emulated keyboard's faults come from the environment variable KEYSMITH_EMU_FAULTS, which
// anyone starting the program may set: any text must be refused with a reason or give a plan
// inside the bounds, and read the same every time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "emu/fault_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace keysmith::emu;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto plan = ParseFaultPlan(text, &error);
  if (!plan) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (plan->latency.count() < 0 || plan->latency.count() > int64_t{kMaxFaultLatencyMs}) std::abort();
  if (plan->unplugAt > kMaxFaultFrame) std::abort();
  for (const uint64_t frame : plan->dropReplies)
    if (frame == 0 || frame > kMaxFaultFrame) std::abort();
  for (const auto& [frame, status] : plan->refusals)
    if (frame == 0 || frame > kMaxFaultFrame) std::abort();
  if (ParseFaultPlan(text, nullptr) != plan) std::abort();
  return 0;
}
