#pragma once
// The main window's own state, shared by its panels: the current profile, the last device-state
// block and parameter area read from the keyboard, the lighting state and effect list, and the
// per-key colours of the user-colour effect.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "model/key_colours.h"
#include "model/lighting.h"

namespace keysmith::app {

inline constexpr std::size_t kDeviceStateSize = 44;

struct MainWindowState {
  int currentProfile = 0;
  // The window's copy of the keyboard's device-state block (bytes 12..43: offered effects).
  std::array<std::uint8_t, kDeviceStateSize> deviceState{};
  model::ParameterArea area;
  model::LightingState lighting;
  model::ModeTable modes;
  int selectedEffectIndex = -1;  // the effect list's selection
  model::KeyColourImage image;
  model::KeyMarks marks;
  model::UserSlotState slot;
  std::array<std::string, model::kUserSlotCount> slotNames;
  bool keyEditorOpen = false;
  bool profileQuestionOnScreen = false;

  std::span<const std::uint8_t> OfferedEffects() const { return model::OfferedEffectIds(deviceState); }
  bool EffectOffered(int id) const { return model::EffectOffered(OfferedEffects(), id); }
  // The effect the list's selection stands for (0 when nothing is selected).
  int SelectedEffect() const { return modes.IdAt(selectedEffectIndex).value_or(0); }
};

}  // namespace keysmith::app
