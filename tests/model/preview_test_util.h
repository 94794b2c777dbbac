#pragma once
// Helpers shared by the lighting preview tests.

#include <cstddef>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "model/preview.h"

namespace keysmith::model::preview_testing {

// Hands out a fixed list of numbers and starts the list over at every reseed, the way a generator
// reseeded with an unchanged time would; a routine that forgot to reseed would read on instead.
class ScriptedRandom final : public PreviewRandom {
 public:
  explicit ScriptedRandom(std::vector<unsigned> values = {100, 300, 600})
      : values_(std::move(values)) {}
  void SeedFromTime() override {
    next_ = 0;
    ++seeds;
  }
  unsigned Next() override {
    const unsigned value = values_[next_ % values_.size()];
    ++next_;
    return value;
  }
  int seeds = 0;

 private:
  std::vector<unsigned> values_;
  std::size_t next_ = 0;
};

inline LightingState Lighting(int effect, bool colourful = true, int direction = 0xFF,
                              Colour colour = kWhite) {
  LightingState state;
  state.effect = effect;
  state.colourful = colourful;
  state.direction = direction;
  state.colour = colour;
  state.panelOn = true;
  return state;
}

inline constexpr Colour Grey(std::uint8_t v) { return MakeColour(v, v, v); }

// Runs the preview and keeps the board after each tick (index 0 = after the first tick).
inline std::vector<FrameBoard> RunTicks(LightingPreview& preview, const LightingState& lighting,
                                   int ticks, FrameBoard board = {}) {
  std::vector<FrameBoard> boards;
  for (int t = 0; t < ticks; ++t) {
    preview.PreviewTick(lighting, board);
    boards.push_back(board);
  }
  return boards;
}

// The chain keys whose frame has the given colour.
inline std::set<int> KeysShowing(const FrameBoard& board, Colour colour) {
  std::set<int> keys;
  for (std::uint16_t control : preview::kChainControls)
    if (board.Frame(control) == colour) keys.insert(control);
  return keys;
}

inline bool SameFrames(const FrameBoard& a, const FrameBoard& b) {
  for (int control = FrameBoard::kFirstControl; control <= FrameBoard::kLastControl; ++control)
    if (a.Frame(control) != b.Frame(control)) return false;
  return true;
}

}  // namespace keysmith::model::preview_testing
