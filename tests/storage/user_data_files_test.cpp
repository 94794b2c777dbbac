/*
 * Checks the per-user files that hold key colours, slot names and the panel switch, by writing
 * text and reading values, or the reverse with the exact bytes compared. The fixture gives each
 * test its own scratch folder, so a file exists only once the test makes it. Separate tests cover
 * the first-run seeding of the data folder and the comma-separated number scanner.
 */
#include "storage/user_data_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ini_file.h"
#include "storage/text_values.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using keysmith::platform::UserPaths;
using keysmith::storage::KeyColour;
using keysmith::storage::PrepareDataFolder;
using keysmith::storage::ScanCommaInts;
using keysmith::storage::SlotColours;
using keysmith::storage::UserDataFiles;
using keysmith::testing::ScratchDir;

// Red sits in the lowest byte, so Rgb(1, 2, 3) is 0x030201.
constexpr std::uint32_t Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

// Members are initialised in declaration order and each uses earlier ones, so dir_ must stay first
// and files_ last. No template file exists at template_ until a test writes one.
class UserDataFilesTest : public ::testing::Test {
 protected:
  UserDataFilesTest() { fs::create_directories(user_.dataFolder); }
  ScratchDir dir_;
  UserPaths user_{dir_ / "data", dir_ / "config"};
  fs::path template_ = dir_ / "UserDengColor_3.userd";
  UserDataFiles files_{user_, template_};
};

TEST_F(UserDataFilesTest, MissingFilesGiveTheDefaults) {
  EXPECT_EQ(files_.ReadPanelSwitch(), 0);
  EXPECT_EQ(files_.ReadCurrentSlot(1), 0);
  // The default name is "0" whatever the slot, not the slot's own number.
  EXPECT_EQ(files_.ReadSlotName(1, 4), "0");
  EXPECT_EQ(files_.ReadKeyColour(1, 0, 64), (KeyColour{Rgb(255, 0, 0), true}));
  EXPECT_EQ(files_.ReadKeyColour(1, 0, 110), (KeyColour{Rgb(255, 0, 0), true}));
  EXPECT_EQ(files_.ReadSlotColours(1, 0), (SlotColours{0, 0, 0}));
}

TEST_F(UserDataFilesTest, ReadsTheFilesFormats) {
  // A key's line holds red, green, blue and a mark; the mark 0 here reads back as false. The
  // slot's own settings share the [Mode3] section with its keys.
  ScratchDir::Write(files_.ColourFile(0),
                    "[PRESENTMODE]\nmode=3\n[MODENAME]\n3=Sunset\n[Mode3]\n64=0,128,255,0\n"
                    "tool=1\njcolor=10,20,30\ncolor=1,2,3\n");
  EXPECT_EQ(files_.ReadCurrentSlot(0), 3);
  EXPECT_EQ(files_.ReadSlotName(0, 3), "Sunset");
  EXPECT_EQ(files_.ReadKeyColour(0, 3, 64), (KeyColour{Rgb(0, 128, 255), false}));
  EXPECT_EQ(files_.ReadSlotColours(0, 3), (SlotColours{1, Rgb(10, 20, 30), Rgb(1, 2, 3)}));
  EXPECT_EQ(files_.ReadKeyColour(1, 3, 64), (KeyColour{Rgb(255, 0, 0), true}));  // other profile
}

TEST_F(UserDataFilesTest, DamagedValuesKeepTheirDefaults) {
  // Parsed numbers overwrite 255,0,0,1 from the left, and scanning stops at the first mismatch. "1
  // ,2,3,0" therefore replaces only the red value and its final 0 is not reached, so the mark
  // stays set. 300 keeps its low byte, 300 - 256 = 44.
  const std::pair<const char*, KeyColour> cases[] = {
      {"0,128", {Rgb(0, 128, 0), true}},        // missing numbers keep 255,0,0,1's
      {"abc", {Rgb(255, 0, 0), true}},
      {"300,0,0,0", {Rgb(44, 0, 0), false}},   // each number counts with its low byte
      {"1, 2, 3, 7", {Rgb(1, 2, 3), true}},    // any mark other than 0 is marked
      {"1 ,2,3,0", {Rgb(1, 0, 0), true}},      // the comma must follow the number
  };
  for (const auto& [text, expected] : cases) {
    // The same object reads a rewritten file on each pass, so values must not be kept from an
    // earlier read.
    ScratchDir::Write(files_.ColourFile(2), std::string("[Mode0]\n5=") + text + "\n");
    EXPECT_EQ(files_.ReadKeyColour(2, 0, 5), expected) << text;
  }
  // A slot number that is too large, negative or not a number falls back to slot 0.
  for (const char* mode : {"42", "-1", "x"}) {
    ScratchDir::Write(files_.ColourFile(2), std::string("[PRESENTMODE]\nmode=") + mode + "\n");
    EXPECT_EQ(files_.ReadCurrentSlot(2), 0) << mode;
  }
}

