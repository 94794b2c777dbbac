#include "emu/default_key_tables.h"

#include <algorithm>
#include <array>

#include "device/keyboard_link.h"
#include "model/default_key_table.h"

namespace keysmith::emu {
namespace {

constexpr std::array<uint8_t, 6> kSecondVariantExtraKeys = {
    0x03, 0xE9, 0x00,  // 126: volume up
    0x03, 0xEA, 0x00,  // 127: volume down
};

// G1 to G9 (entries 06 A2 01 to 06 A2 09) at the first nine positions the built-in table leaves
// empty, so every G-key path can be tried against the emulated keyboard.
constexpr std::array<size_t, 9> kGKeyPositions = {6, 7, 14, 15, 22, 23, 30, 31, 39};

}  // namespace

std::vector<uint8_t> DefaultKeyTableOf(device::KeyboardVariant variant) {
  const auto first = device::kFirstVariantGeometry;
  std::vector<uint8_t> table(device::GeometryOf(variant).tableSize, 0);
  std::copy_n(model::kBuiltInDefaultKeyTable.begin(), first.tableSize, table.begin());
  if (variant == device::KeyboardVariant::second)
    std::copy(kSecondVariantExtraKeys.begin(), kSecondVariantExtraKeys.end(),
              table.begin() + first.tableSize);
  for (size_t g = 0; g < kGKeyPositions.size(); ++g) {
    const size_t at = kGKeyPositions[g] * 3;
    table[at] = 0x06;
    table[at + 1] = 0xA2;
    table[at + 2] = static_cast<uint8_t>(g + 1);
  }
  return table;
}

}  // namespace keysmith::emu
