#pragma once
// Key edits the keyboard does not hold yet, kept beyond the program's run and the keyboard's
// absence: the working profile file holds the editing copy and a marker beside it says that it
// is not on the keyboard. keysmithctl --no-apply keeps its edits the same way, so the window and
// keysmithctl each offer and apply what the other kept. The edit may be in any profile (the
// active profile may have changed since), so a kept edit is applied with all three tables.

#include "model/configuration.h"
#include "platform/paths.h"

namespace keysmith::app {

// Whether an edit is kept: the marker and the working profile file are both there.
bool HasKeptEdits(const platform::UserPaths& user);
// Writes the editing copy to the working profile file and sets the marker. The caller holds
// EditLock. False when either could not be stored.
bool KeepEdits(const platform::UserPaths& user, model::Configuration& config);
// The kept edit becomes the editing copy. The caller holds EditLock. False, with the editing copy
// unchanged, when none is kept or its file cannot be read.
bool LoadKeptEdits(const platform::UserPaths& user, model::Configuration& config);
// The edit was applied or discarded: the marker goes (the working profile file stays).
void ForgetKeptEdits(const platform::UserPaths& user);

}  // namespace keysmith::app
