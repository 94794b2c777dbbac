/*
 * Checks how a raw lighting block turns into the state behind the lighting panel, and how an
 * effect number decides what that panel offers and draws. Blocks are built byte by byte and passed
 * to FillLightingState, which updates an existing state, so what a field held before the call
 * matters in several tests. The parameter area holds one such block per profile. The mode table
 * turns the device's list of offered effects into list positions, while the effect catalogue maps
 * an effect to its groups of controls. The last tests pin the picture names and layout keys chosen
 * for the current values.
 */
#include "model/lighting.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace keysmith::model {
namespace {

// Offsets not listed stay zero, so a test names just the bytes it cares about. Each offset must
// lie inside the block.
LightingBlock BlockWith(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
  LightingBlock block{};
  for (auto [offset, value] : bytes) block[offset] = value;
  return block;
}

TEST(LightingStateTest, FillsEveryFieldFromTheBlock) {
  // The flag bytes hold 0x80, 9 and 0 to show that any nonzero value counts as set, not just 1.
  // Effect 7 is chosen because byte 18 is taken over for that effect alone.
  const LightingBlock block = BlockWith({{0, 7}, {1, 3}, {2, 1}, {3, 0xFF}, {4, 0x80},
                                        {5, 0x11}, {6, 0x22}, {7, 0x33}, {15, 2}, {17, 3},
                                        {18, 1}, {19, 1}, {25, 1}, {26, 2}, {27, 3}, {28, 9},
                                        {30, 4}, {31, 5}, {32, 6}, {33, 0}});
  LightingState state;
  FillLightingState(block, state);
  EXPECT_EQ(state.effect, 7);
  EXPECT_EQ(state.brightness, 3);
  EXPECT_EQ(state.speed, 1);
  EXPECT_EQ(state.direction, 0xFF);
  EXPECT_TRUE(state.colourful);
  // The first colour byte lands in the lowest eight bits: 0x11, then 0x22 shifted by 8 and 0x33
  // shifted by 16.
  EXPECT_EQ(state.colour, 0x332211u);
  EXPECT_EQ(state.reportRate, 2);
  EXPECT_EQ(state.colourChoice, 3);
  EXPECT_EQ(state.effect7Flag, 1);
  EXPECT_EQ(state.triggerKind, 1);
  EXPECT_EQ(state.secondColour, MakeColour(1, 2, 3));
  EXPECT_TRUE(state.secondFlag);
  EXPECT_EQ(state.thirdColour, MakeColour(4, 5, 6));
  EXPECT_FALSE(state.thirdFlag);
}

TEST(LightingStateTest, OutOfRangeBytesAreBroughtIntoRangeOrIgnored) {
  LightingState state;
  // Both fields start at 1 so that a value left alone can be told from one overwritten: without
  // the effect check, the 0 in byte 18 would clear effect7Flag.
  state.triggerKind = 1;
  state.effect7Flag = 1;
  // Report rate 7 shows as 3, colour choice 9 as red; trigger kind 5 and an effect-7 flag on
  // another effect leave the old values.
  FillLightingState(BlockWith({{0, 8}, {15, 7}, {17, 9}, {18, 0}, {19, 5}}), state);
  EXPECT_EQ(state.reportRate, 3);
  EXPECT_EQ(state.colourChoice, 0);
  EXPECT_EQ(state.triggerKind, 1);
  EXPECT_EQ(state.effect7Flag, 1);

  // Now the effect does match, but 2 is outside the flag's range, so the earlier 1 still stands.
  FillLightingState(BlockWith({{0, 7}, {18, 2}}), state);
  EXPECT_EQ(state.effect7Flag, 1);
}

TEST(LightingStateTest, DefaultStateMatchesTheDefaultBlockAndKeepsThePanelSwitch) {
  LightingState state;
  // Both fields are moved off their defaults first. The report rate must go back to 0, while the
  // panel switch, which is not part of the block, must survive.
  state.panelOn = true;
  state.reportRate = 3;
  ApplyDefaultLightingState(state);
  EXPECT_EQ(state.effect, 1);
  EXPECT_EQ(state.brightness, 4);
  EXPECT_EQ(state.speed, 2);
  EXPECT_EQ(state.direction, kDirectionRight);
  EXPECT_TRUE(state.colourful);
  EXPECT_EQ(state.colour, kWhite);
  EXPECT_EQ(state.reportRate, 0);
  EXPECT_TRUE(state.panelOn);
  EXPECT_TRUE(std::all_of(kDefaultLightingBlock.begin() + 8, kDefaultLightingBlock.end(),
                          [](std::uint8_t b) { return b == 0; }));
}

TEST(ParameterAreaTest, OffsetsAndBlocksFollowTheProfile) {
  EXPECT_EQ(ParameterOffset(0, field::kBrightness), 1);
  EXPECT_EQ(ParameterOffset(1, 0), 42);
  // Blocks are 42 bytes apart and the colour starts at byte 5, so profile 2 gives 2 * 42 + 5 = 89.
  EXPECT_EQ(ParameterOffset(2, field::kColour), 89);
  ParameterArea area;
  area.Block(2)[0] = 12;
  EXPECT_EQ(area.blocks[2][0], 12);
  // A profile outside the area falls back to the first block. Comparing addresses shows that the
  // caller gets that block itself and not a copy.
  EXPECT_EQ(&area.Block(7), &area.blocks[0]);
  EXPECT_EQ(&area.Block(-1), &area.blocks[0]);
}

TEST(ModeTableTest, SkipsEmptySlotsAndLooksUpBothWays) {
  std::array<std::uint8_t, kOfferedEffectCount> offered{};
  offered[0] = 1;
  offered[1] = 0;
  offered[2] = 12;
  offered[3] = 20;
  ModeTable table;
  table.Build(offered);
  // Dropping the empty slot shifts what follows: effect 12 sits in slot 2 of the device's list but
  // at index 1 here. List positions must therefore go through the table, not the raw array.
  EXPECT_EQ(table.ids(), (std::vector<int>{1, 12, 20}));
  EXPECT_EQ(table.IdAt(1), 12);
  EXPECT_EQ(table.IdAt(3), std::nullopt);
  EXPECT_EQ(table.IdAt(-1), std::nullopt);
  EXPECT_EQ(table.IndexOf(20), 2);
  EXPECT_EQ(table.IndexOf(5), -1);
  EXPECT_TRUE(EffectOffered(offered, 20));
  // Zero marks an empty slot, so it does not count as offered although the array is full of zeros.
  EXPECT_FALSE(EffectOffered(offered, 0));
  EXPECT_FALSE(EffectOffered(offered, 5));
}

TEST(ModeTableTest, RepeatedIdsFindTheFirstEntry) {
  const std::array<std::uint8_t, 4> offered = {5, 9, 5, 0};
  ModeTable table;
  table.Build(offered);
  // Repeats are kept as entries of their own, so index 2 also holds effect 5 but IndexOf never
  // returns it.
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.IndexOf(5), 0);
}

