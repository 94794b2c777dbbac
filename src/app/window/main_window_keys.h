#pragma once
// The keyboard view's key buttons as a whole: redrawing their assignments and the Flip switch
// between F1-F4 and D1-D6 that goes with every redraw.

#include "app/base/main_window_ports.h"
#include "app/base/view.h"

namespace keysmith::app {

// Enables F1-F4 (Flip 0) or D1-D6 (Flip 1), disables the other set, and gives the Flip indicator
// (1129) its image set: the checked look stands for Flip 1.
void ApplyFlipEnabling(View& view, int flip);
// Redraws every key button's assignment and applies the stored Flip.
void RedrawKeyButtons(View& view, WindowHost& host);

}  // namespace keysmith::app
