// keysmithctl against an emulated keyboard that misbehaves (KEYSMITH_EMU_FAULTS) and a data folder
// that cannot be written: no failure is reported as success, and a failed command leaves the
// stored configuration and any pending edit as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "emu/emulated_keyboard.h"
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

class FaultCommands : public ::testing::Test {
 protected:
  // The folder is also the runs' XDG_RUNTIME_DIR (the device session lock), which only counts
  // when private to its owner.
  void SetUp() override { fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace); }

  // Environment words for a run whose data, preferences and keyboard state live in `home`.
  std::string Env(const fs::path& home, const std::string& more = {}) const {
    return "XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CONFIG_HOME='" +
           (home / "config").string() + "' XDG_RUNTIME_DIR='" + dir.string() + "' " + more;
  }
  static std::string Faults(const std::string& faults) {
    return faults.empty() ? std::string() : "KEYSMITH_EMU_FAULTS='" + faults + "'";
  }
  CliRun Run(const fs::path& home, const std::string& args, const std::string& faults = {}) {
    return keysmith::test::RunKeysmithctl(
        "--simulate='" + (home / "kb.state").string() + "' " + args, Env(home, Faults(faults)));
  }
  // The command codes of the frames `args` sends in `home`, in order, from a run on a copy.
  std::vector<int> FramesOf(const fs::path& home, const std::string& args) {
    const fs::path copy = dir / "copy";
    const fs::path log = dir / "frames.log";
    fs::remove_all(copy);
    fs::remove(log);
    fs::copy(home, copy, fs::copy_options::recursive);
    keysmith::test::RunKeysmithctl("--simulate='" + (copy / "kb.state").string() + "' " + args,
                                   Env(copy, "KEYSMITH_FRAME_LOG='" + log.string() + "'"));
    std::vector<int> commands;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("OUT ", 0) == 0) commands.push_back(std::stoi(line.substr(10, 2), nullptr, 16));
    return commands;
  }
  // Frame numbers (from 1) of the first and the last frame of a command.
  static std::string First(const std::vector<int>& frames, int code) {
    for (size_t i = 0; i < frames.size(); ++i)
      if (frames[i] == code) return std::to_string(i + 1);
    ADD_FAILURE() << "no frame of command " << code;
    return "1";
  }
  static std::string Last(const std::vector<int>& frames, int code) {
    for (size_t i = frames.size(); i > 0; --i)
      if (frames[i - 1] == code) return std::to_string(i);
    ADD_FAILURE() << "no frame of command " << code;
    return "1";
  }
  static std::string Plus(const std::string& n, int k) { return std::to_string(std::stoi(n) + k); }

  keysmith::testing::ScratchDir scratch;
  const fs::path& dir = scratch.path();
};

constexpr int kReadKeyTable = 7, kWriteKeyTable = 8, kReadMacroImage = 9, kWriteMacroImage = 10;
constexpr int kWriteParameters = 6;

// A keyboard that answers late, loses a reply or refuses a read while the configuration is read:
// exit 3 and nothing changes, neither on the keyboard nor in what is stored.
TEST_F(FaultCommands, ASlowOrSilentKeyboardDuringAnEditChangesNothing) {
  const fs::path home = dir / "k";
  ASSERT_EQ(Run(home, "macro add one A-down 10 A-up 10").exitCode, 0);
  ASSERT_EQ(Run(home, "macro add two B-down 10 B-up 10").exitCode, 0);
  ASSERT_EQ(Run(home, "assign A macro:2").exitCode, 0);
  const std::string keyboard = ReadFile(home / "kb.state");
  const std::string edit = "macro add three C-down 10 C-up 10";
  const auto frames = FramesOf(home, edit);
  const std::string faults[] = {"latency=400", "drop-reply=" + Plus(First(frames, kReadKeyTable), 3),
                                "refuse=" + First(frames, kReadMacroImage) + ":FE"};
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault);
    const CliRun r = Run(home, edit, fault);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_FALSE(Has(r.out, "applied")) << r.out;
    EXPECT_EQ(ReadFile(home / "kb.state"), keyboard);
    const CliRun list = Run(home, "--json macro list");
    EXPECT_TRUE(Has(list.out, "\"one\"") && Has(list.out, "\"two\"")) << list.out;
    EXPECT_FALSE(Has(list.out, "three")) << list.out;
    EXPECT_EQ(Run(home, "apply").out, "nothing to apply\n");
  }
  EXPECT_EQ(Run(home, "verify").exitCode, 0);
  EXPECT_TRUE(Has(Run(home, "keys").out, "macro:2"));
  // verify neither: a lost reply is no answer, not a difference.
  const auto verifyFrames = FramesOf(home, "verify");
  EXPECT_EQ(Run(home, "verify", "drop-reply=" + Plus(First(verifyFrames, kReadKeyTable), 2)).exitCode, 3);
}

