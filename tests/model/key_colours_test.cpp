/*
 * Checks the per-profile key colour image and the small lookups around it: marks, drawing tools,
 * profile buttons and profile indices. Colours go in by profile and entry, are stored as three
 * bytes each, and come out singly or as chunks for upload. Out-of-range input is mostly answered
 * with zero, false, an empty span or no value.
 */
#include "model/key_colours.h"

#include <gtest/gtest.h>

#include "model/profiles.h"

namespace keysmith::model {
namespace {

TEST(KeyColourImageTest, EntriesAreStoredRedFirstPerProfile) {
  KeyColourImage image;
  image.Set(1, 64, MakeColour(0, 255, 0));
  // A profile takes 512 bytes and an entry 3, so the offset is 1 * 512 + 64 * 3 = 704.
  EXPECT_EQ(KeyColourOffset(1, 64), 704);
  EXPECT_EQ(image.bytes()[704], 0x00);
  EXPECT_EQ(image.bytes()[705], 0xFF);
  EXPECT_EQ(image.bytes()[706], 0x00);
  EXPECT_EQ(image.At(1, 64), MakeColour(0, 255, 0));
  EXPECT_EQ(image.At(0, 64), 0u);
}

TEST(KeyColourImageTest, OutOfRangeEntriesAreNeitherStoredNorRead) {
  KeyColourImage image;
  // Entry 170 would start at byte 510 and run into the next profile's 512 bytes, so 169 is the
  // last valid entry.
  for (auto [profile, entry] : {std::pair{3, 0}, {-1, 0}, {0, 170}, {0, -1}}) {
    image.Set(profile, entry, kWhite);
    EXPECT_EQ(image.At(profile, entry), 0u);
  }
  for (std::uint8_t b : image.bytes()) ASSERT_EQ(b, 0);
  image.Set(2, 169, kWhite);  // the last whole entry of the last profile
  EXPECT_EQ(image.bytes()[kColourImageSize - 3], 0xFF);
}

TEST(KeyColourImageTest, ChunksCoverEighteenEntriesEach) {
  KeyColourImage image;
  image.Set(2, 18 * 7, MakeColour(1, 2, 3));
  auto chunk = image.Chunk(2, 7);
  ASSERT_EQ(chunk.size(), kChunkBytes);
  EXPECT_EQ(chunk[0], 1);
  EXPECT_EQ(chunk[2], 3);
  // Chunk 9 would span entries 162 to 179, past the last valid entry 169; it comes back empty, not
  // shortened.
  EXPECT_TRUE(image.Chunk(2, 9).empty());
  EXPECT_TRUE(image.Chunk(3, 0).empty());
}

TEST(KeyColourImageTest, UploadChunkCountStaysInsideOneProfile) {
  // 126 keys fill exactly seven chunks of 18 and still give 8. Zero keys give 1, and large counts
  // stop at 9, the number of chunks that fit in a profile.
  EXPECT_EQ(UploadChunkCount(126), 8);
  EXPECT_EQ(UploadChunkCount(128), 8);
  EXPECT_EQ(UploadChunkCount(0), 1);
  EXPECT_EQ(UploadChunkCount(4000), 9);
}

TEST(KeyMarksTest, MarksArePerProfile) {
  KeyMarks marks;
  marks.Set(1022, 1, true);
  EXPECT_TRUE(marks.Get(1022, 1));
  EXPECT_FALSE(marks.Get(1022, 0));
  EXPECT_FALSE(marks.Get(1023, 1));
  marks.Set(1022, 5, true);
  EXPECT_FALSE(marks.Get(1022, 5));
}

TEST(UserSlotTest, ToolChoosesColourAndMark) {
  // Tool 0 picks the last colour without a mark, tool 1 the colour before it with a mark, and tool
  // 2 draws nothing.
  UserSlotState state{0, 0, MakeColour(0, 255, 0), MakeColour(0, 0, 255)};
  EXPECT_EQ(StrokeForTool(state)->colour, MakeColour(0, 0, 255));
  EXPECT_FALSE(StrokeForTool(state)->mark);
  state.tool = 1;
  EXPECT_EQ(StrokeForTool(state)->colour, MakeColour(0, 255, 0));
  EXPECT_TRUE(StrokeForTool(state)->mark);
  state.tool = 2;
  EXPECT_FALSE(StrokeForTool(state).has_value());
  EXPECT_EQ(ToolImagesFor(1).tool1, "user2down.bmp");
  EXPECT_EQ(ToolImagesFor(0).tool0, "user1down.bmp");
}

TEST(ProfilesTest, ButtonsIndicesAndFlip) {
  EXPECT_EQ(ProfileOfButton(1136), 1);
  EXPECT_EQ(ProfileOfButton(1138), std::nullopt);
  EXPECT_EQ(ReportRateOfButton(1170), 3);
  EXPECT_EQ(NormaliseProfileIndex(3), 0);
  // Index 3 wraps to 0, but -1 passes through unchanged.
  EXPECT_EQ(NormaliseProfileIndex(-1), -1);
  EXPECT_EQ(FlipEnablingFor(1).enabled.front(), 1016);
  EXPECT_EQ(FlipEnablingFor(0).enabled.front(), 1010);
  EXPECT_EQ(FlipEnablingFor(7).disabled.size(), 6u);
}

}  // namespace
}  // namespace keysmith::model
