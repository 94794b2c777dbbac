/*
 * Checks how a locale name becomes a Windows language identifier, and how the language files use
 * such an identifier to pick a text. The fixture writes two small language files and a preferences
 * path into a scratch folder and supplies the system language through a callback, so a test can
 * change it at any time. The first choice is stored in the preferences and wins from then on,
 * while the texts themselves are read from disk again on each lookup.
 */
#include "storage/language.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace {

using keysmith::platform::Preferences;
using keysmith::platform::ProgramPaths;
using keysmith::storage::LanguageFiles;
using keysmith::storage::LanguageIdFromLocale;
using keysmith::testing::ScratchDir;

TEST(LanguageIdFromLocale, MapsLocaleNamesToWindowsIdentifiers) {
  // Encoding and modifier do not affect the result. An unlisted territory falls back to its
  // language, as en_NG gives 0x0409, while an unknown language or a single letter gives 0.
  const std::pair<const char*, std::uint16_t> cases[] = {
      {"en_US.UTF-8", 0x0409}, {"en_US", 0x0409},  {"en", 0x0409},     {"en_GB.UTF-8", 0x0809},
      {"en_NG", 0x0409},       {"es_ES.UTF-8", 0x0C0A}, {"es_MX", 0x080A}, {"es", 0x040A},
      {"de_DE@euro", 0x0407},  {"de_AT", 0x0C07}, {"zh_CN.GB2312", 0x0804}, {"zh_HK", 0x0C04},
      {"zh_SG", 0x1004},       {"zh", 0x0804},    {"pt_BR", 0x0416},  {"pt_PT", 0x0816},
      {"C", 0x0409},           {"C.UTF-8", 0x0409}, {"POSIX", 0x0409}, {"", 0x0409},
      {"xx_YY", 0},            {"e", 0},
  };
  for (const auto& [locale, id] : cases) EXPECT_EQ(LanguageIdFromLocale(locale), id) << locale;
}

class LanguageFilesTest : public ::testing::Test {
 protected:
  LanguageFilesTest() {
    // The files differ on purpose: EMPTY exists here alone and [MODE] in the other one alone, so a
    // result shows which file was read.
    ScratchDir::Write(dir_ / "Lang040A.ini", "[TEXT]\nMAIN_CAPTION=Teclado\nEMPTY=\n");
    ScratchDir::Write(dir_ / "Lang0409.ini", "[TEXT]\nMAIN_CAPTION=Keyboard\n[MODE]\n1=Wave\n");
  }
  LanguageFiles Files() {
    // The callback captures this and reads system_ at each call, so a test can change the system
    // language after the object is built.
    return LanguageFiles(ProgramPaths{dir_.path()}, prefs_, [this] { return system_; });
  }
  // Declared before prefs_, whose initialiser uses it. Members are built in this order.
  ScratchDir dir_;
  Preferences prefs_{dir_ / "config" / "preferences.ini"};
  std::uint16_t system_ = 0x0409;
};

TEST_F(LanguageFilesTest, ChoosesTheLanguageOnceAndStoresIt) {
  // Index 1 is the English file and 0 the Spanish one. A stored zero or unreadable value counts as
  // no choice, so the system decides.
  struct {
    const char* stored;  // nullptr: no value
    std::uint16_t system;
    std::uint32_t id;
    int index;
  } cases[] = {
      {nullptr, 0x0409, 0x0409, 1},  {nullptr, 0x0407, 0x040A, 0},
      {"0x0000", 0x0C04, 0x040A, 0}, {"0", 0x1004, 0x0409, 1},
      {"garbage", 0x0409, 0x0409, 1}, {"0x0407", 0x0409, 0x0407, 0},  // set by hand: kept
      {"0x040A", 0x0409, 0x040A, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "none");
    // Clears the choice stored by the previous case. Removing a file that does not exist is no
    // error here.
    std::filesystem::remove(prefs_.file());
    if (c.stored) {
      ASSERT_TRUE(prefs_.WriteProfileString("NOVA ARC K7", "dwLanguageId", c.stored));
    }
    system_ = c.system;
    const LanguageFiles files = Files();
    EXPECT_EQ(files.GetLanguageId(), c.id);
    EXPECT_EQ(files.GetLanguageIndex(), c.index);
    EXPECT_EQ(prefs_.ReadNumber("dwLanguageId"), c.id);
    system_ = 0x0C04;  // a later system change does not matter once chosen
    EXPECT_EQ(files.GetLanguageId(), c.id);
  }
}

TEST_F(LanguageFilesTest, LooksTextsUpInTheFileEveryTime) {
  const LanguageFiles files = Files();
  EXPECT_EQ(files.Text("TEXT", "MAIN_CAPTION"), "Keyboard");  // English system
  EXPECT_EQ(files.Text("MODE", "1"), "Wave");
  EXPECT_EQ(files.LanguageText("TEXT", "MAIN_CAPTION", 0), "Teclado");
  EXPECT_EQ(files.LanguageText("TEXT", "MAIN_CAPTION", 7), "Teclado");   // out of list: index 0
  EXPECT_EQ(files.LanguageText("TEXT", "MAIN_CAPTION", -1), "Teclado");
  EXPECT_EQ(files.LanguageText("TEXT", "EMPTY", 0), "");
  EXPECT_EQ(files.LanguageText("TEXT", "ABSENT", 0), "#Error");
  // The same object must see the edit, so the texts may not be cached.
  ScratchDir::Write(dir_ / "Lang0409.ini", "[TEXT]\nMAIN_CAPTION=Edited\n");
  EXPECT_EQ(files.Text("TEXT", "MAIN_CAPTION"), "Edited");
  std::filesystem::remove(dir_ / "Lang0409.ini");
  EXPECT_EQ(files.Text("TEXT", "MAIN_CAPTION"), "#Error");
}

}  // namespace
