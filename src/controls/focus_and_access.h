#pragma once
// What makes the skinned controls usable from the keyboard and by a screen reader: the focus mark
// every focusable skinned control draws, and the accessibility interfaces that give each skinned
// control a role and a name (its caption, else its tool tip), as Qt's own widgets have.

#include <QRect>

class QPainter;

namespace keysmith::controls {

// The focus mark: a dotted outline just inside `area`, in the skins' accent colour.
void DrawFocusMark(QPainter& painter, const QRect& area);

// The property that marks a window's clickable picture (the lamp, the direction and colour
// choices): a screen reader sees it as a button.
inline constexpr char kClickablePicture[] = "keysmithClickablePicture";

// Registers the accessibility interfaces of the skinned controls (once per process; later calls
// do nothing). Every window calls it before its controls are made.
void InstallAccessibility();

}  // namespace keysmith::controls
