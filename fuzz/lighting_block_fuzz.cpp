// What the keyboard reports about its lighting (the 32 offered effect ids of its device state and
// a 42-byte parameter block) is taken as it comes: whatever the bytes, the window's state must stay
// inside the ranges its controls can show, and the effect list must only hold offered ids.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "model/lighting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace keysmith::model;
  const std::span<const uint8_t> input(data, size);
  const auto offered = input.first(std::min(size, kOfferedEffectCount));
  LightingBlock block{};
  const auto rest = input.subspan(offered.size());
  std::copy_n(rest.begin(), std::min(rest.size(), block.size()), block.begin());

  LightingState state;
  FillLightingState(block, state);
  if (state.reportRate < 0 || state.reportRate > kMaxReportRate) std::abort();
  if (state.colourChoice < 0 || state.colourChoice > 3) std::abort();
  if (state.triggerKind < 0 || state.triggerKind > 1) std::abort();

  ModeTable modes;
  modes.Build(offered);
  if (modes.size() > kOfferedEffectCount) std::abort();
  for (std::size_t i = 0; i < modes.size(); ++i) {
    const int id = *modes.IdAt(static_cast<int>(i));
    if (id == 0 || !EffectOffered(offered, id)) std::abort();
    if (modes.IndexOf(id) > static_cast<int>(i)) std::abort();
  }
  if (modes.IdAt(static_cast<int>(modes.size())).has_value()) std::abort();
  // Laying out any effect the block names must stay inside the catalogue's tables.
  (void)VisibleGroups(state.effect);
  (void)DirectionImagesFor(state.effect, state.direction);
  (void)DirectionLayoutFor(state.effect);
  return 0;
}
