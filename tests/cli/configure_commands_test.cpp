// The keysmithctl commands that change the keyboard's configuration, run as a user runs them
// against the emulated keyboard of --simulate, whose memory is then read from its state file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "emu/emulated_keyboard.h"
#include "support/run_command.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

using CliRun = keysmith::test::CommandRun;

class ConfigureCommands : public ::testing::Test {
 protected:
  // The folder is also the runs' XDG_RUNTIME_DIR, which only counts when private to its owner.
  void SetUp() override { fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace); }

  // Each run is a new process with its own data folder and the keyboard's memory in a state file.
  CliRun Run(const std::string& args, bool simulate = true) {
    return keysmith::test::RunKeysmithctl(
        (simulate ? "--simulate='" + (dir / "kb.state").string() + "' " : std::string()) + args,
        "XDG_DATA_HOME='" + (dir / "data").string() + "' XDG_CONFIG_HOME='" +
            (dir / "config").string() + "' XDG_RUNTIME_DIR='" + dir.string() + "'");
  }

  // The three bytes at the matrix position whose default entry is `defaultEntry`, in `profile`.
  std::vector<uint8_t> EntryOnKeyboard(int profile, std::vector<uint8_t> defaultEntry) {
    keysmith::emu::EmulatedKeyboard kb;
    std::string error;
    EXPECT_TRUE(kb.LoadState((dir / "kb.state").string(), &error)) << error;
    std::vector<uint8_t> entry;
    kb.WithFirmware([&](keysmith::emu::Firmware& f) {
      const auto defaults = f.defaultKeyTable();
      const auto table = f.keyTable(profile);
      for (size_t i = 0; i + 2 < table.size(); i += 3)
        if (std::vector<uint8_t>(defaults.begin() + static_cast<long>(i),
                                 defaults.begin() + static_cast<long>(i) + 3) == defaultEntry) {
          entry.assign(table.begin() + static_cast<long>(i), table.begin() + static_cast<long>(i) + 3);
          return;
        }
    });
    return entry;
  }

  keysmith::testing::ScratchDir scratch;
  const fs::path& dir = scratch.path();
};

const std::vector<uint8_t> kKeyA = {0x02, 0x02, 0x04};
const std::vector<uint8_t> kKeyEsc = {0x02, 0x02, 0x29};

TEST_F(ConfigureCommands, KeyAPlaysMacroThreeOnTheKeyboard) {
  for (const char* name : {"one", "two", "three"})
    ASSERT_EQ(Run(std::string("macro add ") + name + " B-down 10 B-up 20").exitCode, 0) << name;
  const CliRun assign = Run("assign A macro:3");
  ASSERT_EQ(assign.exitCode, 0) << assign.out;
  EXPECT_EQ(EntryOnKeyboard(0, kKeyA), (std::vector<uint8_t>{0x05, 0x01, 0x02}));
  EXPECT_EQ(Run("verify").exitCode, 0);
  const CliRun keys = Run("--json keys");
  EXPECT_EQ(keys.out, "{\"profile\": 0, \"keys\": [{\"key\": \"A\", \"function\": \"macro:3\"}]}\n");
}

TEST_F(ConfigureCommands, NoApplyKeepsTheChangePendingUntilApply) {
  ASSERT_EQ(Run("assign --profile 1 --no-apply ESC key:B").exitCode, 0);
  EXPECT_EQ(EntryOnKeyboard(1, kKeyEsc), kKeyEsc);  // nothing written yet
  EXPECT_NE(Run("keys --profile 1").out.find("ESC       key:B"), std::string::npos);
  EXPECT_EQ(Run("verify").exitCode, 1);
  ASSERT_EQ(Run("apply").exitCode, 0);
  EXPECT_EQ(EntryOnKeyboard(1, kKeyEsc), (std::vector<uint8_t>{0x02, 0x02, 0x05}));
  EXPECT_EQ(Run("verify").exitCode, 0);
  EXPECT_EQ(Run("apply").out, "nothing to apply\n");
}

