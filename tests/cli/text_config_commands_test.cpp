// keysmithctl export, check, diff and import against the emulated keyboard: a complete keyboard
// of each variant against its golden file, lossless round trips on random configurations (a fixed
// list of seeds), and diff and import --dry-run never writing (the frame log).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "emu/emulated_keyboard.h"
#include "model/macro_image.h"
#include "storage/user_data_files.h"
#include "support/run_command.h"
#include "support/scratch_dir.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;
using keysmith::test::CommandRun;

const fs::path kGolden = fs::path(KEYSMITH_TEST_DATA) / "text";
// Commands that change the keyboard: device state, parameters, key tables, macros, key colours.
const std::set<int> kWriteCommands = {4, 6, 8, 10, 17};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

class TextConfigCommands : public ::testing::Test {
 protected:
  // The folder is also the runs' XDG_RUNTIME_DIR, which only counts when private to its owner.
  void SetUp() override { fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace); }

  std::string Env(const std::string& more = {}) const {
    return "XDG_DATA_HOME='" + (dir / "data").string() + "' XDG_CONFIG_HOME='" +
           (dir / "config").string() + "' XDG_RUNTIME_DIR='" + dir.string() + "' " + more;
  }
  CommandRun Run(const std::string& args, const std::string& env = {}) {
    return keysmith::test::RunKeysmithctl("--simulate='" + state.string() + "' " + args, Env(env));
  }
  // Standard error as well as standard output.
  CommandRun RunBoth(const std::string& args) {
    return keysmith::test::RunCommand("( KEYSMITH_NO_HIDRAW=1 " + Env() + " '" +
                                      std::string(KEYSMITH_BINARY_DIR) + "/keysmithctl' --simulate='" +
                                      state.string() + "' " + args + " 2>&1 )");
  }
  // The command codes of the output reports a run sent.
  std::vector<int> Frames(const std::string& args, int* exitCode = nullptr) {
    const fs::path log = dir / "frames.log";
    fs::remove(log);
    const CommandRun run = Run(args, "KEYSMITH_FRAME_LOG='" + log.string() + "'");
    if (exitCode) *exitCode = run.exitCode;
    std::vector<int> commands;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("OUT ", 0) == 0) commands.push_back(std::stoi(line.substr(10, 2), nullptr, 16));
    return commands;
  }
  static bool Writes(const std::vector<int>& frames) {
    for (int c : frames)
      if (kWriteCommands.count(c)) return true;
    return false;
  }

  void WithKeyboard(const std::function<void(keysmith::emu::Firmware&)>& change) {
    keysmith::emu::EmulatedKeyboard kb;
    std::string error;
    if (fs::exists(state)) {
      ASSERT_TRUE(kb.LoadState(state.string(), &error)) << error;
    }
    kb.WithFirmware(change);
    ASSERT_TRUE(kb.SaveState(state.string(), &error)) << error;
  }
  void FreshKeyboard(keysmith::device::KeyboardVariant variant) {
    keysmith::emu::EmulatedKeyboard kb(variant);
    std::string error;
    ASSERT_TRUE(kb.SaveState(state.string(), &error)) << error;
  }
  keysmith::storage::UserDataFiles Files() {
    return keysmith::storage::UserDataFiles({dir / "data" / "NOVA ARC K7", dir / "config" / "NOVA ARC K7"}, {});
  }

  // A random configuration: key tables, macros, lighting, active profile and colour files.
  void Randomise(std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto pick = [&](std::uint32_t n) { return static_cast<int>(random() % n); };
    WithKeyboard([&](keysmith::emu::Firmware& f) {
      // Macros: up to five, of keys A to L, delays in steps of 10 ms.
      keysmith::model::MacroList macros;
      const int count = pick(6);
      for (int i = 0; i < count; ++i) {
        keysmith::model::MacroRecord m;
        m.id = static_cast<std::uint16_t>(i + 1);
        m.name = u"m" + std::u16string(1, static_cast<char16_t>(u'a' + pick(26))) +
                 std::u16string(1, static_cast<char16_t>(u'0' + i));
        m.repeatCount = static_cast<std::uint8_t>(1 + pick(255));
        for (int a = pick(7); a > 0; --a)
          m.actions.push_back({static_cast<std::uint32_t>(pick(4001) * 10),
                               static_cast<keysmith::model::KeyId>(0x01E + pick(12)),
                               static_cast<std::uint16_t>(pick(2))});
        macros.push_back(m);
      }
      const auto size = keysmith::model::MacroImageSizes(macros).full;
      const auto image = keysmith::model::BuildMacroImage(macros, size, true);
      ASSERT_TRUE(image);
      std::fill(f.macroSpace().begin(), f.macroSpace().end(), 0);
      std::copy(image->begin(), image->end(), f.macroSpace().begin());
      // Key tables: a few keys of each profile take another key's default function, a mouse or
      // wheel function, no function, a function key, stop-macro or a macro. G9 only ever a macro.
      const auto defaults = f.defaultKeyTable();
      const auto g = f.geometry();
      std::vector<std::size_t> keys;  // positions whose default names a key or G key
      for (std::size_t i = 0; i < g.keyCount; ++i)
        if (defaults[3 * i] == 0x02 || defaults[3 * i] == 0x03 || defaults[3 * i] == 0x06) keys.push_back(i);
      for (int p = 0; p < 3; ++p) {
        auto table = f.keyTable(p);
        std::copy(defaults.begin(), defaults.begin() + static_cast<long>(table.size()), table.begin());
        for (int n = pick(12); n > 0; --n) {
          const std::size_t i = keys[static_cast<std::size_t>(pick(static_cast<std::uint32_t>(keys.size())))];
          const std::size_t other = keys[static_cast<std::size_t>(pick(static_cast<std::uint32_t>(keys.size())))];
          std::vector<std::uint8_t> e(defaults.begin() + static_cast<long>(3 * other),
                                      defaults.begin() + static_cast<long>(3 * other + 3));
          switch (pick(7)) {
            case 0: e = {0x01, 0x01, 0x01}; break;
            case 1: e = {0x01, 0x05, 0xFF}; break;
            case 2: e = {0x00, 0x00, 0x00}; break;
            case 3: e = {0x05, 0x05, static_cast<std::uint8_t>(pick(11))}; break;
            case 4: e = {0x05, 0x02, 0x00}; break;
            case 5:
              if (count > 0) e = {0x05, 0x01, static_cast<std::uint8_t>(pick(static_cast<std::uint32_t>(count)))};
              break;
            default: break;
          }
          if (e[0] == 0x06) continue;  // a G key acting as a G key is no function of its own
          const bool g9 = defaults[3 * i] == 0x06 && defaults[3 * i + 2] == 9;
          if (g9 && e[0] != 0x05) continue;
          if (g9 && e[1] != 0x01) continue;
          std::copy(e.begin(), e.end(), table.begin() + static_cast<long>(3 * i));
        }
        // Lighting: an offered effect and values in range.
        auto block = f.parameters().subspan(static_cast<std::size_t>(p) * 42, 42);
        static constexpr std::uint8_t kEffects[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20};
        block[0] = kEffects[pick(sizeof kEffects)];
        block[1] = static_cast<std::uint8_t>(pick(6));
        block[2] = static_cast<std::uint8_t>(pick(5));
        block[3] = pick(2) ? 0xFF : 0x00;
        block[4] = static_cast<std::uint8_t>(pick(2));
        for (int c = 5; c < 8; ++c) block[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(pick(256));
        block[15] = static_cast<std::uint8_t>(pick(4));
        block[17] = static_cast<std::uint8_t>(pick(4));
      }
      f.SetActiveProfile(static_cast<std::uint8_t>(pick(3)));
    });
    // Colour files: the slot in force and a few values of a few slots.
    auto files = Files();
    for (int p = 0; p < 3; ++p) {
      auto c = files.ReadColourFile(p);
      c.slot = pick(10);
      for (int n = pick(4); n > 0; --n) {
        auto& slot = c.slotFiles[static_cast<std::size_t>(pick(10))];
        slot.name = "s" + std::to_string(pick(1000));
        slot.colours = {pick(2), static_cast<std::uint32_t>(random() & 0xFFFFFF), static_cast<std::uint32_t>(random() & 0xFFFFFF)};
        for (int k = pick(5); k > 0; --k)
          slot.keys[static_cast<std::size_t>(pick(keysmith::storage::kColourKeyCount))] = {
              static_cast<std::uint32_t>(random() & 0xFFFFFF), pick(2) == 1};
      }
      ASSERT_TRUE(files.WriteColourFile(p, c));
    }
  }

  keysmith::testing::ScratchDir scratch;
  const fs::path& dir = scratch.path();
  const fs::path state = dir / "kb.state";
};