TEST_F(UserDataFilesTest, WritesTheFilesFormats) {
  // The first write creates the file. The order of these calls fixes the order of the sections in
  // the expected text, and the later slot colours must join the existing [Mode3] section instead
  // of starting a second one.
  ASSERT_TRUE(files_.WriteKeyColour(1, 3, 64, Rgb(255, 0, 10), 1));
  ASSERT_TRUE(files_.WriteSlotName(1, 2, "Night"));
  ASSERT_TRUE(files_.WriteCurrentSlot(1, 2));
  ASSERT_TRUE(files_.WriteSlotColours(1, 3, SlotColours{1, Rgb(9, 8, 7), Rgb(0, 255, 0)}));
  EXPECT_EQ(ScratchDir::Read(files_.ColourFile(1)),
            "[Mode3]\n64=255,0,10,1\ntool=1\njcolor=9,8,7\ncolor=0,255,0\n"
            "[MODENAME]\n2=Night\n[PRESENTMODE]\nmode=2\n");
  EXPECT_EQ(files_.ReadKeyColour(1, 3, 64), (KeyColour{Rgb(255, 0, 10), true}));

  ASSERT_TRUE(files_.WritePanelSwitch(true));
  EXPECT_EQ(files_.ReadPanelSwitch(), 1);
  ASSERT_TRUE(files_.WritePanelSwitch(false));
  EXPECT_EQ(ScratchDir::Read(user_.SettingsFile()), "[KEYCOLOR]\nDengCheck=0\n");
  // Profiles are numbered 0 to 2, so a write for 3 has to be refused.
  EXPECT_FALSE(files_.WriteSlotName(3, 0, "no such profile file"));
}

TEST_F(UserDataFilesTest, ResetCopiesTheTemplateOrKeepsTheUsersFile) {
  // UTF-16 little-endian text with a byte order mark. The length is given because the zero bytes
  // would end a plain C string: 2 bytes of mark plus 11 characters of 2 bytes make 24.
  const std::string utf16Template("\xFF\xFE[\0M\0O\0D\0E\0N\0A\0M\0E\0]\0\n\0", 24);
  ScratchDir::Write(files_.ColourFile(0), "[MODENAME]\n0=Mine\n");
  // A failed reset must leave the existing file as it was, which the name read next proves.
  ASSERT_FALSE(files_.ResetColourFile(0));  // no template
  EXPECT_EQ(files_.ReadSlotName(0, 0), "Mine");
  ScratchDir::Write(template_, utf16Template);
  ASSERT_TRUE(files_.ResetColourFile(0));
  EXPECT_EQ(ScratchDir::Read(files_.ColourFile(0)), utf16Template);
  ASSERT_TRUE(files_.WriteSlotName(0, 0, "Otra"));  // edits keep the template's encoding
  EXPECT_EQ(ScratchDir::Read(files_.ColourFile(0)).substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(files_.ReadSlotName(0, 0), "Otra");
}

TEST(PrepareDataFolder, FirstRunSeedsLaterRunsDoNot) {
  ScratchDir dir;
  const UserPaths user{dir / "share" / "NOVA ARC K7", dir / "config"};
  const auto tmpl = dir / "UserDengColor_3.userd";
  ScratchDir::Write(tmpl, "[MODENAME]\n0=Red\n");
  ASSERT_TRUE(PrepareDataFolder(user, tmpl));
  for (int p = 0; p < 3; ++p) EXPECT_EQ(ScratchDir::Read(user.ColourFile(p)), "[MODENAME]\n0=Red\n");
  // One missing colour file does not bring seeding back, so a file the user deleted stays deleted
  // on later runs.
  fs::remove(user.ColourFile(1));
  ASSERT_TRUE(PrepareDataFolder(user, tmpl));
  EXPECT_FALSE(fs::exists(user.ColourFile(1)));

  const UserPaths other{dir / "other", dir / "config"};
  // A missing template is not a failure: the folder is made and the call succeeds, only without
  // colour files.
  ASSERT_TRUE(PrepareDataFolder(other, dir / "missing-template"));
  EXPECT_TRUE(fs::is_directory(other.dataFolder));
  EXPECT_FALSE(fs::exists(other.ColourFile(0)));
}

TEST(ScanCommaInts, ReadsLikeScanf) {
  // The count says how many numbers were read before the scan stopped. Blanks are accepted before
  // a number but not before a comma, an empty field ends the scan, and a number too large for int
  // is held at 2147483647.
  struct {
    const char* text;
    std::size_t count;
    std::array<int, 4> values;
  } cases[] = {
      {"100,50,80,20", 4, {100, 50, 80, 20}},
      {"1,1,1,1,x", 4, {1, 1, 1, 1}},
      {" -5,+6, 7,8", 4, {-5, 6, 7, 8}},
      {"100,50", 2, {100, 50, -1, -1}},
      {"100 ,50", 1, {100, -1, -1, -1}},
      {"", 0, {-1, -1, -1, -1}},
      {"9999999999,1", 2, {2147483647, 1, -1, -1}},
      {"1,,2", 1, {1, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    // Filled with -1 so that entries the scan did not reach can be told from parsed ones.
    std::array<int, 4> v{-1, -1, -1, -1};
    EXPECT_EQ(ScanCommaInts(c.text, v), c.count) << c.text;
    EXPECT_EQ(v, c.values) << c.text;
  }
}

}  // namespace