TEST_F(ConfigureCommands, RestoreBringsBackEveryProfile) {
  ASSERT_EQ(Run("assign --profile 2 ESC mouse:left").exitCode, 0);
  const fs::path backup = dir / "b.kbx";
  ASSERT_EQ(Run("backup '" + backup.string() + "'").exitCode, 0);
  const std::string text = Run("export-text '" + backup.string() + "'").out;
  EXPECT_NE(text.find("[profile 2]\n  ESC = mouse:left\n"), std::string::npos) << text;
  ASSERT_EQ(Run("assign --profile 2 ESC default").exitCode, 0);
  ASSERT_EQ(Run("restore '" + backup.string() + "'").exitCode, 0);
  EXPECT_EQ(EntryOnKeyboard(2, kKeyEsc), (std::vector<uint8_t>{0x01, 0x01, 0x01}));
  // A file that is not a profile file changes nothing.
  const fs::path junk = dir / "junk.kbx";
  { FILE* f = std::fopen(junk.c_str(), "w"); std::fputs("junk", f); std::fclose(f); }
  EXPECT_EQ(Run("restore '" + junk.string() + "'").exitCode, 1);
  EXPECT_EQ(EntryOnKeyboard(2, kKeyEsc), (std::vector<uint8_t>{0x01, 0x01, 0x01}));
}

TEST_F(ConfigureCommands, BadCommandLinesAreRefusedBeforeTheKeyboardIsTouched) {
  const char* cases[] = {
      "assign A bogus",     "assign ZZ key:A",       "assign G9 key:A",
      "assign A",           "assign --profile 3 A default", "profile 3",
      "boot-mode",          "macro add",             "macro add x A-sideways 10",
      "macro add x A-down", "macro add x A-down 40001", "macro show 0",
      "macro frobnicate",   "keys extra",
  };
  for (const char* args : cases) EXPECT_EQ(Run(args).exitCode, 64) << args;
  EXPECT_FALSE(fs::exists(dir / "kb.state.unused"));
}

TEST_F(ConfigureCommands, WithoutAKeyboardTheExitCodeSaysSo) {
  EXPECT_EQ(Run("assign A key:B", false).exitCode, 2);
  EXPECT_EQ(Run("profile", false).exitCode, 2);
}

TEST_F(ConfigureCommands, LightingChangesReachTheKeyboardAndReadBack) {
  ASSERT_EQ(Run("lighting --profile 1 --effect 3 --brightness 2 --speed 1 --colour 10A0FF").exitCode, 0);
  const CliRun shown = Run("--json lighting --profile 1");
  ASSERT_EQ(shown.exitCode, 0);
  for (const char* field : {"\"effect\": 3", "\"brightness\": 2", "\"speed\": 1",
                            "\"colour\": \"10A0FF\""})
    EXPECT_NE(shown.out.find(field), std::string::npos) << field << " in " << shown.out;
  for (const char* args : {"lighting --brightness 6", "lighting --direction sideways",
                           "lighting --colour 12345", "lighting --profile"})
    EXPECT_EQ(Run(args).exitCode, 64) << args;
}

TEST_F(ConfigureCommands, AMacroThatDoesNotExistCannotBeAssigned) {
  EXPECT_EQ(Run("assign A macro:7").exitCode, 64);
  EXPECT_EQ(EntryOnKeyboard(0, kKeyA), kKeyA);
}

// An editing command writes the working profile file once, with its edit; one that stops before
// its edit still leaves the file holding what the keyboard holds (`verify` compares the two),
// also when the file was behind the keyboard before it ran.
TEST_F(ConfigureCommands, TheWorkingProfileFollowsTheKeyboardWhenAnEditStopsEarly) {
  const fs::path working = dir / "data" / "NOVA ARC K7" / "$Profile0";
  const fs::path old = dir / "old";
  ASSERT_EQ(Run("assign A key:B").exitCode, 0);
  EXPECT_EQ(Run("verify").exitCode, 0);
  fs::copy_file(working, old);
  ASSERT_EQ(Run("assign A key:C").exitCode, 0);
  EXPECT_EQ(Run("verify").exitCode, 0);
  const struct {
    const char* args;
    int exitCode;
  } cases[] = {{"assign A macro:7", 64}, {"macro delete 9", 1}, {"macro rename 9 x", 1}};
  for (const auto& c : cases) {
    fs::copy_file(old, working, fs::copy_options::overwrite_existing);
    ASSERT_EQ(Run("verify").exitCode, 1) << c.args;  // the file is behind the keyboard
    EXPECT_EQ(Run(c.args).exitCode, c.exitCode) << c.args;
    EXPECT_EQ(Run("verify").exitCode, 0) << c.args;
  }
  // A first edit of a fresh data folder, kept pending, is what the file holds.
  fs::remove(working);
  ASSERT_EQ(Run("assign --no-apply ESC key:B").exitCode, 0);
  EXPECT_NE(Run("keys").out.find("ESC       key:B"), std::string::npos);
  ASSERT_EQ(Run("apply").exitCode, 0);
  EXPECT_EQ(Run("verify").exitCode, 0);
}

}  // namespace