// A write that is refused, lost or cut off by an unplug, in the macro image or in a key table:
// exit 3, never "applied"; the edit stays pending and the next apply brings it to the keyboard.
TEST_F(FaultCommands, AWriteThatDoesNotLandExitsThreeAndKeepsTheEditPending) {
  struct Command {
    std::string args;
    std::string setUp;  // run first, without faults
    std::string check;  // a command whose output shows the edit
    std::function<bool(const std::string&)> shows;
  };
  const Command commands[] = {
      {"macro add three C-down 10 C-up 10", "", "macro list",
       [](const std::string& out) { return Has(out, "three"); }},
      {"macro delete 1", "", "macro list",
       [](const std::string& out) { return Has(out, "two") && !Has(out, "one"); }},
      {"assign ESC key:B", "", "keys", [](const std::string& out) { return Has(out, "ESC       key:B"); }},
      {"apply", "assign --no-apply F1 key:C", "keys",
       [](const std::string& out) { return Has(out, "F1        key:C"); }},
  };
  using FaultOf = std::function<std::string(const std::vector<int>&)>;
  const std::pair<const char*, FaultOf> faults[] = {
      {"image frame refused", [](const auto& f) { return "refuse=" + First(f, kWriteMacroImage) + ":FF"; }},
      {"table frame lost", [](const auto& f) { return "drop-reply=" + First(f, kWriteKeyTable); }},
      {"unplugged at the last table frame",
       [](const auto& f) { return "unplug-at=" + Last(f, kWriteKeyTable); }},
  };
  int n = 0;
  for (const auto& c : commands) {
    for (const auto& [name, faultOf] : faults) {
      SCOPED_TRACE(c.args + ": " + name);
      const fs::path home = dir / ("k" + std::to_string(n++));
      ASSERT_EQ(Run(home, "macro add one A-down 10 A-up 10").exitCode, 0);
      ASSERT_EQ(Run(home, "macro add two B-down 10 B-up 10").exitCode, 0);
      if (!c.setUp.empty()) {
        ASSERT_EQ(Run(home, c.setUp).exitCode, 0);
      }
      const CliRun r = Run(home, c.args, faultOf(FramesOf(home, c.args)));
      EXPECT_EQ(r.exitCode, 3);
      EXPECT_FALSE(Has(r.out, "applied")) << r.out;
      EXPECT_TRUE(c.shows(Run(home, c.check).out));  // still pending
      EXPECT_EQ(Run(home, "apply").exitCode, 0);
      EXPECT_EQ(Run(home, "verify").exitCode, 0);
      EXPECT_TRUE(c.shows(Run(home, c.check).out));  // now from the keyboard
    }
  }
}

// A restore that does not land, or whose macros do not fit, changes nothing stored: the pending
// edit stays and the next apply still works.
TEST_F(FaultCommands, ARestoreThatFailsKeepsThePendingEdit) {
  const fs::path home = dir / "k";
  ASSERT_EQ(Run(home, "macro add one A-down 10 A-up 10").exitCode, 0);
  const std::string good = (dir / "good.kbx").string();
  const std::string big = (dir / "big.kbx").string();
  ASSERT_EQ(Run(home, "backup '" + good + "'").exitCode, 0);
  std::string actions;
  for (int i = 0; i < 600; ++i) actions += " A-down 1 A-up 1";
  ASSERT_EQ(Run(home, "macro add big" + actions + " --no-apply").exitCode, 0);
  ASSERT_EQ(Run(home, "backup '" + big + "'").exitCode, 0);
  ASSERT_EQ(Run(home, "macro delete 2 --no-apply").exitCode, 0);
  ASSERT_EQ(Run(home, "assign --no-apply ESC key:B").exitCode, 0);
  const auto frames = FramesOf(home, "restore '" + good + "'");
  struct Case {
    std::string file, fault;
    int exitCode;
  };
  const Case cases[] = {
      {big, "", 1},
      {good, "refuse=" + First(frames, kWriteMacroImage) + ":FF", 3},
      {good, "unplug-at=" + Last(frames, kWriteKeyTable), 3},
      {good, "latency=400", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + c.fault);
    const CliRun r = Run(home, "restore '" + c.file + "'", c.fault);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_FALSE(Has(r.out, "restored")) << r.out;
    EXPECT_TRUE(Has(Run(home, "keys").out, "ESC       key:B"));
    const CliRun list = Run(home, "macro list");
    EXPECT_TRUE(Has(list.out, "one") && !Has(list.out, "big")) << list.out;
  }
  EXPECT_EQ(Run(home, "apply").exitCode, 0);
  EXPECT_EQ(Run(home, "verify").exitCode, 0);
  EXPECT_EQ(Run(home, "restore '" + good + "'").exitCode, 0);
  EXPECT_FALSE(Has(Run(home, "keys").out, "ESC"));
}

