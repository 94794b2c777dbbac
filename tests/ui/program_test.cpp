// keysmith as a whole program (offscreen, emulated keyboard, private folders): a second start hands
// OPEN to the running one and ends, /Kill in any letter case and --kill end it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_command.h"
#include "support/scratch_dir.h"
#include "test_paths.h"

namespace keysmith::test {
namespace {

TEST(KeysmithProgram, SecondStartOpensAndKillSwitchEndsTheRunningOne) {
  const std::string bin = std::string(KEYSMITH_BINARY_DIR) + "/keysmith";
  ASSERT_TRUE(std::filesystem::exists(bin)) << "keysmith is not built";
  for (const char* kill : {"/KILL", "/kill", "--kill", "/Kill"}) {
    SCOPED_TRACE(kill);
    testing::ScratchDir dir;
    const std::string d = dir.path().string();
    // The socket shows up once the first one is the instance; the loop is only a guard.
    const std::string script =
        "cd '" + d + "' && mkdir -m 700 run && "
        "export HOME='" + d + "' XDG_RUNTIME_DIR='" + d + "/run' XDG_DATA_HOME='" + d +
        "/data' XDG_CONFIG_HOME='" + d + "/config' QT_QPA_PLATFORM=offscreen "
        "KEYSMITH_NO_HIDRAW=1; "
        "'" + bin + "' --simulate & pid=$!; "
        "for i in $(seq 600); do [ -S run/QM72T35C.sock ] && break; sleep 0.05; done; "
        "'" + bin + "'; echo second=$?; "
        "'" + bin + "' " + kill + "; echo kill=$?; "
        "wait $pid; echo first=$?";
    testing::ScratchDir::Write(dir / "run.sh", script);
    const CommandRun run = RunCommand("bash '" + d + "/run.sh'");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("second=0"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("kill=0"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("first=0"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace keysmith::test
