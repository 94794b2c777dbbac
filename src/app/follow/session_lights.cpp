/*
 * Keeps a profile's brightness in the settings and reads or writes it on the keyboard. To go dark,
 * the desktop reads the brightness, stores it and then writes 0; to come back, it loads the entry,
 * writes it to the keyboard and clears it once that write has landed.
 */
#include "app/follow/session_lights.h"

#include <array>
#include <charconv>

#include "app/base/main_window_transfer.h"
#include "device/device_commands.h"
#include "model/lighting.h"
#include "platform/preferences.h"

namespace keysmith::app {

namespace {
constexpr std::string_view kSection = "Lighting";
constexpr std::string_view kEntry = "BrightnessBeforeDark";
}  // namespace

std::optional<SavedBrightness> LoadSavedBrightness(const std::filesystem::path& preferencesFile) {
  platform::Preferences preferences(preferencesFile);
  const std::string value = preferences.GetProfileString(kSection, kEntry, "");
  const std::size_t comma = value.find(',');
  // An entry cleared by StoreSavedBrightness is empty, has no comma and so counts as nothing
  // saved.
  if (comma == std::string::npos) return std::nullopt;
  int profile = -1;
  int brightness = -1;
  const char* text = value.data();
  // For "1,4" the first number ends at the comma and the second starts after it, giving profile 1
  // and brightness 4.
  if (std::from_chars(text, text + comma, profile).ec != std::errc() ||
      std::from_chars(text + comma + 1, text + value.size(), brightness).ec != std::errc()) {
    return std::nullopt;
  }
  // Checked while still int: narrowed first, 300 would turn into 44.
  if (profile < 0 || profile >= model::kLightingProfileCount || brightness < 0 ||
      brightness > model::kMaxBrightness) {
    return std::nullopt;
  }
  return SavedBrightness{profile, static_cast<std::uint8_t>(brightness)};
}

bool StoreSavedBrightness(const std::filesystem::path& preferencesFile,
                          std::optional<SavedBrightness> saved) {
  platform::Preferences preferences(preferencesFile);
  return preferences.WriteProfileString(
      kSection, kEntry,
      saved ? std::to_string(saved->profile) + "," + std::to_string(saved->brightness) : "");
}

std::optional<std::uint8_t> ReadBrightness(int profile) {
  std::array<std::uint8_t, model::kParameterReadLength> buffer{};
  TransferBracket bracket;
  if (device::ReadParameters(static_cast<std::uint8_t>(buffer.size()),
                             model::ParameterOffset(profile, 0), buffer) != device::DeviceResult::ok) {
    return std::nullopt;
  }
  // The read starts at the profile's offset 0, so a field's offset is also its index here.
  return buffer[model::field::kBrightness];
}

bool WriteBrightness(int profile, std::uint8_t brightness) {
  TransferBracket bracket;
  // One byte at the brightness offset, so the profile's other parameters are not rewritten.
  const std::array<std::uint8_t, 1> bytes{brightness};
  return device::WriteParameters(model::ParameterOffset(profile, model::field::kBrightness),
                                 bytes) == device::DeviceResult::ok;
}

}  // namespace keysmith::app
