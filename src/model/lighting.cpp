/*
 * Turns the keyboard's raw lighting block into the state the window shows, and answers what the
 * lighting panel needs for an effect. FillLightingState decodes a block field by field, and
 * ApplyDefaultLightingState sends the default block through the same decoder so that both agree.
 * ModeTable maps positions in the effect list to the effect ids the keyboard offers. The remaining
 * functions look an effect up in a constant catalogue and derive the visible option groups, their
 * controls and the pictures, with a fallback for ids the catalogue lacks.
 */
#include "model/lighting.h"

#include <algorithm>

namespace keysmith::model {

namespace {

// Reads three successive bytes, so offset + 2 must still lie inside the block.
Colour ColourAt(const LightingBlock& block, std::size_t offset) {
  return MakeColour(block[offset], block[offset + 1], block[offset + 2]);
}

// Ids jump from 18 to 20, so entries must be found by id, not by position. The groups leave out
// the effect list and brightness, which VisibleGroups adds. The colourful flag needs its own
// column because it does not follow from the groups: effect 10 has the main colour group but does
// not write the flag.
constexpr std::array<EffectInfo, 19> kEffectCatalogue = {{
    {1, kGroupSpeed | kGroupDirection | kGroupMainColour, true, DirectionStyle::leftRight},
    {2, kGroupSpeed | kGroupDirection | kGroupMainColour, true, DirectionStyle::leftRight},
    {3, kGroupSpeed | kGroupDirection | kGroupMainColour, true, DirectionStyle::leftRight},
    {4, kGroupSpeed, false, DirectionStyle::leftRight},
    {5, kGroupSpeed | kGroupMainColour, true, DirectionStyle::leftRight},
    {6, kGroupSecondColour, false, DirectionStyle::leftRight},
    {7, kGroupSpeed | kGroupMainColour, true, DirectionStyle::leftRight},
    {8, kGroupSpeed | kGroupMainColour, true, DirectionStyle::leftRight},
    {9, kGroupSpeed | kGroupMainColour, true, DirectionStyle::leftRight},
    {10, kGroupSpeed | kGroupMainColour, false, DirectionStyle::leftRight},
    {11, kGroupSpeed, false, DirectionStyle::leftRight},
    {12, kGroupSpeed | kGroupDirection, false, DirectionStyle::upDown},
    {13, kGroupSpeed | kGroupMainColour, true, DirectionStyle::leftRight},
    {14, kGroupSpeed | kGroupMainColour, true, DirectionStyle::leftRight},
    {15, kGroupSpeed | kGroupMainColour, true, DirectionStyle::leftRight},
    {16, kGroupSecondColour, false, DirectionStyle::leftRight},
    {17, kGroupColourChoice, false, DirectionStyle::leftRight},
    {18, kGroupDirection, false, DirectionStyle::spreadConverge},
    {20, kGroupUserColours, false, DirectionStyle::leftRight},
}};

// ControlsOfGroup hands out spans over these arrays, which stay valid because the arrays live as
// long as the program.
constexpr std::array<int, 1> kEffectListControls = {ctl::kEffectList};
constexpr std::array<int, 2> kBrightnessControls = {ctl::kBrightnessLabel,
                                                    ctl::kBrightnessSlider};
constexpr std::array<int, 2> kSpeedControls = {ctl::kSpeedLabel, ctl::kSpeedSlider};
constexpr std::array<int, 3> kDirectionControls = {ctl::kDirectionLabel, ctl::kDirectionLeft,
                                                   ctl::kDirectionRight};
constexpr std::array<int, 4> kMainColourControls = {ctl::kMainColourLabel, ctl::kMainColourPicker,
                                                    ctl::kMainColourfulLabel, ctl::kMainColourful};
constexpr std::array<int, 4> kSecondColourControls = {
    ctl::kSecondColourLabel, ctl::kSecondColourPicker, ctl::kSecondColourful,
    ctl::kSecondColourfulLabel};
constexpr std::array<int, 4> kColourChoiceControls = {ctl::kChoiceRed, ctl::kChoiceYellow,
                                                      ctl::kChoiceGreen, ctl::kChoiceBlue};
constexpr std::array<int, 8> kUserColourControls = {
    ctl::kUserColourLabel, ctl::kUserColourPicker, ctl::kBaseColourLabel, ctl::kBaseColourPicker,
    ctl::kToolLabel,       ctl::kTool0,            ctl::kTool1,           ctl::kSlotList};

struct ImagePair {
  std::string_view selected;
  std::string_view unselected;
};
constexpr ImagePair kLeft = {"leftdown.bmp", "leftup.bmp"};
constexpr ImagePair kRightImg = {"rightdown.bmp", "rightup.bmp"};
constexpr ImagePair kUp = {"updown.bmp", "upup.bmp"};
constexpr ImagePair kDown = {"downdown.bmp", "downup.bmp"};
constexpr ImagePair kSpread = {"kuosandown.bmp", "kuosan.bmp"};
constexpr ImagePair kConverge = {"julongdown.bmp", "julong.bmp"};

// Both picture arrays are indexed by the colour choice, so their order must stay the same as that
// of the choices 0 to 3.
constexpr std::array<std::string_view, 4> kChoiceImages = {"hong.bmp", "huang.bmp", "lv.bmp",
                                                           "lan.bmp"};
constexpr std::array<std::string_view, 4> kChoiceChosenImages = {"hongok.bmp", "huangok.bmp",
                                                                 "lvok.bmp", "lanok.bmp"};

}  // namespace

const LightingBlock& ParameterArea::Block(int profile) const {
  return blocks[profile >= 0 && profile < kLightingProfileCount ? static_cast<std::size_t>(profile)
                                                                : 0];
}

// The fallback holds for writing too: a change made through Block(3) or Block(-1) lands in block
// 0.
LightingBlock& ParameterArea::Block(int profile) {
  return blocks[profile >= 0 && profile < kLightingProfileCount ? static_cast<std::size_t>(profile)
                                                                : 0];
}

// Overwrites the state in place and leaves panelOn alone, since the block has no such field.
void FillLightingState(const LightingBlock& block, LightingState& state) {
  state.effect = block[field::kEffect];
  state.brightness = block[field::kBrightness];
  state.speed = block[field::kSpeed];
  state.direction = block[field::kDirection];
  state.colourChoice = NormaliseColourChoice(block[field::kColourChoice]);
  state.colour = ColourAt(block, field::kColour);
  state.reportRate = ReportRateFromByte(block[field::kReportRate]);
  state.colourful = block[field::kColourful] != 0;
  // A value above 1 leaves the previous trigger kind standing, so the result can depend on what
  // the state held before the call.
  if (block[field::kTriggerKind] <= 1) state.triggerKind = block[field::kTriggerKind];
  // Relies on state.effect having been set from this same block above. For other effects the old
  // flag is kept.
  if (state.effect == 7 && block[field::kEffect7Flag] <= 1) {
    state.effect7Flag = block[field::kEffect7Flag];
  }
  state.secondColour = ColourAt(block, field::kSecondColour);
  state.secondFlag = block[field::kSecondFlag] != 0;
  state.thirdColour = ColourAt(block, field::kThirdColour);
  state.thirdFlag = block[field::kThirdFlag] != 0;
}

void ApplyDefaultLightingState(LightingState& state) {
  LightingBlock block{};
  // The default block has 35 bytes and a lighting block 42; the last seven stay zero from the
  // initialisation above.
  std::copy(kDefaultLightingBlock.begin(), kDefaultLightingBlock.end(), block.begin());
  const bool panelOn = state.panelOn;
  // The reset is needed because FillLightingState keeps some old values: the default effect is 1,
  // so an effect-7 flag left from before would otherwise survive.
  state = LightingState{};
  FillLightingState(block, state);
  state.panelOn = panelOn;
}

void ModeTable::Build(std::span<const std::uint8_t> offeredIds) {
  ids_.clear();
  // The length is limited first because calling first() with more than the span holds is
  // undefined; a shorter list is read to its end.
  for (std::uint8_t id : offeredIds.first(std::min(offeredIds.size(), kOfferedEffectCount))) {
    // Skipping zeros closes the gaps, so a list index is not the position in the offered ids: 3,
    // 0, 5 gives id 5 at index 1. Duplicates stay in, and IndexOf then finds the first.
    if (id != 0) ids_.push_back(id);
  }
}

std::optional<int> ModeTable::IdAt(int listIndex) const {
  if (listIndex < 0 || static_cast<std::size_t>(listIndex) >= ids_.size()) return std::nullopt;
  return ids_[static_cast<std::size_t>(listIndex)];
}

int ModeTable::IndexOf(int id) const {
  auto it = std::find(ids_.begin(), ids_.end(), id);
  return it == ids_.end() ? -1 : static_cast<int>(it - ids_.begin());
}

bool EffectOffered(std::span<const std::uint8_t> offeredIds, int id) {
  // Zero marks an empty slot and would be found as if it were an effect. Ids above 0xFF would be
  // cut by the cast below, so that 257 would match effect 1.
  if (id <= 0 || id > 0xFF) return false;
  auto ids = offeredIds.first(std::min(offeredIds.size(), kOfferedEffectCount));
  return std::find(ids.begin(), ids.end(), static_cast<std::uint8_t>(id)) != ids.end();
}

std::string EffectNameKey(int id) { return std::to_string(id); }

// The pointer leads into the constant catalogue, so callers may keep it and must not free it.
const EffectInfo* FindEffect(int id) {
  for (const EffectInfo& info : kEffectCatalogue) {
    if (info.id == id) return &info;
  }
  return nullptr;
}

unsigned VisibleGroups(int effectId) {
  const EffectInfo* info = FindEffect(effectId);
  if (info == nullptr) return kGroupEffectList;
  // Effect 18, for example, gives 1 | 2 | 8 = 11: effect list, brightness and direction.
  return kGroupEffectList | kGroupBrightness | info->groups;
}

// Takes one group at a time. A mask of several bits matches no case and gives the empty span at
// the end.
std::span<const int> ControlsOfGroup(OptionGroup group) {
  switch (group) {
    case kGroupEffectList: return kEffectListControls;
    case kGroupBrightness: return kBrightnessControls;
    case kGroupSpeed: return kSpeedControls;
    case kGroupDirection: return kDirectionControls;
    case kGroupMainColour: return kMainColourControls;
    case kGroupSecondColour: return kSecondColourControls;
    case kGroupColourChoice: return kColourChoiceControls;
    case kGroupUserColours: return kUserColourControls;
  }
  return {};
}

std::string BrightnessImage(int level) { return std::to_string(level) + ".bmp"; }

// Counting down from 10 puts speeds 0 to 4 on pictures 10 to 6, clear of the brightness pictures 0
// to 5.
std::string SpeedImage(int speed) { return std::to_string(10 - speed) + ".bmp"; }

std::string_view ColourChoiceImage(int choice, bool chosen) {
  // Normalising first keeps the index inside the four-entry arrays: a choice of 7 shows the
  // picture of choice 0.
  const auto index = static_cast<std::size_t>(NormaliseColourChoice(choice));
  return chosen ? kChoiceChosenImages[index] : kChoiceImages[index];
}

DirectionStyle DirectionStyleOf(int effectId) {
  const EffectInfo* info = FindEffect(effectId);
  return info == nullptr ? DirectionStyle::leftRight : info->direction;
}

// Picks the picture pair by style, then the state of each button by direction. Effect 12 with
// direction 0xFF gives "updown.bmp" and "downup.bmp".
DirectionImages DirectionImagesFor(int effectId, int direction) {
  ImagePair left = kLeft;
  ImagePair right = kRightImg;
  switch (DirectionStyleOf(effectId)) {
    case DirectionStyle::leftRight: break;
    case DirectionStyle::upDown: left = kUp; right = kDown; break;
    case DirectionStyle::spreadConverge: left = kSpread; right = kConverge; break;
  }
  const bool leftSelected = direction == kDirectionLeft;
  // Left and right are tested separately, so a direction byte that is neither 0xFF nor 0 leaves
  // both buttons unselected.
  const bool rightSelected = direction == kDirectionRight;
  return {leftSelected ? left.selected : left.unselected,
          rightSelected ? right.selected : right.unselected};
}

// The layout goes by effect id, not by DirectionStyle: effects 1 to 3 have their own placement
// although they share leftRight with the fallback, and effect 18 uses the general one despite its
// own pictures.
DirectionLayout DirectionLayoutFor(int effectId) {
  if (effectId >= 1 && effectId <= 3) {
    return {"CONTROL_BLFXStatic2", "CONTROL_BLFXLStaPic2", "CONTROL_BLFXRStaPic2"};
  }
  if (effectId == 12) {
    return {"CONTROL_BLFXStatic3", "CONTROL_BLFXLStaPic3", "CONTROL_BLFXRStaPic3"};
  }
  return {"CONTROL_BLFXStatic", "CONTROL_BLFXLStaPic", "CONTROL_BLFXRStaPic"};
}

}  // namespace keysmith::model
