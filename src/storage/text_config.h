#pragma once
// The whole keyboard as a text file (docs/text-config.md): the key functions of each profile,
// the macros, each profile's lighting and report rate, the user-colour slots of each profile's
// colour file and the active profile, written so that people can read, edit, diff and keep it,
// and read back with every mistake reported at its line and column.
//
// Three steps, all pure: ParseKeyboardText turns text into what the file says (TextFile);
// Overlay lays it over the keyboard as read (KeyboardText) and gives the keyboard the file asks
// for; DiffKeyboardText names what differs. WriteKeyboardText is the way back. Talking to the
// keyboard is the callers' business (keysmithctl's export, check, diff and import).

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/colour.h"
#include "model/configuration.h"
#include "model/key_id.h"
#include "model/lighting.h"
#include "storage/user_data_files.h"

namespace keysmith::storage {

inline constexpr int kTextProfiles = 3;

// One profile's lighting and report rate as the window shows them.
struct TextLighting {
  int effect = 0;
  int brightness = 0;
  int speed = 0;
  bool leftUpOrSpread = false;  // direction byte 0xFF: left, up or spread out
  bool colourful = false;
  model::Colour colour = 0;
  int colourChoice = 0;
  int reportRate = 0;
  friend bool operator==(const TextLighting&, const TextLighting&) = default;
};
TextLighting LightingOf(const model::LightingState& state);

// Everything the program can set, as values.
struct KeyboardText {
  int activeProfile = 0;
  model::ConfigurationCopy keys;  // blocks 0 to 2 and the macros
  std::array<TextLighting, kTextProfiles> lighting;
  std::array<ColourFileValues, kTextProfiles> colours;
};

// What WriteKeyboardText writes: one profile or all, and which kinds of settings.
struct TextScope {
  int profile = -1;  // -1: every profile (and the active profile)
  bool lighting = true;
  bool colours = true;
};
std::string WriteKeyboardText(const KeyboardText& keyboard, const TextScope& scope = {});
// The key configuration alone, as a profile file holds it (block 3 too, when it has records).
std::string WriteKeyConfigurationText(const model::ConfigurationCopy& keys);

struct TextPosition {
  int line = 0;    // from 1
  int column = 0;  // from 1, in bytes
};
struct TextError {
  TextPosition at;
  std::string message;
};
// "FILE:LINE:COL: message"
std::string FormatTextError(std::string_view file, const TextError& error);

// ---- What a file says ---------------------------------------------------------------------

struct TextKeyLine {
  model::KeySlot slot = 0;
  model::KeyAssignment record;  // type and value; the tag is the block's own
  std::u16string text;          // of launch:"..." and text:"..."
  TextPosition at;              // the key's name
};

struct TextMacro {
  model::MacroRecord record;  // with the file's id
  TextPosition at;            // the section header
};

struct TextLightingGiven {
  std::optional<int> effect, brightness, speed, colourChoice, reportRate;
  std::optional<bool> leftUpOrSpread, colourful;
  std::optional<model::Colour> colour;
  TextPosition effectAt;
};

struct TextSlotGiven {
  std::optional<std::string> name;
  std::optional<int> tool;
  std::optional<model::Colour> colour, baseColour;
  SlotFile keys;  // the key colours: those the section does not list keep the default
};

struct TextProfileGiven {
  bool keysGiven = false;  // a [profile N] section: the profile's keys, whole
  std::vector<TextKeyLine> keys;
  TextLightingGiven lighting;
  std::optional<int> colourSlot;
  std::array<std::optional<TextSlotGiven>, kColourSlots> slotFiles;
};

struct TextFile {
  std::optional<int> activeProfile;
  std::array<TextProfileGiven, kTextProfiles> profiles;
  std::vector<TextMacro> macros;
  bool macrosGiven = false;  // a [macro] section (or a [profile] one: keys and macros go together)
};

struct ParsedText {
  TextFile file;
  std::vector<TextError> errors;  // in the order of the lines
};
ParsedText ParseKeyboardText(std::string_view text);

// What the connected keyboard can hold.
struct KeyboardLimits {
  std::size_t macroCapacity = 0;                 // bytes of macro memory
  std::function<bool(model::KeySlot)> hasKey;    // its key table has a position for the key
  std::vector<int> offeredEffects;
};
// The file's settings that this keyboard cannot take, in the order of the lines.
std::vector<TextError> CheckAgainstKeyboard(const TextFile& file, const KeyboardLimits& limits);

// The keyboard as it is once the file is applied to `current`. Keys and macros go together: when
// the file gives either, its macros replace the macro list (numbered 1..N in their order, as the
// keyboard numbers them, with the keys that play them following) and each profile it gives keys
// for gets exactly those keys. Lighting fields, colour settings and the active profile the file
// does not name stay as they are.
KeyboardText Overlay(const TextFile& file, const KeyboardText& current);

// One line per difference, in the order of the file's sections; empty when none.
std::vector<std::string> DiffKeyboardText(const KeyboardText& from, const KeyboardText& to);

}  // namespace keysmith::storage
