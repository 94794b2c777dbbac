// The keyboard's active profile and its cache, against the emulated keyboard: what goes over the
// wire byte for byte, when nothing does, and what the cache holds after failures.
#include "app/link/active_profile.h"

#include <gtest/gtest.h>

#include <numeric>

#include "device/command_frame.h"
#include "support/emulated_link.h"

namespace keysmith::app {
namespace {

using device::CommandCode;
using device::FrameBytes;
using testing::EmulatedLink;

// A request as the protocol defines it: report id 4, checksum of bytes 3..63, command, length 44,
// offset 0, then the payload.
FrameBytes StateFrame(CommandCode code, std::span<const std::uint8_t> payload = {}) {
  FrameBytes f{};
  f[0] = 4;
  f[3] = static_cast<std::uint8_t>(code);
  f[4] = 44;
  std::copy(payload.begin(), payload.end(), f.begin() + 8);
  const unsigned sum = std::accumulate(f.begin() + 3, f.end(), 0u);
  f[1] = static_cast<std::uint8_t>(sum);
  f[2] = static_cast<std::uint8_t>(sum >> 8);
  return f;
}

// A device-state block whose every byte is distinct, so a byte sent back out of place shows.
std::array<std::uint8_t, 44> KeyboardBlock(EmulatedLink& link, std::uint8_t active) {
  std::array<std::uint8_t, 44> block{};
  link.keyboard().WithFirmware([&](emu::Firmware& fw) {
    for (std::size_t i = 0; i < block.size(); ++i) fw.deviceState().bytes[i] = static_cast<std::uint8_t>(0x40 + 3 * i);
    fw.SetActiveProfile(active);
    block = fw.deviceState().bytes;
  });
  return block;
}

TEST(ActiveProfile, KnownProfileIsAnsweredFromTheCache) {
  EmulatedLink link;
  ASSERT_TRUE(link.connected());
  KeyboardBlock(link, 0);
  AppState state;
  state.activeProfile = 1;
  EXPECT_EQ(GetActiveProfile(state), 1);
  EXPECT_TRUE(link.Sent().empty());
}

TEST(ActiveProfile, UnknownProfileIsReadOnceAndCached) {
  EmulatedLink link;
  ASSERT_TRUE(link.connected());
  KeyboardBlock(link, 2);
  AppState state;  // as after the keyboard was plugged in again
  EXPECT_EQ(GetActiveProfile(state), 2);
  EXPECT_EQ(state.activeProfile.load(), 2);
  EXPECT_EQ(GetActiveProfile(state), 2);
  EXPECT_EQ(link.Sent(), std::vector<FrameBytes>{StateFrame(CommandCode::readDeviceState)});
}

TEST(ActiveProfile, SettingReadsTheBlockAndWritesItBackWithTheNewProfile) {
  EmulatedLink link;
  ASSERT_TRUE(link.connected());
  std::array<std::uint8_t, 44> expected = KeyboardBlock(link, 0);
  expected[10] = 2;
  AppState state;
  state.activeProfile = 0;

  SetActiveProfile(state, 2);
  const std::vector<FrameBytes> frames{StateFrame(CommandCode::readDeviceState),
                                       StateFrame(CommandCode::writeDeviceState, expected)};
  EXPECT_EQ(link.Sent(), frames);
  EXPECT_EQ(state.activeProfile.load(), 2);
  link.keyboard().WithFirmware([](emu::Firmware& fw) { EXPECT_EQ(fw.activeProfile(), 2); });

  EXPECT_EQ(GetActiveProfile(state), 2);
  EXPECT_EQ(link.Sent().size(), frames.size());  // answered from the cache
}

TEST(ActiveProfile, NegativeIndexSendsNothing) {
  EmulatedLink link;
  ASSERT_TRUE(link.connected());
  AppState state;
  state.activeProfile = 1;
  SetActiveProfile(state, -1);
  EXPECT_TRUE(link.Sent().empty());
  EXPECT_EQ(state.activeProfile.load(), 1);
}

TEST(ActiveProfile, FailuresLeaveTheCacheUnknownOrUntouched) {
  enum class Fault { ReadRefused, ReadLost, ReadRetried, WriteRefusedFF, WriteRefusedFE, WriteLost };
  struct Case {
    const char* what;
    Fault fault;
    int cacheAfterSet;
    std::size_t framesOfSet;
  };
  const Case cases[] = {
      {"read refused", Fault::ReadRefused, 1, 1},
      {"read lost", Fault::ReadLost, 1, 1},
      // A reply that came only to the second attempt: the block may be another request's.
      {"read answered at the retry", Fault::ReadRetried, 1, 1},
      {"write refused with FF", Fault::WriteRefusedFF, kProfileUnknown, 2},
      {"write refused with FE", Fault::WriteRefusedFE, kProfileUnknown, 2},
      {"write lost", Fault::WriteLost, kProfileUnknown, 2},
  };
  for (const Case& c : cases) {
    EmulatedLink link;
    ASSERT_TRUE(link.connected());
    KeyboardBlock(link, 1);
    emu::EmulatedKeyboard& kb = link.keyboard();
    switch (c.fault) {
      case Fault::ReadRefused: kb.RefuseCommand(CommandCode::readDeviceState, 0xFF); break;
      case Fault::ReadLost: kb.DropReplies(CommandCode::readDeviceState, true); break;
      case Fault::ReadRetried: kb.DropNextReplies(1); break;
      case Fault::WriteRefusedFF: kb.RefuseCommand(CommandCode::writeDeviceState, 0xFF); break;
      case Fault::WriteRefusedFE: kb.RefuseCommand(CommandCode::writeDeviceState, 0xFE); break;
      case Fault::WriteLost: kb.DropReplies(CommandCode::writeDeviceState, true); break;
    }
    AppState state;
    state.activeProfile = 1;
    SetActiveProfile(state, 2);
    EXPECT_EQ(state.activeProfile.load(), c.cacheAfterSet) << c.what;
    // Lost replies are asked again by the transport; count the distinct commands sent.
    std::vector<FrameBytes> sent = link.Sent();
    sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
    EXPECT_EQ(sent.size(), c.framesOfSet) << c.what;

    // An unknown profile that cannot be read stays unknown.
    state.activeProfile = kProfileUnknown;
    const int expected = c.fault == Fault::ReadRefused || c.fault == Fault::ReadLost ? kProfileUnknown : 1;
    EXPECT_EQ(GetActiveProfile(state), expected) << c.what;
    EXPECT_EQ(state.activeProfile.load(), expected) << c.what;
  }
}

}  // namespace
}  // namespace keysmith::app
