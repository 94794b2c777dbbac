#pragma once
// The lighting that follows the screen: dark while the session is locked (or its screen saver
// runs), back as it was afterwards. Dark is brightness 0 of the active profile's lighting; the
// brightness it had is kept in the settings before the dark one is written, so a program that
// ends (or dies) while dark puts it back at its next start, and nothing the user set is lost.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace keysmith::app {

struct SavedBrightness {
  int profile = 0;            // 0..2
  std::uint8_t brightness = 0;

  bool operator==(const SavedBrightness&) const = default;
};

// The settings entry ("Lighting" / "BrightnessBeforeDark" = "PROFILE,BRIGHTNESS").
std::optional<SavedBrightness> LoadSavedBrightness(const std::filesystem::path& preferencesFile);
bool StoreSavedBrightness(const std::filesystem::path& preferencesFile,
                          std::optional<SavedBrightness> saved);

// Device side (the device worker): the profile's brightness as the keyboard holds it, and its
// write. Nothing / false when the keyboard did not answer.
std::optional<std::uint8_t> ReadBrightness(int profile);
bool WriteBrightness(int profile, std::uint8_t brightness);

}  // namespace keysmith::app
