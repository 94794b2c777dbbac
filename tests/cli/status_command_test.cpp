// keysmithctl status as a user runs it, against the emulated keyboard of --simulate.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "emu/state_file.h"
#include "support/run_command.h"

namespace {

using CliRun = keysmith::test::CommandRun;

CliRun Keysmithctl(const std::string& args) { return keysmith::test::RunKeysmithctl(args); }

// Gives the same path on each call within one process, so a test can write the file and run
// keysmithctl on it. The process id keeps test processes running at the same time from sharing a
// state.
std::string StatePath() {
  return (std::filesystem::temp_directory_path() /
          ("ks_status_" + std::to_string(::getpid()) + ".state"))
      .string();
}

TEST(StatusCommand, NoKeyboardExitsWith2) {
  const CliRun run = Keysmithctl("status --json");
  // The exit code alone tells a script that no keyboard was found; the JSON is printed all the
  // same.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.out.find("\"connected\": false"), std::string::npos) << run.out;
}

TEST(StatusCommand, ShowsTheEmulatedKeyboardAndKeepsItsState) {
  const std::string path = StatePath();
  // A file left by an earlier process with the same id would be loaded as the keyboard's state and
  // change the values expected below.
  std::filesystem::remove(path);
  CliRun run = Keysmithctl("--simulate=" + path + " status --json");
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out,
            "{\"connected\": true, \"variant\": \"first\", \"vendorId\": 3141, \"productId\": 30322, "
            "\"activeProfile\": 0, \"macroCapacity\": 4096, \"macroBytesInUse\": 16, "
            "\"effects\": [1, 2, 3, 4, 5, 6, 7, 8, 9, "
            "10, 11, 12, 13, 14, 15, 16, 17, 18, 20]}\n");
  ASSERT_TRUE(std::filesystem::exists(path));  // saved at the end

  // A keyboard of the second variant with profile 2 active, as the state file says.
  keysmith::emu::Firmware fw(keysmith::device::KeyboardVariant::second);
  fw.SetActiveProfile(2);
  // One unit is 128 bytes here: 16 units show up below as 2048 bytes.
  fw.SetCapacityUnits(16);
  // Deliberately not in ascending order: status has to list the effects as the keyboard offers
  // them.
  const uint8_t effects[] = {20, 4};
  fw.SetOfferedEffects(effects);
  ASSERT_TRUE(keysmith::emu::SaveStateFile(fw, path, nullptr));
  run = Keysmithctl("--simulate=" + path + " status");
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("second variant (320f:505b, 128 keys)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Active profile:   2\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Macro capacity:   2048 bytes\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Lighting effects: 20 4\n"), std::string::npos) << run.out;

  { std::FILE* f = std::fopen(path.c_str(), "w"); std::fputs("garbage\n", f); std::fclose(f); }
  // An unreadable state file is an error, not a reason to start with a fresh keyboard.
  run = Keysmithctl("--simulate=" + path + " status");
  EXPECT_EQ(run.exitCode, 1);
  std::filesystem::remove(path);
}

}  // namespace
