#pragma once
// The keyboard's lighting and device parameters: the map of the parameter area (three 42-byte
// blocks, one per on-board profile), the window-side lighting state, the list of effects the
// keyboard offers and what the program knows about each effect. Pure data and pure functions; the
// reading and writing is done by the main window's logic in app/.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/colour.h"

namespace keysmith::model {

inline constexpr int kLightingProfileCount = 3;
inline constexpr std::size_t kLightingBlockSize = 42;
inline constexpr std::size_t kParameterAreaSize = kLightingProfileCount * kLightingBlockSize;
// Every parameter read asks for this many bytes; only the first 42 of each are a block.
inline constexpr std::size_t kParameterReadLength = 56;

// Field offsets inside one lighting block.
namespace field {
inline constexpr std::size_t kEffect = 0;
inline constexpr std::size_t kBrightness = 1;
inline constexpr std::size_t kSpeed = 2;
inline constexpr std::size_t kDirection = 3;
inline constexpr std::size_t kColourful = 4;
inline constexpr std::size_t kColour = 5;  // 3 bytes R, G, B
inline constexpr std::size_t kReportRate = 15;
inline constexpr std::size_t kColourChoice = 17;
inline constexpr std::size_t kEffect7Flag = 18;
inline constexpr std::size_t kTriggerKind = 19;
inline constexpr std::size_t kSecondColour = 25;
inline constexpr std::size_t kSecondFlag = 28;
inline constexpr std::size_t kThirdColour = 30;
inline constexpr std::size_t kThirdFlag = 33;
}  // namespace field

inline constexpr std::uint8_t kDirectionLeft = 0xFF;   // left, up or spread out
inline constexpr std::uint8_t kDirectionRight = 0x00;  // right, down or converge
inline constexpr int kMaxBrightness = 5;
inline constexpr int kMaxSpeed = 4;
inline constexpr int kMaxReportRate = 3;
inline constexpr int kUserColourEffect = 20;

// Address of one field of the given profile's block in the keyboard's parameter area.
constexpr std::uint16_t ParameterOffset(int profile, std::size_t fieldOffset) {
  return static_cast<std::uint16_t>(static_cast<std::size_t>(profile) * kLightingBlockSize +
                                    fieldOffset);
}

using LightingBlock = std::array<std::uint8_t, kLightingBlockSize>;

// The window's copy of the whole parameter area: the last blocks read from the keyboard.
struct ParameterArea {
  std::array<LightingBlock, kLightingProfileCount> blocks{};

  // Profiles outside 0..2 give block 0, so a stray index can never read past the area.
  const LightingBlock& Block(int profile) const;
  LightingBlock& Block(int profile);
};

// What restoring the lighting defaults writes at the current profile's block: effect 1,
// brightness 4, speed 2, direction right, colourful 0xFF, white, and zeros up to byte 34.
inline constexpr std::size_t kDefaultBlockLength = 35;
inline constexpr std::array<std::uint8_t, kDefaultBlockLength> kDefaultLightingBlock = {
    0x01, 0x04, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};

// The window's copy of the current profile's parameters.
struct LightingState {
  int effect = 0;
  int brightness = 0;
  int speed = 0;
  int direction = kDirectionRight;
  bool colourful = false;
  Colour colour = 0;
  int reportRate = 0;
  int colourChoice = 0;
  int triggerKind = 0;
  int effect7Flag = 0;
  Colour secondColour = 0;
  bool secondFlag = false;
  Colour thirdColour = 0;
  bool thirdFlag = false;
  bool panelOn = false;
};

// Fills the state from one block as the keyboard reported it. Values the window cannot show are
// brought into range: a report rate above 3 becomes 3; a colour choice outside 0..3 becomes 0;
// the trigger kind and effect-7 flag are only taken when they are 0 or 1.
void FillLightingState(const LightingBlock& block, LightingState& state);

// The state the window shows after restoring the defaults (panel switch left as it was).
void ApplyDefaultLightingState(LightingState& state);

// A report rate byte as the window shows it.
constexpr int ReportRateFromByte(std::uint8_t value) {
  return value > kMaxReportRate ? kMaxReportRate : value;
}
// A colour choice outside red, yellow, green, blue is shown as red.
constexpr int NormaliseColourChoice(int choice) { return choice >= 0 && choice <= 3 ? choice : 0; }

// ---- Offered effects and the effect list ---------------------------------------------------

inline constexpr std::size_t kOfferedEffectCount = 32;
// Bytes 12..43 of the device state block.
inline constexpr std::size_t kOfferedEffectsOffset = 12;

// Pairs (list index, effect id) of the effect list, in the order the keyboard reports them.
class ModeTable {
 public:
  // Builds the table from the 32 offered ids; zeros are empty slots and get no entry.
  void Build(std::span<const std::uint8_t> offeredIds);
  void Clear() { ids_.clear(); }
  std::size_t size() const { return ids_.size(); }
  // The id of a list entry, or nullopt for an index outside the list.
  std::optional<int> IdAt(int listIndex) const;
  // The first list index holding the id, or -1 when the keyboard does not offer it.
  int IndexOf(int id) const;
  const std::vector<int>& ids() const { return ids_; }

