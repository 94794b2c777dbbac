// keysmithctl's HID commands, run as a user runs them.
#include <gtest/gtest.h>

#include <string>

#include "support/run_command.h"
#include "test_paths.h"

namespace {

using CtlRun = keysmith::test::CommandRun;

CtlRun Keysmithctl(const std::string& args) { return keysmith::test::RunKeysmithctl(args); }

// The single quotes keep the path one shell word even when the test data folder has spaces in its
// name; a single quote inside that path would end the word early.
std::string Data(const char* name) { return std::string("'") + KEYSMITH_TEST_DATA + "/hid/" + name + "'"; }

}  // namespace

TEST(DescribeDescriptor, PrintsCollectionsAndItemsAsJson) {
  const CtlRun r = Keysmithctl("describe-descriptor --json " + Data("vendor_command.bin"));
  EXPECT_EQ(r.exitCode, 0);
  // The whole output is compared, so spacing, field order and the final newline count too. Usage
  // page 65308 is 0xFF1C, in the vendor-defined range.
  EXPECT_EQ(r.out,
            "[\n  {\"usagePage\": 65308, \"usage\": 146, \"inputReportByteLength\": 64, "
            "\"outputReportByteLength\": 64, \"featureReportByteLength\": 0, "
            "\"numberInputButtonCaps\": 0, \"numberInputValueCaps\": 1, \"items\": [\n"
            "    {\"reportId\": 4, \"usagePage\": 65308, \"usage\": 1, \"button\": false}\n  ]}\n]\n");
  // Here --json follows the file, while the run above puts it first, so both orders must be
  // accepted.
  const CtlRun two = Keysmithctl("describe-descriptor " + Data("system_and_consumer.bin") + " --json");
  EXPECT_NE(two.out.find("{\"reportId\": 3, \"usagePage\": 12, \"usageMin\": 0, \"usageMax\": 8191, \"button\": true}"),
            std::string::npos)
      << two.out;
}

TEST(DescribeDescriptor, RefusesBrokenFilesAndBadArguments) {
  struct Case {
    std::string args;
    int exitCode;
  };
  // Exit code 1 stands for a file that cannot be read or parsed, 64 for a wrong number of files:
  // none, or two.
  const Case cases[] = {
      {"describe-descriptor " + Data("truncated_keyboard.bin"), 1},
      {"describe-descriptor /nonexistent/descriptor.bin", 1},
      {"describe-descriptor", 64},
      {"describe-descriptor " + Data("mouse.bin") + " " + Data("mouse.bin"), 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const CtlRun r = Keysmithctl(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    // A failed run must leave stdout empty, so that a script reading it never gets part of a
    // description.
    EXPECT_EQ(r.out, "");
  }
}

TEST(Devices, MarksTheEmulatedKeyboardsCommandAndNotificationInterfaces) {
  const CtlRun r = Keysmithctl("--simulate devices --json");
  ASSERT_EQ(r.exitCode, 0);
  // One line per interface; exactly one command and one notification interface.
  size_t commands = 0, notifications = 0, pos = 0;
  while ((pos = r.out.find("\"command\": true", pos)) != std::string::npos) ++commands, ++pos;
  // The first loop ends with pos at npos; searching on from there would find nothing and leave
  // notifications at 0.
  pos = 0;
  while ((pos = r.out.find("\"notification\": true", pos)) != std::string::npos) ++notifications, ++pos;
  EXPECT_EQ(commands, 1u) << r.out;
  EXPECT_EQ(notifications, 1u) << r.out;
  // The counts do not tell which interface is marked; this unbroken run of fields ties the command
  // flag to usage 146.
  EXPECT_NE(r.out.find("\"usagePage\": 65308, \"usage\": 146, \"inputReportByteLength\": 64, "
                       "\"outputReportByteLength\": 64, \"command\": true"),
            std::string::npos);
  // Finding no interfaces is a success: exit code 0 and an empty JSON array.
  const CtlRun none = Keysmithctl("devices --json");
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.out, "[]\n");
}

// The first line says how the desktop program hears of plugs and unplugs.
TEST(Devices, SaysWhatTellsOfPlugsAndUnplugs) {
  const CtlRun r = Keysmithctl("--simulate devices");
  ASSERT_EQ(r.exitCode, 0);
  // Only the text before the first newline is compared, which leaves the interface list below it
  // free to change.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Plug and unplug heard through: emulated keyboard");
  const CtlRun none = Keysmithctl("devices");
  EXPECT_EQ(none.out, "Plug and unplug heard through: nothing (no HID backend)\nNo HID interfaces found.\n");
}
