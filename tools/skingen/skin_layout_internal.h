#pragma once
// Measures shared by the layout files of the generator.

#include <QPoint>
#include <QRect>

#include "skin_layout.h"

namespace skingen {

// The main window: it fits a 1366 x 768 screen with a panel of up to 48 pixels.
inline constexpr int kMainW = 1220;
inline constexpr int kMainH = 720;
inline constexpr int kMargin = 28;

// The keyboard plate and its key grid.
inline constexpr double kUnit = 46.0;  // pitch of a letter key in pixels
inline constexpr int kKeyGap = 4;      // space between two neighbouring caps
inline constexpr double kKeyboardUnitsWide = 24.25;
inline constexpr double kKeyboardUnitsHigh = 7.5;
inline constexpr int kPlateX = kMargin;
inline constexpr int kPlateY = 108;
inline constexpr int kPlateW = kMainW - 2 * kMargin;
inline constexpr int kPlateH = 361;

QPoint ContentOrigin();
// The three web-link icons at the bottom left (0, 1, 2): drawn on the background, buttons over them.
QRect WebLinkRect(int i);
// A key's rectangle from its place in key units (the gap between caps already taken off).
QRect KeyRect(double x, double y, double w, double h);
QRect ArrowRect(bool right);
QRect BrandRect();
void AddKeyboard(Window& w);

}  // namespace skingen
