// The emulated keyboard's state file: what is saved comes back, and anything malformed is refused
// whole.
#include "emu/emulated_keyboard.h"
#include "emu/state_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace keysmith::emu {
namespace {

using device::KeyboardVariant;

// The four-iterator form of std::equal also compares lengths, so an area that came back shorter or
// longer does not pass as a matching prefix.
template <class A, class B>
bool Same(const A& a, const B& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Marks the last byte of most areas, so that a save or load that cuts one short is noticed. Ten
// capacity units make 1280 bytes of macro space, which is why its mark is at 1279.
Firmware Customised() {
  Firmware fw(KeyboardVariant::second);
  fw.SetActiveProfile(2);
  fw.SetCapacityUnits(10);
  const uint8_t effects[] = {20, 3};
  fw.SetOfferedEffects(effects);
  fw.parameters()[125] = 0x5A;
  fw.keyTable(2)[511] = 0x77;
  fw.defaultKeyTable()[0] = 0x06;
  fw.macroSpace()[1279] = 0x33;
  fw.keyColours()[1535] = 0xC0;
  return fw;
}

TEST(StateFile, RoundTripKeepsEveryArea) {
  const Firmware fw = Customised();
  std::string error;
  const auto back = ParseState(FormatState(fw), &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->variant(), KeyboardVariant::second);
  EXPECT_EQ(back->deviceState().bytes, fw.deviceState().bytes);
  EXPECT_TRUE(Same(back->parameters(), fw.parameters()));
  EXPECT_TRUE(Same(back->keyTables(), fw.keyTables()));
  EXPECT_TRUE(Same(back->defaultKeyTable(), fw.defaultKeyTable()));
  EXPECT_EQ(back->macroSpace().size(), 1280u);
  EXPECT_TRUE(Same(back->macroSpace(), fw.macroSpace()));
  EXPECT_TRUE(Same(back->keyColours(), fw.keyColours()));
}

TEST(StateFile, SavedAndLoadedThroughTheFileSystem) {
  // The process id in the directory name keeps test processes running at the same time out of each
  // other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("ks_state_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "kbd.state").string();
  std::string error;
  ASSERT_TRUE(SaveStateFile(Customised(), path, &error)) << error;
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  const auto loaded = LoadStateFile(path, &error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->activeProfile(), 2);
  EXPECT_FALSE(LoadStateFile((dir / "missing").string(), &error));
  // The word looked for is the name of the absent file, so a message that quotes the path
  // satisfies this.
  EXPECT_NE(error.find("missing"), std::string::npos);
  std::filesystem::remove_all(dir);
}

// A state file that is a link whose file does not exist yet is followed as a live link is: the
// link stays and its file is made. Temporary files of killed saves are cleared when a process
// takes the file.
TEST(StateFile, SavedThroughADanglingLinkAndAfterAKilledSave) {
  namespace fs = std::filesystem;
  const auto dir = fs::temp_directory_path() / ("ks_state_link_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path link = dir / "kbd.state";
  // The target is relative and so is resolved from the link's own directory; the saved file is
  // expected at dir / "elsewhere.state".
  fs::create_symlink("elsewhere.state", link);
  // The child exits at once and is reaped, which yields a process id that no longer belongs to a
  // running process. The temporary file below carries that id, as if its writer had been killed.
  // _exit keeps the child from running the test program's own exit handlers.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const fs::path stale = dir / ("elsewhere.state.tmp-" + std::to_string(child) + "-0");
  std::ofstream(stale) << "half a state";
  std::string error;
  ASSERT_TRUE(SaveStateFile(Customised(), link.string(), &error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_regular_file(dir / "elsewhere.state"));
  {
    // Saving alone is not expected to clear the leftover; it is looked for only after a keyboard
    // has taken the file with ShareState.
    keysmith::emu::EmulatedKeyboard keyboard;
    ASSERT_TRUE(keyboard.ShareState(link.string(), &error)) << error;
  }
  EXPECT_FALSE(fs::exists(stale));
  const auto loaded = LoadStateFile(link.string(), &error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->activeProfile(), 2);
  fs::remove_all(dir);
}

// Replaces the value of one field line in a valid file.
std::string WithField(std::string text, const std::string& name, const std::string& value) {
  // The newline before the name and the space after it make the match a whole field name at the
  // start of a line. The name must be present, and not on the first line. Replacing from at + 1
  // keeps that newline: "variant first" becomes "variant third" and its neighbours are untouched.
  const size_t at = text.find("\n" + name + " ");
  const size_t end = text.find('\n', at + 1);
  return text.replace(at + 1, end - at - 1, name + " " + value);
}

TEST(StateFile, MalformedFilesAreRefused) {
  const std::string good = FormatState(Firmware());
  // The unaltered text has to parse first; otherwise the refusals below would prove nothing. It
  // also shows that a null error pointer is accepted.
  ASSERT_TRUE(ParseState(good, nullptr));
  // The block's 44 bytes are written as 88 hexadecimal digits, so byte n starts at digit 2 * n:
  // the active profile, byte 10, is at 20 and the capacity, byte 11, at 22.
  std::string deviceState = good.substr(good.find("device-state ") + 13, 88);
  std::string profile3 = deviceState;
  profile3.replace(20, 2, "03");
  std::string capacity1 = deviceState;  // 128 bytes of macro space, but 4096 given
  capacity1.replace(22, 2, "01");
  // These are 1134 bytes for three first-variant tables, where the second variant needs 1536.
  const std::string keyTables = good.substr(good.find("key-tables ") + 11, 3 * 378 * 2);

  // Each text departs from the valid one in a single respect where possible. The oversized one
  // only gains a comment line, which would be accepted at a smaller size, so the size limit must
  // be what refuses it.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"wrong first line", "keysmith-emulator-state 2\n" + good.substr(good.find('\n') + 1)},
      {"unknown field", good + "turbo 01\n"},
      {"field twice", good + "variant first\n"},
      {"field missing", WithField(good, "key-colours", "00").substr(0, good.find("\nkey-colours"))},
      {"unknown variant", WithField(good, "variant", "third")},
      {"too short", WithField(good, "parameters", "00")},
      {"odd digit count", WithField(good, "device-state", deviceState + "0")},
      {"not hexadecimal", WithField(good, "device-state", "zz" + deviceState.substr(2))},
      {"active profile above 2", WithField(good, "device-state", profile3)},
      {"macro space not matching the capacity", WithField(good, "device-state", capacity1)},
      {"first-variant tables under a second-variant name",
       WithField(WithField(good, "variant", "second"), "key-tables", keyTables)},
      {"too large", good + "#" + std::string(kMaxStateFileSize, 'x') + "\n"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseState(c.text, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(StateFile, CommentsBlankLinesAndCrlfAreAccepted) {
  std::string text = FormatState(Firmware());
  std::string crlf;
  // Every line end becomes CR LF, so a parser that kept the CR as part of a value would fail on
  // the first field.
  for (char ch : text) {
    if (ch == '\n') crlf += "\r\n";
    else crlf += ch;
  }
  crlf += "\r\n# trailing comment\r\n\r\n";
  std::string error;
  EXPECT_TRUE(ParseState(crlf, &error)) << error;
}

}  // namespace
}  // namespace keysmith::emu
