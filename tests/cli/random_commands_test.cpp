// Random keysmithctl commands against one emulated keyboard (a state file), each checked against a
// small model of the macros and the key assignments of all three profiles: after every command
// `macro list` and `keys --profile 0..2` show the model, and `verify` passes whenever nothing is
// pending. A second run injects a fault (a lost reply, a refusal, an unplug) at a random frame of
// most commands: a command either succeeds and the model moves, or fails and nothing moves. The
// one exception is documented: a write whose frames went out but did not all land keeps the edit
// pending (it shows, and `apply` lands it), and a restore that did not land keeps the configuration
// from before it pending; either says to run `apply`, which then makes `verify` pass again.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/scratch_dir.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

using CliRun = keysmith::test::CommandRun;
using Keys = std::map<std::string, std::string>;  // key -> function, as `keys` prints them

struct Configuration {
  std::vector<std::string> macros;  // names; a macro's id is its position + 1
  std::array<Keys, 3> keys;
  friend bool operator==(const Configuration&, const Configuration&) = default;
};

struct Model {
  Configuration config;
  int active = 0;
  bool pending = false;  // an edit kept with --no-apply (or after a write that did not land)
};

std::string Describe(const Configuration& c) {
  std::string out = "macros:";
  for (const auto& m : c.macros) out += " " + m;
  for (int p = 0; p < 3; ++p) {
    out += "\nprofile " + std::to_string(p) + ":";
    for (const auto& [key, function] : c.keys[static_cast<size_t>(p)]) out += " " + key + "=" + function;
  }
  return out;
}

// One command, what it does to the model, and whether it is to succeed.
struct Step {
  std::string args;
  std::optional<Model> after;  // nothing: the command is refused and nothing moves
  std::optional<int> backupSlot, restoreSlot;
};

