/*
 * Checks the placement arithmetic with plain rectangles and no real screen: fitting a window into
 * an area, centring it there, and ordering controls for the Tab key. Rectangles are x, y, width
 * and height, and sizes are never changed, only positions.
 */
#include "app/base/screen_placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace keysmith::test {
namespace {

using app::ScreenRect;

// A 1366 x 768 screen with a 24-pixel panel along its top: 1366 x 744 available below it.
constexpr ScreenRect kLaptop{0, 24, 1366, 744};
// The same screen at scale 2, in the logical pixels the program sees.
constexpr ScreenRect kLaptopScale2{0, 12, 683, 372};

TEST(ScreenPlacement, WindowsArePutInsideTheAvailableArea) {
  struct Case {
    const char* what;
    ScreenRect window;
    ScreenRect area;
    ScreenRect placed;
  };
  // The foot of the laptop area is 24 + 744 = 768, so a window 480 high moves up to y = 288;
  // likewise 1366 - 400 gives x = 966. If a window is larger than the area, the left and top edges
  // win.
  const Case cases[] = {
      {"inside stays", {100, 100, 400, 300}, kLaptop, {100, 100, 400, 300}},
      {"the key editor below the screen's foot", {500, 337, 560, 480}, kLaptop,
       {500, 288, 560, 480}},
      {"under the panel", {20, 0, 400, 300}, kLaptop, {20, 24, 400, 300}},
      {"off the right edge", {1200, 100, 400, 300}, kLaptop, {966, 100, 400, 300}},
      {"off the left and top", {-50, -80, 400, 300}, kLaptop, {0, 24, 400, 300}},
      {"taller than the area: top row on screen", {300, 400, 560, 900}, kLaptop,
       {300, 24, 560, 900}},
      {"larger than a scaled screen", {200, 200, 1220, 718}, kLaptopScale2, {0, 12, 1220, 718}},
      {"a second screen to the right", {1300, 700, 400, 300}, {1366, 0, 1920, 1080},
       {1366, 700, 400, 300}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::FitInside(c.window, c.area), c.placed) << c.what;
  }
}

TEST(ScreenPlacement, CentredWindowsFitToo) {
  // (1366 - 1220) / 2 = 73 and 24 + (744 - 718) / 2 = 37. On the scaled screen the margins would
  // be negative, so the area's corner is used.
  EXPECT_EQ(app::CentreIn(1220, 718, kLaptop), (ScreenRect{73, 37, 1220, 718}));
  EXPECT_EQ(app::CentreIn(1220, 718, kLaptopScale2), (ScreenRect{0, 12, 1220, 718}));
  EXPECT_EQ(app::CentreIn(400, 200, {1366, 0, 1920, 1080}), (ScreenRect{2126, 440, 400, 200}));
}

TEST(ScreenPlacement, TabWalksTheControlsInReadingOrder) {
  struct Case {
    const char* what;
    std::vector<ScreenRect> controls;
    std::vector<std::size_t> order;
  };
  // The expected order lists indices into the input. Tops of 10 and 12 still share a row, but a
  // key starting at 146, exactly where the one above ends (100 + 46), opens a new row.
  const Case cases[] = {
      {"one row, made right to left", {{300, 10, 50, 20}, {200, 10, 50, 20}, {100, 12, 50, 20}},
       {2, 1, 0}},
      {"two rows", {{100, 60, 50, 20}, {200, 10, 50, 20}, {10, 62, 50, 20}, {20, 10, 50, 20}},
       {3, 1, 2, 0}},
      {"a tall list beside two stacked buttons reads before them",
       {{200, 10, 80, 20}, {200, 40, 80, 20}, {10, 5, 150, 60}},
       {2, 0, 1}},
      {"a key one unit lower starts the next row", {{10, 100, 46, 46}, {60, 146, 46, 46}},
       {0, 1}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::ReadingOrder(c.controls), c.order) << c.what;
  }
}

}  // namespace
}  // namespace keysmith::test