 private:
  std::vector<int> ids_;
};

// Whether one of the 32 offered ids equals id.
bool EffectOffered(std::span<const std::uint8_t> offeredIds, int id);
// The 32 offered ids inside the keyboard's device-state block.
inline std::span<const std::uint8_t> OfferedEffectIds(std::span<const std::uint8_t> deviceState) {
  return deviceState.subspan(kOfferedEffectsOffset, kOfferedEffectCount);
}

// Language file key of an effect's name (section "MODE").
std::string EffectNameKey(int id);

// ---- Effect catalogue and option groups ------------------------------------------------------

enum OptionGroup : unsigned {
  kGroupEffectList = 1u << 0,
  kGroupBrightness = 1u << 1,
  kGroupSpeed = 1u << 2,
  kGroupDirection = 1u << 3,
  kGroupMainColour = 1u << 4,
  kGroupSecondColour = 1u << 5,
  kGroupColourChoice = 1u << 6,
  kGroupUserColours = 1u << 7,
};
inline constexpr unsigned kAllOptionGroups = 0xFFu;

enum class DirectionStyle { leftRight, upDown, spreadConverge };

struct EffectInfo {
  int id = 0;
  unsigned groups = 0;           // option groups shown besides the effect list and brightness
  bool writesColourful = false;  // selecting it also writes the colourful flag
  DirectionStyle direction = DirectionStyle::leftRight;
};

// Null for an effect id the program does not know.
const EffectInfo* FindEffect(int id);

// Every option group visible for an effect while the panel is on. An unknown effect keeps the
// effect list (so the user can choose another) and shows no option group.
unsigned VisibleGroups(int effectId);

// Control ids of dialog 102 belonging to each group.
std::span<const int> ControlsOfGroup(OptionGroup group);
inline constexpr std::array<OptionGroup, 8> kOptionGroups = {
    kGroupEffectList, kGroupBrightness, kGroupSpeed,        kGroupDirection,
    kGroupMainColour, kGroupSecondColour, kGroupColourChoice, kGroupUserColours};

// Lighting panel controls.
namespace ctl {
inline constexpr int kEffectList = 1146;
inline constexpr int kEffectListLabel = 1171;
inline constexpr int kLamp = 1167;
inline constexpr int kBrightnessLabel = 1172;
inline constexpr int kBrightnessSlider = 1178;
inline constexpr int kSpeedLabel = 1166;
inline constexpr int kSpeedSlider = 1179;
inline constexpr int kDirectionLabel = 1148;
inline constexpr int kDirectionLeft = 1149;
inline constexpr int kDirectionRight = 1150;
inline constexpr int kMainColourLabel = 1154;
inline constexpr int kMainColourPicker = 1155;
inline constexpr int kMainColourfulLabel = 1173;
inline constexpr int kMainColourful = 1156;
inline constexpr int kSecondColourLabel = 1151;
inline constexpr int kSecondColourPicker = 1152;
inline constexpr int kSecondColourful = 1175;
inline constexpr int kSecondColourfulLabel = 1176;
inline constexpr int kChoiceRed = 1194;
inline constexpr int kChoiceYellow = 1195;
inline constexpr int kChoiceGreen = 1196;
inline constexpr int kChoiceBlue = 1197;
inline constexpr int kUserColourLabel = 1159;
inline constexpr int kUserColourPicker = 1160;
inline constexpr int kBaseColourLabel = 1161;
inline constexpr int kBaseColourPicker = 1162;
inline constexpr int kToolLabel = 1163;
inline constexpr int kTool0 = 1164;
inline constexpr int kTool1 = 1165;
inline constexpr int kSlotList = 1198;
}  // namespace ctl

// ---- Pictures ---------------------------------------------------------------------------------

// Slider channel images: "0.bmp".."5.bmp" for brightness, "10.bmp" (speed 0).."6.bmp" (speed 4).
std::string BrightnessImage(int level);
std::string SpeedImage(int speed);
constexpr int SpeedSliderPosition(int speed) { return kMaxSpeed - speed; }
constexpr int SpeedFromSliderPosition(int position) { return kMaxSpeed - position; }

constexpr std::string_view LampImage(bool on) { return on ? "dengdown.bmp" : "dengup.bmp"; }
constexpr std::string_view ColourfulImage(bool on) { return on ? "sjsdown.bmp" : "sjsup.bmp"; }

// Image of colour-choice button for `choice` (0 red .. 3 blue), chosen or not.
std::string_view ColourChoiceImage(int choice, bool chosen);
constexpr int ColourChoiceControl(int choice) { return ctl::kChoiceRed + choice; }

struct DirectionImages {
  std::string_view leftButton;   // image of 1149
  std::string_view rightButton;  // image of 1150
};
DirectionStyle DirectionStyleOf(int effectId);
// Images of the two direction buttons: the one standing for `direction` shows its selected image.
DirectionImages DirectionImagesFor(int effectId, int direction);

// Skin keys (section "BUTTONINFO") that place the direction group's label and two buttons.
struct DirectionLayout {
  std::string_view label;
  std::string_view leftButton;
  std::string_view rightButton;
};
DirectionLayout DirectionLayoutFor(int effectId);

}  // namespace keysmith::model