// export -> import -> export gives the same bytes and the import sends nothing but reads; after
// the keyboard changed, importing the first export brings every setting back; a .kbx -> text ->
// import -> backup gives the .kbx back byte for byte.
TEST_F(TextConfigCommands, RandomConfigurationsRoundTripWithoutLoss) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    fs::remove_all(dir / "data");
    fs::remove(state);
    ASSERT_EQ(Run("export").exitCode, 0);  // makes the data folder
    Randomise(seed);
    const fs::path a = dir / "a.conf", b = dir / "b.conf";
    ASSERT_EQ(Run("export '" + a.string() + "'").exitCode, 0);
    int rc = -1;
    const auto frames = Frames("import '" + a.string() + "'", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(Writes(frames)) << "an import of an export wrote to the keyboard";
    ASSERT_EQ(Run("export '" + b.string() + "'").exitCode, 0);
    EXPECT_EQ(ReadFile(b), ReadFile(a));

    const fs::path k1 = dir / "k1.kbx", k2 = dir / "k2.kbx", t = dir / "k1.conf";
    ASSERT_EQ(Run("backup '" + k1.string() + "'").exitCode, 0);
    const CommandRun text = Run("export-text '" + k1.string() + "'");
    ASSERT_EQ(text.exitCode, 0);
    WriteFile(t, text.out);
    Randomise(seed + 100);
    ASSERT_EQ(Run("import '" + t.string() + "'").exitCode, 0);
    ASSERT_EQ(Run("backup '" + k2.string() + "'").exitCode, 0);
    EXPECT_EQ(ReadFile(k2), ReadFile(k1));

    ASSERT_EQ(Run("import '" + a.string() + "'").exitCode, 0);
    EXPECT_EQ(Run("diff '" + a.string() + "'").exitCode, 0);
    ASSERT_EQ(Run("export '" + b.string() + "'").exitCode, 0);
    EXPECT_EQ(ReadFile(b), ReadFile(a));
  }
}

