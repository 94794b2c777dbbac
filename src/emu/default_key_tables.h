#pragma once
// The keyboards' own default key-function tables (every key at its own function, three bytes per
// key position in matrix order, zeros up to the table size), as the emulated keyboard hands them
// out with command 15.

#include <cstdint>
#include <vector>

#include "device/keyboard_ids.h"

namespace keysmith::emu {

// Key-table size bytes of the variant: the first variant's 126 entries are the program's built-in
// table; the second variant has the same 126 and two more keys, volume up and volume down.
std::vector<uint8_t> DefaultKeyTableOf(device::KeyboardVariant variant);

}  // namespace keysmith::emu
