// Every profile keeps what its keys play: a deleted macro renumbers the keys of all three profiles,
// an edit made on top of pending edits of another profile writes them too, and a restore that the
// working profile file cannot take changes nothing, on the keyboard or on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/scratch_dir.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

using CliRun = keysmith::test::CommandRun;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ProfileIntegrity : public ::testing::Test {
 protected:
  // The folder is also the runs' XDG_RUNTIME_DIR (the device session lock), which only counts
  // when private to its owner.
  void SetUp() override { fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace); }

  std::string Env(const std::string& more = {}) const {
    return "XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CONFIG_HOME='" +
           (home / "config").string() + "' XDG_RUNTIME_DIR='" + dir.string() + "' " + more;
  }
  CliRun Run(const std::string& args, const std::string& more = {}) {
    return keysmith::test::RunKeysmithctl("--simulate='" + state.string() + "' " + args, Env(more));
  }
  // stdout and stderr together.
  CliRun RunBoth(const std::string& args, const std::string& more = {}) {
    return keysmith::test::RunCommand("(KEYSMITH_NO_HIDRAW=1 " + Env(more) + " '" +
                                      std::string(KEYSMITH_BINARY_DIR) + "/keysmithctl' --simulate='" +
                                      state.string() + "' " + args + " 2>&1)");
  }
  void Do(const std::string& args) { ASSERT_EQ(Run(args).exitCode, 0) << args; }
  void AddThreeMacros() {
    for (const char* name : {"M1", "M2", "M3"}) Do(std::string("macro add ") + name + " A-down 1 A-up 1");
  }

  keysmith::testing::ScratchDir scratch;
  const fs::path& dir = scratch.path();
  const fs::path home = dir / "k";
  const fs::path state = home / "kb.state";
  const fs::path working = home / "data" / "NOVA ARC K7" / "$Profile0";
};

// Macros 1 to 3; F of profile 1 and G of profile 0 play macro 3, H of profile 2 plays macro 2.
// Deleting macro 2, applied at once or kept pending and applied later: F and G play macro 2 (the
// old third one) in every profile, H keeps its own function, and the keyboard holds exactly that.
TEST_F(ProfileIntegrity, DeletingAMacroRenumbersTheKeysOfEveryProfile) {
  for (const bool pending : {false, true}) {
    SCOPED_TRACE(pending ? "--no-apply, then apply" : "applied at once");
    fs::remove_all(home);
    AddThreeMacros();
    Do("assign --profile 1 F macro:3");
    Do("assign --profile 0 G macro:3");
    Do("assign --profile 2 H macro:2");
    Do(pending ? "macro delete 2 --no-apply" : "macro delete 2");
    for (int round = 0; round < 2; ++round) {
      EXPECT_TRUE(Has(Run("keys --profile 1").out, "F         macro:2")) << Run("keys --profile 1").out;
      EXPECT_TRUE(Has(Run("keys --profile 0").out, "G         macro:2")) << Run("keys --profile 0").out;
      EXPECT_FALSE(Has(Run("keys --profile 2").out, "H ")) << Run("keys --profile 2").out;
      const std::string list = Run("--json macro list").out;
      EXPECT_TRUE(Has(list, "{\"id\": 1, \"name\": \"M1\"") && Has(list, "{\"id\": 2, \"name\": \"M3\"") &&
                  !Has(list, "M2"))
          << list;
      if (pending && round == 0) Do("apply");
    }
    EXPECT_EQ(Run("verify").exitCode, 0);
    // A new macro is the third, and no key plays it.
    Do("macro add M4 B-down 1 B-up 1");
    for (int p = 0; p < 3; ++p) EXPECT_FALSE(Has(Run("keys --profile " + std::to_string(p)).out, "macro:3"));
    EXPECT_EQ(Run("verify").exitCode, 0);
  }
}

// Profile 2 active and an edit of profile 0 pending: the next command that applies writes it
// too, whatever it changes itself; nothing stays pending and the keyboard holds both.
TEST_F(ProfileIntegrity, AnEditOnTopOfAPendingEditOfAnotherProfileWritesBoth) {
  struct Case {
    std::string command;
    std::string shows;  // in `keys --profile 2` or `macro list`
  };
  const Case cases[] = {
      {"macro add M A-down 1 A-up 1", "M"},
      {"macro rename 1 Renamed", "Renamed"},
      {"macro delete 1", "no macros"},
      {"assign E key:Q", "E         key:Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    fs::remove_all(home);
    Do("macro add First A-down 1 A-up 1");
    Do("profile 2");
    Do("assign --profile 0 --no-apply D key:W");
    const CliRun r = Run(c.command);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Run("verify").exitCode, 0);
    EXPECT_EQ(Run("apply").out, "nothing to apply\n");
    EXPECT_TRUE(Has(Run("keys --profile 0").out, "D         key:W"));
    EXPECT_TRUE(Has(Run("keys --profile 2").out + Run("macro list").out, c.shows));
  }
}

// A working profile file that cannot take the restore (a folder in its place; a full disk):
// exit 1 naming the file, not a frame of the restore sent, the keyboard and the stored
// configuration as they were.
TEST_F(ProfileIntegrity, ARestoreThatCannotStoreTheWorkingProfileChangesNothing) {
  const fs::path backup = dir / "backup.kbx";
  const fs::path log = dir / "frames.log";
  struct Case {
    const char* what;
    bool folder;       // a folder in place of the working profile file
    std::string more;  // around the run
  };
  const Case cases[] = {
      {"a folder in its place", true, ""},
      // Writes beyond 8 KiB fail (the working profile file is 32 KiB); the state file cannot be
      // saved either, so the frames sent tell what reached the keyboard.
      {"a full disk", false, "sh -c 'trap \"\" XFSZ; ulimit -f 16; exec \"$0\" \"$@\"'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home);
    fs::remove(log);
    Do("macro add one A-down 1 A-up 1");
    Do("backup '" + backup.string() + "'");
    Do("macro add two B-down 1 B-up 1");
    Do("assign ESC key:B");
    const std::string keyboard = ReadFile(state);
    const std::string stored = ReadFile(working);
    if (c.folder) {
      fs::remove(working);
      fs::create_directory(working);
    }
    const CliRun r = RunBoth("restore '" + backup.string() + "'",
                             "KEYSMITH_FRAME_LOG='" + log.string() + "' " + c.more);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_TRUE(Has(r.out, working.string())) << r.out;
    EXPECT_FALSE(Has(r.out, "restored all")) << r.out;
    std::ifstream frames(log);
    for (std::string line; std::getline(frames, line);) {
      const bool write = line.rfind("OUT 04", 0) == 0 && line.size() > 12 &&
                         (line.substr(10, 2) == "01" || line.substr(10, 2) == "08" ||
                          line.substr(10, 2) == "0A");
      EXPECT_FALSE(write) << line;
    }
    EXPECT_EQ(ReadFile(state), keyboard);
    if (c.folder) {
      EXPECT_TRUE(fs::is_directory(working));
      fs::remove(working);
    } else {
      EXPECT_EQ(ReadFile(working), stored);
    }
    EXPECT_TRUE(Has(Run("keys").out, "ESC       key:B"));
    EXPECT_TRUE(Has(Run("macro list").out, "two"));
    EXPECT_EQ(Run("verify").exitCode, 0);
  }
  // Where it can be stored, the same restore goes through.
  Do("restore '" + backup.string() + "'");
  EXPECT_FALSE(Has(Run("macro list").out, "two"));
  EXPECT_EQ(Run("verify").exitCode, 0);
}

}  // namespace