// Lighting and per-key colours: a write the keyboard refuses or that an unplug cuts off gives
// exit 3 and no values printed as if the keyboard held them.
TEST_F(FaultCommands, LightingAndColourWritesThatDoNotLandExitThree) {
  struct Case {
    std::string args;
    std::function<std::string(const std::vector<int>&)> faultOf;
  };
  const Case cases[] = {
      {"lighting --effect 4",
       [](const auto& f) { return "refuse=" + Last(f, kWriteParameters) + ":FF"; }},
      {"lighting --effect 4 --brightness 2",
       [](const auto& f) { return "unplug-at=" + Last(f, kWriteParameters); }},
      {"colours set ESC 10,20,30", [](const auto& f) { return "unplug-at=" + std::to_string(f.size()); }},
      {"colours base 1,2,3", [](const auto& f) { return "refuse=" + std::to_string(f.size()) + ":FE"; }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const fs::path home = dir / ("k" + std::to_string(n++));
    fs::create_directories(home);
    const auto frames = FramesOf(home, c.args);
    ASSERT_FALSE(frames.empty());
    const CliRun r = Run(home, c.args, c.faultOf(frames));
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Run(home, c.args).exitCode, 0);
  }
}

// What cannot be stored is reported with exit 1: a working profile that is a folder, a disk
// that is full (a file-size limit), a colour file that is a folder. Nothing says "stored".
TEST_F(FaultCommands, StoringThatFailsIsReportedNotStored) {
  const std::string dataName = "NOVA ARC K7";
  {
    const fs::path home = dir / "folder";
    fs::create_directories(home / "data" / dataName / "$Profile0");
    const std::string backup = (dir / "b.kbx").string();
    const std::vector<std::string> commands = {"keys", "backup '" + backup + "'", "assign ESC key:B",
                                               "assign --no-apply ESC key:B",
                                               "macro add m A-down 1 A-up 1 --no-apply"};
    for (const std::string& args : commands) {
      const CliRun r = Run(home, args);
      EXPECT_EQ(r.exitCode, 1) << args;
      EXPECT_FALSE(Has(r.out, "stored") || Has(r.out, "applied")) << args << ": " << r.out;
    }
  }
  {
    // A full disk: writes beyond 8 KiB fail (the working profile file is 32 KiB).
    const fs::path home = dir / "full";
    const auto limited = [&](const std::string& args) {
      return keysmith::test::RunKeysmithctl(
          "--simulate " + args,
          Env(home, "sh -c 'trap \"\" XFSZ; ulimit -f 16; exec \"$0\" \"$@\"'"));
    };
    const CliRun keys = limited("keys");
    EXPECT_EQ(keys.exitCode, 1);
    ASSERT_EQ(Run(home, "assign --no-apply ESC key:B").exitCode, 0);
    for (const char* args : {"assign --no-apply F1 key:C", "macro add m A-down 1 A-up 1 --no-apply"}) {
      const CliRun r = limited(args);
      EXPECT_EQ(r.exitCode, 1) << args;
      EXPECT_FALSE(Has(r.out, "stored")) << args << ": " << r.out;
    }
    const std::string keysAfter = Run(home, "keys").out;
    EXPECT_TRUE(Has(keysAfter, "ESC       key:B") && !Has(keysAfter, "F1")) << keysAfter;
    EXPECT_EQ(Run(home, "macro list").out, "no macros\n");
  }
  {
    const fs::path home = dir / "colours";
    ASSERT_EQ(Run(home, "colours show").exitCode, 0);
    const fs::path colourFile = home / "data" / dataName / "UserDengColor_0.userd";
    ASSERT_TRUE(fs::exists(colourFile));
    fs::remove(colourFile);
    fs::create_directory(colourFile);
    for (const char* args : {"colours rename Foo", "colours base 1,2,3", "colours colour 1,2,3",
                             "colours slot 2", "colours tool 1", "colours set ESC 1,2,3"}) {
      const CliRun r = Run(home, args);
      EXPECT_EQ(r.exitCode, 1) << args << ": " << r.out;
    }
  }
}

