#pragma once
// The key buttons' assignment look: each key button and G-key button is checked when its record
// in the shown profile is assigned, and its tool tip says the key's name and what it does. The
// editing copy is read here under EditLock, so the window's drawing code never touches it.

#include "app/base/view.h"
#include "model/configuration.h"
#include "model/text_lookup.h"

namespace keysmith::app {

// Sets the checked state and tool tip of the 105 key buttons and the nine G-key buttons from
// `profile` (0..2) of the editing copy; an unknown profile (-1) shows every key unassigned with
// its name alone. Takes EditLock (callers may already hold it).
void ShowKeyAssignments(View& view, const model::TextLookup& texts,
                        const model::Configuration& config, int profile);

}  // namespace keysmith::app