TEST(EffectCatalogueTest, GroupsAndWritesPerEffect) {
  struct Case {
    int id;
    unsigned groups;
    bool writesColourful;
  };
  const Case cases[] = {
      {1, kGroupSpeed | kGroupDirection | kGroupMainColour, true},
      {4, kGroupSpeed, false},
      {6, kGroupSecondColour, false},
      {10, kGroupSpeed | kGroupMainColour, false},
      {12, kGroupSpeed | kGroupDirection, false},
      {15, kGroupSpeed | kGroupMainColour, true},
      {17, kGroupColourChoice, false},
      {18, kGroupDirection, false},
      {20, kGroupUserColours, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const EffectInfo* info = FindEffect(c.id);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->groups, c.groups);
    EXPECT_EQ(info->writesColourful, c.writesColourful);
    // The effect list and brightness are not stored in the catalogue; VisibleGroups adds them for
    // a known effect. An unknown one gets the effect list alone, so the user can still pick
    // another.
    EXPECT_EQ(VisibleGroups(c.id), c.groups | kGroupEffectList | kGroupBrightness);
  }
  for (int unknown : {0, 19, 21, 255}) {
    EXPECT_EQ(FindEffect(unknown), nullptr);
    EXPECT_EQ(VisibleGroups(unknown), kGroupEffectList);
  }
}

TEST(EffectCatalogueTest, EveryPanelControlBelongsToExactlyOneGroup) {
  std::vector<int> all;
  for (OptionGroup g : kOptionGroups) {
    auto ids = ControlsOfGroup(g);
    all.insert(all.end(), ids.begin(), ids.end());
  }
  // Sorting has to come first: adjacent_find only sees repeats that are neighbours, and
  // binary_search needs ordered input.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_TRUE(std::binary_search(all.begin(), all.end(), ctl::kSlotList));
  EXPECT_FALSE(std::binary_search(all.begin(), all.end(), ctl::kEffectListLabel));
}

TEST(LightingPicturesTest, SliderAndChoiceImages) {
  EXPECT_EQ(BrightnessImage(0), "0.bmp");
  EXPECT_EQ(BrightnessImage(5), "5.bmp");
  EXPECT_EQ(SpeedImage(0), "10.bmp");
  // Speed pictures run backwards and follow the brightness ones: speed 0 is 10.bmp and speed 4 is
  // 6.bmp. The slider is reversed too, so speed 1 sits at position 3.
  EXPECT_EQ(SpeedImage(4), "6.bmp");
  EXPECT_EQ(SpeedSliderPosition(1), 3);
  EXPECT_EQ(ColourChoiceImage(2, true), "lvok.bmp");
  EXPECT_EQ(ColourChoiceImage(3, false), "lan.bmp");
  EXPECT_EQ(ColourChoiceControl(1), 1195);
}

TEST(LightingPicturesTest, DirectionImagesAndLayoutPerEffect) {
  struct Case {
    int effect;
    int direction;
    std::string_view left, right, labelKey;
  };
  // Direction 0xFF draws the left button in its "down" picture and 0x00 the right one; any other
  // value, such as 0x42, leaves both "up". Effect 12 swaps in its own arrow pictures, so
  // "updown.bmp" is the up arrow drawn down.
  const Case cases[] = {
      {1, 0xFF, "leftdown.bmp", "rightup.bmp", "CONTROL_BLFXStatic2"},
      {3, 0x00, "leftup.bmp", "rightdown.bmp", "CONTROL_BLFXStatic2"},
      {12, 0xFF, "updown.bmp", "downup.bmp", "CONTROL_BLFXStatic3"},
      {12, 0x00, "upup.bmp", "downdown.bmp", "CONTROL_BLFXStatic3"},
      {18, 0x00, "kuosan.bmp", "julongdown.bmp", "CONTROL_BLFXStatic"},
      {5, 0x00, "leftup.bmp", "rightdown.bmp", "CONTROL_BLFXStatic"},
      {1, 0x42, "leftup.bmp", "rightup.bmp", "CONTROL_BLFXStatic2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    const DirectionImages images = DirectionImagesFor(c.effect, c.direction);
    EXPECT_EQ(images.leftButton, c.left);
    EXPECT_EQ(images.rightButton, c.right);
    EXPECT_EQ(DirectionLayoutFor(c.effect).label, c.labelKey);
  }
  EXPECT_EQ(DirectionLayoutFor(12).rightButton, "CONTROL_BLFXRStaPic3");
}

}  // namespace
}  // namespace keysmith::model
