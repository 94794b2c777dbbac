#pragma once
// Where a window goes on its screen. Every window and dialog of the program is placed inside the
// available area of its screen (the screen less its panels): a window partly off screen hides its
// OK and Cancel, and a frameless skinned window cannot be dragged back by a title bar. Pure
// functions over plain rectangles, so the rules are tested without a display.

#include <cstddef>
#include <span>
#include <vector>

namespace keysmith::app {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The window moved the least distance that puts it inside `area`. On an axis where it is larger
// than the area, its top (or left) edge goes to the area's: the window's top row, where it is
// dragged from, and its first controls stay reachable.
ScreenRect FitInside(ScreenRect window, ScreenRect area);

// A window of this size centred in `area` (and fitted inside it).
ScreenRect CentreIn(int width, int height, ScreenRect area);

// The order in which Tab walks a window's controls: reading order, rows from the top, left to
// right in each row. A control belongs to the row of the first control above it whose height its
// vertical middle lies in, so a tall control (a list beside two buttons) and small ones beside it
// read as one row. The answer holds the indices of `controls`.
std::vector<std::size_t> ReadingOrder(std::span<const ScreenRect> controls);

}  // namespace keysmith::app
