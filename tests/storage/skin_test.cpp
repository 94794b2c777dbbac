/*
 * Runs the skin code on literal strings, small ini files and pixel buffers, and compares whole
 * results with expected ones. Placement text is parsed into four numbers, which are then resolved
 * by kind of control into a position, an optional rectangle, an optional sample point and two
 * flags. Mask regions are checked either against one exact rectangle or, where several divisions
 * would be right, by which pixels they cover.
 */
#include "storage/skin.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "support/scratch_dir.h"

namespace {

using namespace keysmith::storage;
using keysmith::testing::ScratchDir;

TEST(Skin, ParsesPlacementValues) {
  // Numbers replace the defaults 1,1,1,1 from the left, so "100,50" keeps 1,1 as its size. A
  // negative size becomes 0 while a negative position is kept: "7,8,-3,-4" gives 7,8,0,0, but
  // "-2,-3,4,5" is unchanged.
  const std::pair<const char*, Placement> cases[] = {
      {"100,50,80,20", {100, 50, 80, 20}}, {"1,1,1,1,x", {1, 1, 1, 1}},
      {"100,50", {100, 50, 1, 1}},         {"", {1, 1, 1, 1}},
      {"7,8,-3,-4", {7, 8, 0, 0}},         {"-2,-3,4,5", {-2, -3, 4, 5}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParsePlacement(text), expected) << text;
}

TEST(Skin, ResolvesTheFourKindsOfPlacement) {
  const Placement value{100, 50, 80, 20};
  // The point lies one pixel up and left of the position: 100,50 gives 99,49. A missing placement
  // resolves to position 1,1, so its point is 0,0, and it raises the first flag.
  EXPECT_EQ(ResolvePlacement(PlacementKind::kSkinnedButton, value),
            (ControlPlacement{{100, 50}, value, Point{99, 49}, false, false}));
  EXPECT_EQ(ResolvePlacement(PlacementKind::kSkinnedButton, ParsePlacement(kMissingPlacement)),
            (ControlPlacement{{1, 1}, Placement{}, Point{0, 0}, true, false}));
  EXPECT_EQ(ResolvePlacement(PlacementKind::kPlaceOnly, value),
            (ControlPlacement{{100, 50}, value, std::nullopt, false, false}));
  EXPECT_EQ(ResolvePlacement(PlacementKind::kMoveOnly, value),
            (ControlPlacement{{100, 50}, std::nullopt, std::nullopt, false, true}));
  // An arrow button takes its point from the extra placement, not from its own: 30,40 gives 29,39,
  // while the position stays 100,50.
  EXPECT_EQ(ResolvePlacement(PlacementKind::kArrowButton, value, Placement{30, 40, 9, 9}),
            (ControlPlacement{{100, 50}, value, Point{29, 39}, false, false}));
}

TEST(Skin, ReadsSkinFiles) {
  ScratchDir dir;
  const auto file = dir / "Main.ini";
  ScratchDir::Write(file, "[SCREEN]\nMain=main_normal.jpg\n[BUTTONINFO]\nCONTROL_OK=100,50,80,20\n");
  // The file spells the key in capitals and the lookup does not, so a match shows that case is
  // ignored.
  EXPECT_EQ(ReadPlacement(file, "BUTTONINFO", "control_ok"), (Placement{100, 50, 80, 20}));
  EXPECT_EQ(ReadPlacement(file, "BUTTONINFO", "CONTROL_HELP"), Placement{});
  const DialogSkin skin = ReadDialogSkin(file);
  EXPECT_EQ(skin.background, "main_normal.jpg");
  // With no Mask key the background's name serves as the mask. A Mask key that is present but
  // empty stays empty, as the second file below shows.
  EXPECT_EQ(skin.mask, "main_normal.jpg");
  EXPECT_EQ(skin.link, kDefaultLink);
  ScratchDir::Write(file, "[SCREEN]\nMain=a.png\nMask=\nLink=https://x.example/\n");
  EXPECT_EQ(ReadDialogSkin(file).mask, "");
  EXPECT_EQ(ReadDialogSkin(file).link, "https://x.example/");
}

constexpr std::uint32_t W = 0xFFFFFFFF;  // white, alpha set
constexpr std::uint32_t K = 0xFF000000;  // black

// Every non-white pixel is covered exactly once, and nothing else.
void ExpectCoversExactly(int width, int height, const std::vector<std::uint32_t>& pixels,
                         const std::vector<RegionRect>& region) {
  // Right and bottom edges are exclusive. The insert reports false for a pixel that is already in
  // the set, so overlapping rectangles fail here even if their union is right.
  std::set<std::pair<int, int>> covered;
  for (const auto& r : region) {
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) EXPECT_TRUE(covered.insert({x, y}).second);
    }
  }
  std::set<std::pair<int, int>> inside;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The alpha byte is dropped before comparing, so 0x00FFFFFF is outside and 0xFFFFFFFE is
      // inside.
      if ((pixels[static_cast<std::size_t>(y * width + x)] & 0xFFFFFF) != 0xFFFFFF) {
        inside.insert({x, y});
      }
    }
  }
  EXPECT_EQ(covered, inside);
}

TEST(Skin, MaskRegionTakesEveryPixelThatIsNotWhite) {
  EXPECT_TRUE(MaskRegion(3, 2, std::vector<std::uint32_t>(6, W)).empty());
  EXPECT_TRUE(MaskRegion(3, 2, std::vector<std::uint32_t>(5, K)).empty());  // buffer too small
  // The 2 by 2 black block must come back as one rectangle; its far edges are 3 because they lie
  // one past the last pixel.
  EXPECT_EQ(MaskRegion(3, 3, std::vector<std::uint32_t>{W, W, W, W, K, K, W, K, K}),
            (std::vector<RegionRect>{{1, 1, 3, 3}}));
  // Almost white counts as inside; white with any alpha counts as outside.
  const std::vector<std::uint32_t> shape = {
      K, K, W, 0x00FFFFFF, 0xFFFFFFFE,
      K, K, K, W,          K,
      W, K, K, W,          K,
      K, W, W, W,          W,
  };
  ExpectCoversExactly(5, 4, shape, MaskRegion(5, 4, shape));
  // A fixed seed gives the same picture on each run, so a failure can be repeated. The high half
  // of the seed is used because the low bits of such a generator repeat quickly. About one pixel
  // in three is black.
  std::vector<std::uint32_t> noise(37 * 23);
  std::uint32_t seed = 12345;
  for (auto& p : noise) {
    seed = seed * 1103515245 + 12345;
    p = (seed >> 16) % 3 == 0 ? K : W;
  }
  ExpectCoversExactly(37, 23, noise, MaskRegion(37, 23, noise));
}

}  // namespace
