/*
 * Checks the values a fresh AppState starts with and how its default key table is overwritten in
 * part.
 */
#include "app/base/app_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace keysmith::app {
namespace {

TEST(AppState, StartsUnknownDisconnectedAndWithoutCapacity) {
  AppState state;
  EXPECT_EQ(state.activeProfile.load(), kProfileUnknown);
  EXPECT_EQ(state.reportedConnection.load(), 0);
  EXPECT_FALSE(state.autoOpen.load());
  EXPECT_EQ(state.macroCapacity.load(), 0u);
  EXPECT_EQ(state.mainWindow.load(), nullptr);
  EXPECT_FALSE(state.HasKeyboardDefaultKeyTable());
  // The built-in table is served until a keyboard's own is stored, so callers tell the two apart
  // by the flag above.
  EXPECT_EQ(state.DefaultKeyTable(), model::kBuiltInDefaultKeyTable);
}

TEST(AppState, ReplacingTheDefaultTableKeepsTheBytesBehindTheReadPart) {
  AppState state;
  state.ReplaceDefaultKeyTable(std::vector<uint8_t>(512, 0x11));
  state.ReplaceDefaultKeyTable(std::vector<uint8_t>(378, 0x22));  // first variant's table size
  auto table = state.DefaultKeyTable();
  EXPECT_EQ(table[0], 0x22);
  EXPECT_EQ(table[377], 0x22);
  // The second call replaced only indexes 0 to 377; 378 to 511 still hold 0x11 from the first.
  EXPECT_EQ(table[378], 0x11);
  EXPECT_EQ(table[511], 0x11);
  EXPECT_TRUE(state.HasKeyboardDefaultKeyTable());
  // More bytes than the table holds are cut, never written past it.
  state.ReplaceDefaultKeyTable(std::vector<uint8_t>(600, 0x33));
  EXPECT_EQ(state.DefaultKeyTable()[511], 0x33);
}

}  // namespace
}  // namespace keysmith::app