class RandomCommands : public ::testing::Test {
 protected:
  void SetUp() override { fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace); }

  std::string Env(const std::string& faults = {}) const {
    return "XDG_DATA_HOME='" + (dir / "data").string() + "' XDG_CONFIG_HOME='" +
           (dir / "config").string() + "' XDG_RUNTIME_DIR='" + dir.string() + "' " +
           (faults.empty() ? "" : "KEYSMITH_EMU_FAULTS='" + faults + "' ");
  }
  CliRun Run(const std::string& args) {
    return keysmith::test::RunKeysmithctl("--simulate='" + (dir / "kb.state").string() + "' " + args,
                                          Env());
  }
  // stdout and stderr together, with faults.
  CliRun RunWithFaults(const std::string& args, const std::string& faults) {
    return keysmith::test::RunCommand("(KEYSMITH_NO_HIDRAW=1 " + Env(faults) + " '" +
                                      std::string(KEYSMITH_BINARY_DIR) + "/keysmithctl' --simulate='" +
                                      (dir / "kb.state").string() + "' " + args + " 2>&1)");
  }
  std::string BackupFile(int slot) const { return (dir / ("b" + std::to_string(slot) + ".kbx")).string(); }

  // What the keyboard and the stored edits show now.
  Configuration Observe() {
    Configuration c;
    static const std::regex macro(R"re(\{"id": (\d+), "name": "([^"]*)")re");
    const std::string list = Run("--json macro list").out;
    for (std::sregex_iterator m(list.begin(), list.end(), macro), end; m != end; ++m) {
      // Ids are positions: one out of place shows as a name that does not match.
      if (std::stoul((*m)[1]) != c.macros.size() + 1) c.macros.push_back("(id " + (*m)[1].str() + ")");
      c.macros.push_back((*m)[2]);
    }
    static const std::regex key(R"re(\{"key": "([^"]*)", "function": "([^"]*)"\})re");
    for (int p = 0; p < 3; ++p) {
      const std::string keys = Run("--json keys --profile " + std::to_string(p)).out;
      for (std::sregex_iterator m(keys.begin(), keys.end(), key), end; m != end; ++m)
        c.keys[static_cast<size_t>(p)][(*m)[1]] = (*m)[2];
    }
    return c;
  }

  Step NextStep(const Model& model, std::mt19937& random) {
    auto pick = [&](int n) { return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    Step step;
    Model after = model;
    const int count = static_cast<int>(model.config.macros.size());
    const bool noApply = pick(5) == 0;
    const std::string suffix = noApply ? " --no-apply" : "";
    auto edited = [&] {
      after.pending = model.pending || noApply;
      step.after = after;
    };
    switch (pick(10)) {
      case 0:
      case 1: {
        const std::string name = "m" + std::to_string(++names_);
        step.args = "macro add " + name + " A-down 1 A-up 1" + suffix;
        after.config.macros.push_back(name);
        edited();
        break;
      }
      case 2: {
        const int id = 1 + pick(count + 1);  // one past the last: refused
        step.args = "macro delete " + std::to_string(id) + suffix;
        if (id > count) break;
        after.config.macros.erase(after.config.macros.begin() + id - 1);
        for (Keys& keys : after.config.keys) {
          for (auto it = keys.begin(); it != keys.end();) {
            if (it->second.rfind("macro:", 0) == 0) {
              const int played = std::stoi(it->second.substr(6));
              if (played == id) {
                it = keys.erase(it);
                continue;
              }
              if (played > id) it->second = "macro:" + std::to_string(played - 1);
            }
            ++it;
          }
        }
        edited();
        break;
      }
      case 3: {
        if (count == 0) return NextStep(model, random);
        const int id = 1 + pick(count);
        const std::string name = "r" + std::to_string(++names_);
        step.args = "macro rename " + std::to_string(id) + " " + name + suffix;
        after.config.macros[static_cast<size_t>(id - 1)] = name;
        edited();
        break;
      }
      case 4:
      case 5:
      case 6: {
        static const char* const kKeys[] = {"A", "B", "ESC", "F1", "G1", "G9"};
        static const char* const kFunctions[] = {"key:W", "media:3", "fn:2", "mouse:left",
                                                 "stop-macro", "default", "macro"};
        const std::string key = kKeys[pick(6)];
        std::string function = kFunctions[pick(7)];
        bool refused = key == "G9" && function != "default" && function != "macro";
        if (function == "macro") {
          const int id = 1 + pick(count + 1);
          function += ":" + std::to_string(id);
          refused = refused || id > count;
        }
        const int profile = pick(4) - 1;  // -1: the active one
        step.args = "assign " + (profile >= 0 ? "--profile " + std::to_string(profile) + " " : "") +
                    key + " " + function + suffix;
        if (refused) break;
        Keys& keys = after.config.keys[static_cast<size_t>(profile >= 0 ? profile : model.active)];
        if (function == "default") keys.erase(key);
        else keys[key] = function;
        edited();
        break;
      }
      case 7: {
        const int profile = pick(3);
        step.args = "profile " + std::to_string(profile);
        after.active = profile;
        step.after = after;
        break;
      }
      case 8: {
        const int slot = pick(2);
        if (pick(2) == 0 && backups_[static_cast<size_t>(slot)]) {
          step.args = "restore '" + BackupFile(slot) + "'";
          after.config = *backups_[static_cast<size_t>(slot)];
          after.pending = false;
          step.restoreSlot = slot;
        } else {
          step.args = "backup '" + BackupFile(slot) + "'";
          step.backupSlot = slot;
        }
        step.after = after;
        break;
      }
      default:
        step.args = "apply";
        after.pending = false;
        step.after = after;
        break;
    }
    return step;
  }

  // Runs `steps` random commands from `seed`; with faults, most get one at a random frame.
  void RunSequence(unsigned seed, int steps, bool faults) {
    std::mt19937 random(seed);
    Model model;
    ASSERT_EQ(Run("keys").exitCode, 0);  // the working profile, for verify
    int failed = 0, keptPending = 0;
    for (int i = 0; i < steps; ++i) {
      const Step step = NextStep(model, random);
      std::string fault;
      if (faults && std::uniform_int_distribution<int>(0, 4)(random) != 0) {
        static const char* const kKinds[] = {"drop-reply=", "refuse=", "refuse=", "unplug-at="};
        const int kind = std::uniform_int_distribution<int>(0, 3)(random);
        fault = kKinds[kind] + std::to_string(std::uniform_int_distribution<int>(1, 70)(random));
        if (kind == 1) fault += ":FF";
        if (kind == 2) fault += ":FE";
      }
      SCOPED_TRACE("step " + std::to_string(i) + ": " + step.args + (fault.empty() ? "" : " with " + fault));
      const CliRun r = RunWithFaults(step.args, fault);
      const Configuration seen = Observe();
      if (r.exitCode == 0) {
        ASSERT_TRUE(step.after) << "a refused command succeeded:\n" << r.out;
        ASSERT_EQ(seen, step.after->config) << r.out << Describe(seen) << "\nexpected\n"
                                            << Describe(step.after->config);
        model = *step.after;
        if (step.backupSlot) backups_[static_cast<size_t>(*step.backupSlot)] = model.config;
      } else {
        ++failed;
        if (!fault.empty() && step.after && seen == step.after->config && !(seen == model.config)) {
          // Frames went out and not all landed: the edit is kept pending, and said so.
          ASSERT_TRUE(r.out.find("keysmithctl apply") != std::string::npos) << r.out;
          model = *step.after;
          model.pending = true;
          ++keptPending;
        } else {
          ASSERT_EQ(seen, model.config) << r.out << Describe(seen) << "\nexpected (nothing moved)\n"
                                        << Describe(model.config);
        }
        if (fault.empty()) {
          ASSERT_FALSE(step.after) << "a valid command failed:\n" << r.out;
          ASSERT_NE(r.exitCode, 3) << r.out;
        }
      }
      if (step.args.rfind("profile ", 0) == 0) {
        ASSERT_EQ(Run("profile").out, "active profile: " + std::to_string(model.active) + "\n");
      }
      if (!model.pending) {
        const CliRun verify = Run("verify");
        if (verify.exitCode != 0) {
          // Only after a write that did not land, which said to apply; the apply lands it.
          ASSERT_NE(r.exitCode, 0) << verify.out;
          ASSERT_TRUE(r.out.find("keysmithctl apply") != std::string::npos) << r.out << verify.out;
          model.pending = true;
        }
      }
      if (model.pending && r.exitCode != 0) {
        ASSERT_EQ(Run("apply").exitCode, 0);
        model.pending = false;
        ASSERT_EQ(Observe(), model.config);
      }
      if (!model.pending) {
        ASSERT_EQ(Run("verify").exitCode, 0) << Run("verify").out;
      }
    }
    RecordProperty("failed", failed);
    RecordProperty("keptPending", keptPending);
    std::printf("%d commands, %d failed, %d kept their edit pending\n", steps, failed, keptPending);
    if (faults) {
      EXPECT_GT(failed, steps / 4);  // the faults did bite
    }
  }

  keysmith::testing::ScratchDir scratch;
  const fs::path& dir = scratch.path();
  int names_ = 0;
  std::array<std::optional<Configuration>, 2> backups_;
};

TEST_F(RandomCommands, EveryCommandKeepsTheModelOfAllThreeProfiles) { RunSequence(7, 120, false); }

TEST_F(RandomCommands, AFaultAnywhereFailsTheCommandAndMovesNothing) { RunSequence(11, 120, true); }

}  // namespace
