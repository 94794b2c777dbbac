// The frame log: one line per report crossing the command interface, "OUT " or "IN " and the 64
// bytes in lowercase hex, appended.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "device/device_commands.h"
#include "device/keyboard_link.h"
#include "support/emulated_link.h"

namespace keysmith::device {
namespace {

// The process id in the name keeps test runs at the same time from writing to one file.
std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string(name) + "_" + std::to_string(::getpid()) + ".log"))
      .string();
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Two digits per byte, high half first, so 64 bytes give 128 digits.
std::string Hex(const std::vector<uint8_t>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s += kHex[b >> 4];
    s += kHex[b & 0xF];
  }
  return s;
}

TEST(FrameLog, EveryReportIsOneLineInOrder) {
  const std::string path = TempPath("framelog");
  { std::ofstream(path) << "earlier line\n"; }
  testing::EmulatedLink link;
  ASSERT_TRUE(KeyboardLink::Instance().UseFrameLog(path.c_str()));
  DeviceStateBlock block;
  ASSERT_EQ(ReadDeviceState(block), DeviceResult::ok);
  ASSERT_EQ(EnterBootMode(), DeviceResult::ok);
  // The link is shared by the whole process, so logging has to stop before the file is read and
  // removed; later tests would otherwise go on logging.
  KeyboardLink::Instance().UseFrameLog(nullptr);

  const auto lines = Lines(path);
  const auto rec = link.keyboard().recorded();
  ASSERT_EQ(rec.size(), 3u);  // request, reply, boot-mode request
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "earlier line");
  EXPECT_EQ(lines[1], "OUT " + Hex(rec[0].bytes));
  EXPECT_EQ(lines[2], "IN " + Hex(rec[1].bytes));
  // Five bytes make the first 10 digits and 118 zeros fill up the 128. No IN line follows, as this
  // request gets no reply.
  EXPECT_EQ(lines[3], "OUT 040000eeee" + std::string(118, '0'));
  const std::regex format("(OUT|IN) [0-9a-f]{128}");
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], format)) << lines[i];
  std::filesystem::remove(path);
}

TEST(FrameLog, NamedByTheEnvironmentWhenTheLinkIsMade) {
  const std::string path = TempPath("framelog_env");
  // The log is appended to, so a file left behind would upset the line count.
  std::filesystem::remove(path);
  emu::EmulatedKeyboard kb;
  kb.Register();
  ::setenv("KEYSMITH_FRAME_LOG", path.c_str(), 1);
  // A link of its own, since the variable is looked up on construction. It is unset right after so
  // that no other link picks it up.
  KeyboardLink link;
  ::unsetenv("KEYSMITH_FRAME_LOG");
  ASSERT_TRUE(link.device().Open(kb.path(emu::EmuInterface::command), true, true, true, false));
  // Exchanges are refused while the gate is closed.
  link.OpenGate();
  CommandFrame frame(CommandCode::beginTransfer, 0, 0);
  // Fills in the checksum, here 1, which the log shows as 0100 between the leading 04 and code 01.
  frame.Seal();
  FrameBytes reply{};
  size_t got = 0;
  ASSERT_EQ(link.Exchange(frame.bytes(), reply, &got), DeviceResult::ok);
  EXPECT_EQ(got, 64u);
  const auto lines = Lines(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 12), "OUT 04010001");
  EXPECT_EQ(lines[1].substr(0, 3), "IN ");
  link.device().Close();
  kb.Unregister();
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace keysmith::device
