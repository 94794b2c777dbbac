#pragma once
// The keyboards' own default key-function tables (every key at its own function, three bytes per
// key position in matrix order, zeros up to the table size), as the emulated keyboard hands them
// out with command 15.

#include <cstdint>
#include <vector>

#include "device/keyboard_ids.h"

namespace keysmith::emu {

// Key-table size bytes of the variant: the first variant's 126 entries are the program's built-in
// table with G1 to G9 in nine of its empty positions (6, 7, 14, 15, 22, 23, 30, 31, 39); the
// second variant has the same 126 and two more keys, volume up and volume down.
std::vector<uint8_t> DefaultKeyTableOf(device::KeyboardVariant variant);

}  // namespace keysmith::emu