// A complete keyboard of each variant, made from the golden files of each kind of setting on a
// fresh keyboard whose colour files were emptied, exports as its golden file.
TEST_F(TextConfigCommands, CompleteKeyboardOfEachVariantExportsAsItsGoldenFile) {
  using keysmith::device::KeyboardVariant;
  for (auto [variant, golden] : {std::pair{KeyboardVariant::first, "keyboard-first.conf"},
                                 std::pair{KeyboardVariant::second, "keyboard-second.conf"}}) {
    SCOPED_TRACE(golden);
    fs::remove_all(dir / "data");
    FreshKeyboard(variant);
    ASSERT_EQ(Run("export").exitCode, 0);
    for (int p = 0; p < 3; ++p) WriteFile(Files().ColourFile(p), "");
    for (const char* kind : {"keys", "macros", "lighting", "colours", "active"})
      ASSERT_EQ(Run("import '" + (kGolden / (std::string(kind) + ".conf")).string() + "'").exitCode, 0) << kind;
    // A key only the second variant's key table has a position for.
    const fs::path second = kGolden / "second-variant.conf";
    const CommandRun extra = RunBoth("import '" + second.string() + "'");
    if (variant == KeyboardVariant::second) {
      ASSERT_EQ(extra.exitCode, 0) << extra.out;
    } else {
      EXPECT_EQ(extra.exitCode, 65);
      EXPECT_NE(extra.out.find(second.string() + ":5:3: this keyboard has no 0x130 (its key table has no position for it)\n"),
                std::string::npos) << extra.out;
    }
    const CommandRun out = Run("export");
    ASSERT_EQ(out.exitCode, 0);
    // KEYSMITH_UPDATE_GOLDEN=1 rewrites the golden file (review the change before committing it).
    if (std::getenv("KEYSMITH_UPDATE_GOLDEN")) WriteFile(kGolden / golden, out.out);
    EXPECT_EQ(out.out, ReadFile(kGolden / golden));
    EXPECT_EQ(Run("check '" + (kGolden / golden).string() + "'").exitCode, 0);
  }
}

