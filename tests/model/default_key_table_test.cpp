#include "model/default_key_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace keysmith::model {
namespace {

TEST(BuiltInDefaultKeyTable, HoldsTheFirstModelsEntriesThenZerosToTheLargerSize) {
  static_assert(kGeometry126Keys.keyCount * kKeyEntrySize == kGeometry126Keys.tableSize);
  static_assert(kGeometry128Keys.tableSize == kMaxKeyTableSize);
  const auto& t = kBuiltInDefaultKeyTable;
  // Spot checks at the start, in the middle and at the last entry, byte order kind, sub, data.
  EXPECT_EQ((std::array{t[0], t[1], t[2]}), (std::array<std::uint8_t, 3>{0x05, 0x00, 0x00}));
  EXPECT_EQ((std::array{t[24], t[25], t[26]}), (std::array<std::uint8_t, 3>{0x02, 0x02, 0x29}));
  EXPECT_EQ((std::array{t[159], t[160], t[161]}), (std::array<std::uint8_t, 3>{0x05, 0x02, 0x02}));
  EXPECT_EQ((std::array{t[336], t[337], t[338]}), (std::array<std::uint8_t, 3>{0x03, 0xB6, 0x00}));
  EXPECT_EQ((std::array{t[375], t[376], t[377]}), (std::array<std::uint8_t, 3>{0x02, 0x02, 0x63}));
  EXPECT_TRUE(std::all_of(t.begin() + 378, t.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace keysmith::model
