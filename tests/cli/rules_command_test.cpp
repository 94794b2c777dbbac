// keysmithctl rules, run as a user runs it: the rules file it writes, its numbering and its
// refusals. No keyboard is needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_command.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class RulesCommand : public ::testing::Test {
 protected:
  void SetUp() override { fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::replace); }

  keysmith::test::CommandRun Run(const std::string& args) {
    return keysmith::test::RunKeysmithctl(
        "rules " + args, "XDG_CONFIG_HOME='" + (dir / "config").string() + "' XDG_RUNTIME_DIR='" +
                             dir.path().string() + "'");
  }
  fs::path File() { return dir / "config" / "NOVA ARC K7" / "rules.conf"; }

  keysmith::testing::ScratchDir dir;
};

TEST_F(RulesCommand, AddMoveRemoveFallbackAndTest) {
  EXPECT_EQ(Run("add firefox 1").exitCode, 0);
  EXPECT_EQ(Run("add 'steam_app_*' 2 --title '*Elden Ring*'").exitCode, 0);
  EXPECT_EQ(Run("add '*' 0 --exe '/usr/bin/blender'").exitCode, 0);
  EXPECT_EQ(Run("move 3 1").exitCode, 0);
  EXPECT_EQ(Run("fallback 0").exitCode, 0);
  EXPECT_EQ(Run("list").out,
            "1  app=* exe=/usr/bin/blender profile=0\n"
            "2  app=firefox profile=1\n"
            "3  app=steam_app_* title=\"*Elden Ring*\" profile=2\n"
            "fallback 0\n"
            "locked keep\n");
  // Rule 1 asks for an executable, which `rules test` does not give.
  EXPECT_EQ(Run("test steam_app_1245620 'ELDEN RING'").out, "rule 3: profile 2\n");
  EXPECT_EQ(Run("remove 1").exitCode, 0);
  EXPECT_EQ(Run("test steam_app_1245620 'ELDEN RING'").out, "rule 2: profile 2\n");
  EXPECT_EQ(Run("test kitty").out, "no rule matches: the fallback, profile 0\n");
  EXPECT_EQ(Run("list --json").out,
            "{\"file\": \"" + File().string() + "\", \"fallback\": 0, \"lockedDark\": false, \"rules\": [{\"number\": 1, "
            "\"app\": \"firefox\", \"title\": \"\", \"exe\": \"\", \"profile\": 1}, {\"number\": "
            "2, \"app\": \"steam_app_*\", \"title\": \"*Elden Ring*\", \"exe\": \"\", "
            "\"profile\": 2}]}\n");
  // Nothing runs keysmith here: status says so.
  EXPECT_NE(Run("status").out.find("keysmith is not running"), std::string::npos);
}

TEST_F(RulesCommand, BadArgumentsAndADamagedFileChangeNothing) {
  ASSERT_EQ(Run("add firefox 1").exitCode, 0);
  for (const char* args : {"add firefox 3", "add firefox", "remove 2", "remove 0", "move 1 5",
                           "fallback 9", "locked off", "frobnicate", ""}) {
    EXPECT_EQ(Run(args).exitCode, 64) << args;
  }
  EXPECT_EQ(Run("list").out, "1  app=firefox profile=1\nfallback keep\nlocked keep\n");
  // A line the user broke by hand: every command that would write refuses (nothing is lost by
  // writing back only the good lines) and says where.
  {
    std::ofstream out(File(), std::ios::app);
    out << "rule app=\"unclosed profile=2\n";
  }
  EXPECT_EQ(Run("add kitty 2").exitCode, 65);
  EXPECT_EQ(Run("list").exitCode, 65);
  std::ifstream in(File());
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("unclosed"), std::string::npos);
  EXPECT_EQ(text.find("kitty"), std::string::npos);
}

}  // namespace
