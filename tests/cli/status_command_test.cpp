// keysmithctl status as a user runs it, against the emulated keyboard of --simulate.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "emu/state_file.h"

namespace {

struct CliRun {
  int exitCode = -1;
  std::string out;
};

CliRun Keysmithctl(const std::string& args) {
  const std::string command =
      "KEYSMITH_NO_HIDRAW=1 " + std::string(KEYSMITH_BINARY_DIR) + "/keysmithctl " + args + " 2>/dev/null";
  CliRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string StatePath() {
  return (std::filesystem::temp_directory_path() /
          ("ks_status_" + std::to_string(::getpid()) + ".state"))
      .string();
}

TEST(StatusCommand, NoKeyboardExitsWith2) {
  const CliRun run = Keysmithctl("status --json");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.out.find("\"connected\": false"), std::string::npos) << run.out;
}

TEST(StatusCommand, ShowsTheEmulatedKeyboardAndKeepsItsState) {
  const std::string path = StatePath();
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
  fw.SetCapacityUnits(16);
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
  run = Keysmithctl("--simulate=" + path + " status");
  EXPECT_EQ(run.exitCode, 1);
  std::filesystem::remove(path);
}

}  // namespace