// diff and import --dry-run list what would change and never write; a file with errors changes
// nothing and exits 65 with every error as FILE:LINE:COL: message.
TEST_F(TextConfigCommands, DiffAndDryRunNeverWrite) {
  ASSERT_EQ(Run("export").exitCode, 0);
  const fs::path lighting = kGolden / "lighting.conf";
  int rc = -1;
  auto frames = Frames("diff '" + lighting.string() + "'", &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_FALSE(Writes(frames));
  EXPECT_NE(Run("diff '" + lighting.string() + "'").out.find("lighting 1: brightness 4 -> 5\n"),
            std::string::npos);
  frames = Frames("import --dry-run '" + lighting.string() + "'", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_FALSE(Writes(frames));
  EXPECT_EQ(Run("diff '" + lighting.string() + "'").exitCode, 1);  // still to do

  const fs::path broken = dir / "broken.conf";
  WriteFile(broken, "[lighting 1]\nbrightness = 9\n[profile 0]\n  CAPSLOCK = key:A\n");
  frames = Frames("import '" + broken.string() + "'", &rc);
  EXPECT_EQ(rc, 65);
  EXPECT_FALSE(Writes(frames));
  const CommandRun check = RunBoth("check '" + broken.string() + "'");
  EXPECT_EQ(check.exitCode, 65);
  const std::string b = broken.string();
  EXPECT_NE(check.out.find(b + ":2:14: brightness 9 is out of range (0 to 5)\n" + b +
                           ":4:3: unknown key 'CAPSLOCK'; did you mean CAPS?"),
            std::string::npos)
      << check.out;
}

// A keyboard that does not take a write ends the import with exit 3, and nothing after the
// failed write is sent.
TEST_F(TextConfigCommands, AKeyboardThatFailsEndsTheImportWithExit3) {
  ASSERT_EQ(Run("export").exitCode, 0);
  const fs::path file = dir / "two.conf";
  WriteFile(file, "[lighting 0]\nbrightness = 1\n[lighting 1]\nbrightness = 2\n");
  const auto frames = Frames("import '" + file.string() + "'");
  // Refuse the first parameter write: profile 0's brightness.
  std::size_t first = 0;
  while (first < frames.size() && frames[first] != 6) ++first;
  ASSERT_LT(first, frames.size());
  fs::remove(state);
  ASSERT_EQ(Run("export").exitCode, 0);
  const fs::path log = dir / "failed.log";
  const CommandRun run = Run("import '" + file.string() + "'",
                             "KEYSMITH_EMU_FAULTS='refuse=" + std::to_string(first + 1) +
                                 ":ff' KEYSMITH_FRAME_LOG='" + log.string() + "'");
  EXPECT_EQ(run.exitCode, 3);
  int parameterWrites = 0;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("OUT ", 0) == 0 && std::stoi(line.substr(10, 2), nullptr, 16) == 6) ++parameterWrites;
  EXPECT_EQ(parameterWrites, 1);  // profile 1's brightness was not sent
  EXPECT_EQ(Run("diff '" + file.string() + "'").exitCode, 1);
}

}  // namespace
