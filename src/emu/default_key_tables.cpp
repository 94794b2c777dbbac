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

}  // namespace

std::vector<uint8_t> DefaultKeyTableOf(device::KeyboardVariant variant) {
  const auto first = device::kFirstVariantGeometry;
  std::vector<uint8_t> table(device::GeometryOf(variant).tableSize, 0);
  std::copy_n(model::kBuiltInDefaultKeyTable.begin(), first.tableSize, table.begin());
  if (variant == device::KeyboardVariant::second)
    std::copy(kSecondVariantExtraKeys.begin(), kSecondVariantExtraKeys.end(),
              table.begin() + first.tableSize);
  return table;
}

}  // namespace keysmith::emu
