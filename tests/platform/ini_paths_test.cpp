/*
 * Checks how program and user file paths are built and how settings survive in an ini file. The
 * path tests need no files except for the program folder, whose answer depends on what lies beside
 * the executable. The preference tests go through real files in a scratch folder, some written as
 * raw text and read back through Preferences, others written through Preferences and compared with
 * the exact text on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/paths.h"
#include "platform/preferences.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using keysmith::platform::Preferences;
using keysmith::platform::ProgramFolderFor;
using keysmith::platform::ProgramPaths;
using keysmith::platform::UserPaths;
using keysmith::platform::XdgBaseFolder;
using keysmith::testing::ScratchDir;

TEST(Paths, FileNamesOfTheProgramAndTheUser) {
  const ProgramPaths program{"/opt/k"};
  // The language id becomes four upper-case hex digits padded with zeros, so 0x7 gives
  // Lang0007.ini.
  EXPECT_EQ(program.LanguageFile(0x040A), fs::path("/opt/k/Lang040A.ini"));
  EXPECT_EQ(program.LanguageFile(0x0409), fs::path("/opt/k/Lang0409.ini"));
  EXPECT_EQ(program.LanguageFile(0x7), fs::path("/opt/k/Lang0007.ini"));
  EXPECT_EQ(program.ColourTemplateFile(), fs::path("/opt/k/Skins/UserDengColor_3.userd"));
  EXPECT_EQ(program.MainSkinFile(), fs::path("/opt/k/Skins/Main.ini"));
  EXPECT_EQ(program.HelpFile(), fs::path("/opt/k/Help/index.html"));
  // The two folders differ so that a mix-up shows: all three files below must come from the first
  // one.
  const UserPaths user{"/home/u/.local/share/NOVA ARC K7", "/home/u/.config/NOVA ARC K7"};
  EXPECT_EQ(user.ColourFile(2), fs::path("/home/u/.local/share/NOVA ARC K7/UserDengColor_2.userd"));
  EXPECT_EQ(user.SettingsFile(), fs::path("/home/u/.local/share/NOVA ARC K7/wskb.ini"));
  EXPECT_EQ(user.WorkingProfileFile(), fs::path("/home/u/.local/share/NOVA ARC K7/$Profile0"));
}

TEST(Paths, XdgFoldersIgnoreRelativeValues) {
  EXPECT_EQ(XdgBaseFolder("/x/data", "/home/u", ".local/share"), fs::path("/x/data"));
  // A relative, empty or null value falls back to the home folder joined with the third argument.
  EXPECT_EQ(XdgBaseFolder("rel/data", "/home/u", ".local/share"), fs::path("/home/u/.local/share"));
  EXPECT_EQ(XdgBaseFolder("", "/home/u", ".config"), fs::path("/home/u/.config"));
  EXPECT_EQ(XdgBaseFolder(nullptr, "/home/u", ".config"), fs::path("/home/u/.config"));
}

TEST(Paths, ProgramFolderIsTheExecutablesWhenItHoldsSkins) {
  ScratchDir dir;
  fs::create_directories(dir / "build" / "Skins");
  fs::create_directories(dir / "prefix" / "bin");
  // Skins beside the executable selects its own folder. The bin folder has none, so the answer is
  // share/keysmith next to bin, though that folder was never created.
  EXPECT_EQ(ProgramFolderFor(dir / "build" / "keysmithctl"), dir / "build");
  EXPECT_EQ(ProgramFolderFor(dir / "prefix" / "bin" / "keysmithctl"),
            dir / "prefix" / "share" / "keysmith");
}

TEST(Preferences, NumbersReadOnlyWhenTheyAreNumbers) {
  ScratchDir dir;
  const auto file = dir / "p.ini";
  // Zero is a value, distinct from nullopt. 4294967295 is the largest that fits 32 bits; one more
  // must give nullopt and not wrap to 0. Trailing letters spoil the whole number.
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"0x0409", 0x0409}, {"0X40a", 0x040A}, {"1033", 1033},  {"0", 0},
      {"", std::nullopt}, {"abc", std::nullopt}, {"0x", std::nullopt},
      {"12abc", std::nullopt}, {"-1", std::nullopt}, {"4294967296", std::nullopt},
      {"4294967295", 4294967295u},
  };
  for (const auto& [text, expected] : cases) {
    ScratchDir::Write(file, std::string("[NOVA ARC K7]\ndwLanguageId=") + text + "\n");
    EXPECT_EQ(Preferences(file).ReadNumber("dwLanguageId"), expected) << text;
  }
  EXPECT_EQ(Preferences(dir / "absent.ini").ReadNumber("dwLanguageId"), std::nullopt);
}

TEST(Preferences, WritesCreateTheFolderAndKeepEachOther) {
  ScratchDir dir;
  Preferences prefs(dir / "config" / "NOVA ARC K7" / "preferences.ini");
  ASSERT_TRUE(prefs.WriteNumber("dwLanguageId", 0x0409));
  ASSERT_TRUE(prefs.WriteProfileString("PROFILES", "Flip", "1"));
  ASSERT_TRUE(prefs.WriteProfileString("PROFILES", "PROFILE00", "0"));
  EXPECT_EQ(prefs.ReadNumber("dwLanguageId"), 0x0409u);
  // Key lookup ignores letter case, so "flip" finds Flip; a missing key returns the given default.
  EXPECT_EQ(prefs.GetProfileString("PROFILES", "flip", "0"), "1");
  EXPECT_EQ(prefs.GetProfileString("PROFILES", "Absent", "0"), "0");
  EXPECT_EQ(ScratchDir::Read(prefs.file()),
            "[NOVA ARC K7]\ndwLanguageId=0x0409\n[PROFILES]\nFlip=1\nPROFILE00=0\n");
}

}  // namespace
