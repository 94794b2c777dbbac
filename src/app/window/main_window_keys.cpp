/*
 * Puts the Flip setting into the view by turning it into lists of controls to enable and disable,
 * both on its own and after a full redraw.
 */
#include "app/window/main_window_keys.h"

#include "model/profiles.h"

namespace keysmith::app {

void ApplyFlipEnabling(View& view, int flip) {
  const model::FlipEnabling enabling = model::FlipEnablingFor(flip);
  for (int id : enabling.enabled) view.SetEnabled(id, true);
  for (int id : enabling.disabled) view.SetEnabled(id, false);
  view.SetChecked(model::kFlipIndicator, model::NormaliseFlip(flip) == 1);
}

void RedrawKeyButtons(View& view, WindowHost& host) {
  host.RedrawKeyAssignments();
  ApplyFlipEnabling(view, host.ReadFlip());
}

}  // namespace keysmith::app
