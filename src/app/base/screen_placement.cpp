/*
 * Fits rectangles into an area and orders controls for tabbing. Both placement functions end in
 * FitSpan, which handles one axis at a time. ReadingOrder sorts indices by top edge, cuts that
 * sequence into rows and sorts each row by left edge.
 */
#include "app/base/screen_placement.h"

#include <algorithm>
#include <numeric>

namespace keysmith::app {

namespace {

// The start of a span of `size` moved into [areaStart, areaStart + areaSize).
int FitSpan(int start, int size, int areaStart, int areaSize) {
  // Also keeps the bounds of std::clamp in order: with a larger size the upper would fall below
  // the lower, which is undefined.
  if (size >= areaSize) return areaStart;
  return std::clamp(start, areaStart, areaStart + areaSize - size);
}

}  // namespace

ScreenRect FitInside(ScreenRect window, ScreenRect area) {
  window.x = FitSpan(window.x, window.width, area.x, area.width);
  window.y = FitSpan(window.y, window.height, area.y, area.height);
  return window;
}

ScreenRect CentreIn(int width, int height, ScreenRect area) {
  return FitInside({area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width,
                    height},
                   area);
}

std::vector<std::size_t> ReadingOrder(std::span<const ScreenRect> controls) {
  std::vector<std::size_t> byTop(controls.size());
  std::iota(byTop.begin(), byTop.end(), std::size_t{0});
  std::stable_sort(byTop.begin(), byTop.end(), [&](std::size_t a, std::size_t b) {
    return controls[a].y != controls[b].y ? controls[a].y < controls[b].y
                                          : controls[a].x < controls[b].x;
  });
  std::vector<std::size_t> order;
  order.reserve(controls.size());
  std::size_t rowStart = 0;
  int rowTop = 0;
  int rowBottom = 0;
  const auto closeRow = [&] {
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(rowStart), order.end(),
                     [&](std::size_t a, std::size_t b) { return controls[a].x < controls[b].x; });
    rowStart = order.size();
  };
  for (std::size_t i : byTop) {
    const ScreenRect& c = controls[i];
    const int middle = c.y + c.height / 2;
    // After a first control at y 0 with height 100, a middle of 20 stays in the row and one of 105
    // closes it.
    if (order.size() > rowStart && (middle < rowTop || middle >= rowBottom)) closeRow();
    if (order.size() == rowStart) {
      rowTop = c.y;
      // At least 1 high, so that zero-height controls with the same top share a row.
      rowBottom = c.y + std::max(c.height, 1);
    }
    order.push_back(i);
  }
  // The loop closes a row only when another begins, so the last one is sorted here.
  closeRow();
  return order;
}

}  // namespace keysmith::app