// Twenty runs on one state file at the same time each add a macro: all twenty remain. A state
// file that is a symbolic link stays one; a state file that cannot be saved gives exit 1.
TEST_F(FaultCommands, TheStateFileKeepsEveryRunsChanges) {
  const fs::path home = dir / "k";
  fs::create_directories(home);
  const std::string run = "KEYSMITH_NO_HIDRAW=1 " + Env(home) + " '" + KEYSMITH_BINARY_DIR +
                          "/keysmithctl' --simulate='" + (home / "kb.state").string() + "'";
  const CliRun all = keysmith::test::RunCommand(
      "for i in $(seq 1 20); do " + run + " macro add m$i A-down 1 A-up 1 >/dev/null & done; wait");
  ASSERT_EQ(all.exitCode, 0);
  const std::string list = Run(home, "--json macro list").out;
  for (int i = 1; i <= 20; ++i)
    EXPECT_TRUE(Has(list, "\"m" + std::to_string(i) + "\"")) << i << ": " << list;
  EXPECT_EQ(Run(home, "verify").exitCode, 0);

  const fs::path target = dir / "target.state";
  fs::copy_file(home / "kb.state", target);
  fs::remove(home / "kb.state");
  fs::create_symlink(target, home / "kb.state");
  ASSERT_EQ(Run(home, "macro add linked A-down 1 A-up 1").exitCode, 0);
  EXPECT_TRUE(fs::is_symlink(home / "kb.state"));
  EXPECT_TRUE(Has(ReadFile(target), "keysmith-emulator-state 1"));
  EXPECT_TRUE(Has(Run(home, "macro list").out, "linked"));
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_FALSE(Has(e.path().filename().string(), ".tmp-")) << e.path();

  const CliRun unsaved = keysmith::test::RunKeysmithctl(
      "--simulate='" + (dir / "missing" / "kb.state").string() + "' status", Env(home));
  EXPECT_EQ(unsaved.exitCode, 1);
}

TEST_F(FaultCommands, ABadFaultListStopsBeforeAnythingIsSent) {
  const fs::path home = dir / "k";
  fs::create_directories(home);
  for (const char* faults : {"latency=x", "refuse=3:GG", "unplug-at=0", "drop-reply=1,,"}) {
    const CliRun r = Run(home, "macro add m A-down 1 A-up 1", faults);
    EXPECT_EQ(r.exitCode, 1) << faults;
    EXPECT_EQ(r.out, "") << faults;
  }
  EXPECT_FALSE(fs::exists(home / "kb.state"));
  EXPECT_EQ(Run(home, "status", "latency=0").exitCode, 0);
}

// G1 to G9 reach the keyboard and come back; a keyboard whose table has no position for a G key
// gets exit 1 instead of "applied".
TEST_F(FaultCommands, GKeysWorkEndToEndAndAKeyWithoutAPositionIsRefused) {
  const fs::path home = dir / "k";
  ASSERT_EQ(Run(home, "macro add one A-down 10 A-up 10").exitCode, 0);
  ASSERT_EQ(Run(home, "assign --profile 1 G1 media:3").exitCode, 0);
  ASSERT_EQ(Run(home, "assign G9 macro:1").exitCode, 0);
  EXPECT_TRUE(Has(Run(home, "keys --profile 1").out, "G1        media:3"));
  EXPECT_TRUE(Has(Run(home, "keys").out, "G9        macro:1"));
  EXPECT_EQ(Run(home, "verify").exitCode, 0);

  // The same keyboard without G-key positions in its table.
  keysmith::emu::EmulatedKeyboard kb;
  std::string error;
  ASSERT_TRUE(kb.LoadState((home / "kb.state").string(), &error)) << error;
  kb.WithFirmware([](keysmith::emu::Firmware& f) {
    auto table = f.defaultKeyTable();
    for (size_t i = 0; i + 2 < table.size(); i += 3)
      if (table[i] == 0x06 && table[i + 1] == 0xA2) table[i] = table[i + 1] = table[i + 2] = 0;
  });
  ASSERT_TRUE(kb.SaveState((home / "kb.state").string(), &error)) << error;
  const CliRun r = Run(home, "assign G2 media:4");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(Has(r.out, "applied")) << r.out;
}

}  // namespace
