// keysmithctl colours as a user runs it, against the emulated keyboard of --simulate, with the
// user's files in a folder of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "emu/state_file.h"
#include "support/run_command.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

using CliRun = keysmith::test::CommandRun;
using keysmith::testing::ScratchDir;

class ColoursCommand : public ::testing::Test {
 protected:
  // Each call is a process of its own, and the simulated keyboard lives on in kb.state between
  // calls. Both XDG folders point into the scratch folder, which keeps the user's real files out
  // of the test.
  CliRun Run(const std::string& args) {
    return keysmith::test::RunKeysmithctl(
        "--simulate='" + (dir_ / "kb.state").string() + "' " + args,
        "XDG_DATA_HOME='" + dir_.string() + "/data' XDG_CONFIG_HOME='" + dir_.string() + "/config'");
  }

  std::string ColourFile(int profile) {
    return ScratchDir::Read(dir_ / "data" / "NOVA ARC K7" /
                            ("UserDengColor_" + std::to_string(profile) + ".userd"));
  }

  ScratchDir scratch_;
  // Refers into scratch_, which must therefore be declared first.
  const fs::path& dir_ = scratch_.path();
};

TEST_F(ColoursCommand, SetPaintsOneKeyOnTheKeyboardAndInTheColourFile) {
  keysmith::emu::Firmware fw;
  fw.SetActiveProfile(1);
  // The state is saved with profile 1 active before the command runs, so a command without
  // --profile has to work on that profile.
  ASSERT_TRUE(keysmith::emu::SaveStateFile(fw, (dir_ / "kb.state").string(), nullptr));

  const CliRun run = Run("colours set A 0,255,0");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // The leading newline ties the match to the start of a line; without it an entry such as 164
  // would match too.
  EXPECT_NE(ColourFile(1).find("\n64=0,255,0,0"), std::string::npos) << ColourFile(1);

  const auto after = keysmith::emu::LoadStateFile((dir_ / "kb.state").string(), nullptr);
  ASSERT_TRUE(after.has_value());
  const auto colours = after->keyColours();
  EXPECT_EQ(colours[704], 0x00);
  EXPECT_EQ(colours[705], 0xFF);
  EXPECT_EQ(colours[706], 0x00);
  // Each profile has 42 parameter bytes, so byte 42 is the first one of profile 1.
  EXPECT_EQ(after->parameters()[42], 20);  // the user-colour effect was selected to paint
}

TEST_F(ColoursCommand, ShowRenameAndBadArguments) {
  ASSERT_EQ(Run("colours --profile 2 rename Night").exitCode, 0);
  // A separate run, so the name must have been stored by the one before.
  const CliRun show = Run("colours --profile 2 show --json");
  ASSERT_EQ(show.exitCode, 0);
  EXPECT_NE(show.out.find("\"profile\": 2"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("\"Night\""), std::string::npos) << show.out;

  // Wrong arguments end with 64. A value of 300 does not fit a colour byte, and profile 3 is
  // refused although profile 2 was accepted above.
  EXPECT_EQ(Run("colours set G1 1,2,3").exitCode, 64);
  EXPECT_EQ(Run("colours base 300,0,0").exitCode, 64);
  EXPECT_EQ(Run("colours --profile 3 show").exitCode, 64);
  EXPECT_EQ(Run("colours slot 12").exitCode, 64);
}

}  // namespace
