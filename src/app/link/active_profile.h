// The keyboard's active profile (byte 10 of its device-state block) and the program's cached copy
// of it in AppState. The one place that reads or changes which on-board profile the keyboard uses.
#pragma once

#include "app/base/app_state.h"

namespace keysmith::app {

// The active profile: the cached value when known (nothing is sent), otherwise read from the
// keyboard and cached. kProfileUnknown (-1) when it is unknown and cannot be read.
int GetActiveProfile(AppState& state);

// Makes `index` the keyboard's active profile: reads the device-state block, replaces byte 10 and
// writes the block back. A negative index does nothing; the index is not checked against the
// profile count (callers pass 0 to 2). The cache becomes the index when the write is accepted and
// unknown when it is not; when the read fails or does not go cleanly (device::ExchangeWatch)
// nothing is written and the cache keeps its value.
void SetActiveProfile(AppState& state, int index);

// The same on the process's own AppState.
int GetActiveProfile();
void SetActiveProfile(int index);

}  // namespace keysmith::app
