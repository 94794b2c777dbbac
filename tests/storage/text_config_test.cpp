// The text form of the whole keyboard: golden files of each kind of setting with what they change,
// the round trip through the writer, and the exact message of each kind of broken file.
#include "storage/text_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/key_button_table.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;
using keysmith::storage::KeyboardText;
namespace s = keysmith::storage;

const fs::path kGolden = fs::path(KEYSMITH_TEST_DATA) / "text";

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

std::string Errors(const std::vector<s::TextError>& errors) {
  std::string out;
  for (const auto& e : errors) out += s::FormatTextError("t.conf", e) + "\n";
  return out;
}

// A keyboard as the program reads it: every profile block starts as a new one, G codes in its tags.
KeyboardText AsRead() {
  KeyboardText k;
  for (std::size_t p = 0; p < 3; ++p) keysmith::model::InitProfileBlock(keysmith::model::BlockOf(k.keys.assignments, p));
  return k;
}

bool Same(const KeyboardText& a, const KeyboardText& b) {
  return a.activeProfile == b.activeProfile && a.keys == b.keys && a.lighting == b.lighting &&
         a.colours == b.colours;
}

// Each golden file of one kind of setting parses without errors, changes exactly what its .diff
// lists, and comes back from the writer as the same keyboard.
TEST(TextConfig, GoldenFilesChangeWhatTheySay) {
  for (const char* name : {"keys", "macros", "lighting", "colours", "active"}) {
    SCOPED_TRACE(name);
    const auto parsed = s::ParseKeyboardText(Read(kGolden / (std::string(name) + ".conf")));
    ASSERT_EQ(Errors(parsed.errors), "");
    const KeyboardText base = AsRead();
    const KeyboardText after = s::Overlay(parsed.file, base);
    EXPECT_EQ(Lines(s::DiffKeyboardText(base, after)), Read(kGolden / (std::string(name) + ".diff")));
    const auto again = s::ParseKeyboardText(s::WriteKeyboardText(after));
    ASSERT_EQ(Errors(again.errors), "");
    EXPECT_TRUE(Same(s::Overlay(again.file, base), after));
    // The written form is a fixed point.
    EXPECT_EQ(s::WriteKeyboardText(s::Overlay(again.file, base)), s::WriteKeyboardText(after));
  }
}

// What export-text printed before the full format existed stays valid input, and changes only
// keys and macros.
TEST(TextConfig, ExportTextOutputChangesOnlyKeysAndMacros) {
  const auto parsed = s::ParseKeyboardText(
      "# keysmith profile file: 1 macros\n[profile 2]\n  ESC = mouse:left\n  A = macro:1\n"
      "[macro 1] name=\"Hello\" repeat=1\n  A-down 50\n  A-up 0\n");
  ASSERT_EQ(Errors(parsed.errors), "");
  KeyboardText base;
  base.activeProfile = 1;
  base.lighting[2].brightness = 3;
  base.colours[2].slot = 4;
  const KeyboardText after = s::Overlay(parsed.file, base);
  EXPECT_EQ(Lines(s::DiffKeyboardText(base, after)),
            "profile 2: ESC = default -> mouse:left\n"
            "profile 2: A = default -> macro:1\n"
            "macro 1: added (name=\"Hello\" repeat=1, 2 actions)\n");
}

// A profile file's key configuration written by export-text reads back to the same
// configuration: the .kbx -> text -> import road.
TEST(TextConfig, KeyConfigurationTextReadsBackToTheSameConfiguration) {
  const auto golden = s::ParseKeyboardText(Read(kGolden / "keys.conf"));
  ASSERT_EQ(Errors(golden.errors), "");
  KeyboardText keyboard = s::Overlay(golden.file, AsRead());
  const auto parsed = s::ParseKeyboardText(s::WriteKeyConfigurationText(keyboard.keys));
  ASSERT_EQ(Errors(parsed.errors), "");
  KeyboardText other = AsRead();
  other.keys.macros.push_back({u"old", 1, 0, 0, 1, {}});
  keysmith::model::BlockOf(other.keys.assignments, 1)[5].type =
      keysmith::model::AssignmentType::StopMacro;
  EXPECT_EQ(s::Overlay(parsed.file, other).keys, keyboard.keys);
}

struct Broken {
  const char* what;
  std::string text;
  std::string errors;  // as "t.conf:LINE:COL: message" lines
};

// Every kind of mistake, with its exact message and place. All errors of a file are reported.
TEST(TextConfig, BrokenFilesSayWhereAndWhat) {
  const std::vector<Broken> cases = {
      {"unknown key", "[profile 0]\n  CAPSLOCK = key:ESC\n",
       "t.conf:2:3: unknown key 'CAPSLOCK'; did you mean CAPS? (all names: keysmithctl keys "
       "--names)\n"},
      {"unknown key of a function", "[profile 0]\nA = key:ESCP\n",
       "t.conf:2:9: unknown key 'ESCP'; did you mean ESC? (all names: keysmithctl keys --names)\n"},
      {"value out of range", "[lighting 1]\nbrightness = 7\n",
       "t.conf:2:14: brightness 7 is out of range (0 to 5)\n"},
      {"not a number", "[lighting 1]\nspeed = fast\n",
       "t.conf:2:9: 'fast' is not a number (speed is 0 to 4)\n"},
      {"duplicate key", "[profile 0]\nA = key:B\n  a = key:C\n",
       "t.conf:3:3: A is set twice in [profile 0] (first on line 2)\n"},
      {"duplicate setting", "[lighting 0]\neffect = 1\neffect = 2\n",
       "t.conf:3:1: effect is set twice in [lighting 0] (first on line 2)\n"},
      {"unknown section", "[profiles 0]\nA = key:B\n",
       "t.conf:1:1: unknown section [profiles 0] (sections: keyboard, profile N, lighting N, "
       "colours N, colours N slot S, macro ID)\n"},
      {"profile out of range", "[profile 3]\n",
       "t.conf:1:10: profile 3 is not one of the keyboard's profiles (0 to 2)\n"},
      {"section twice", "[profile 1]\n[lighting 1]\n[profile 1]\n",
       "t.conf:3:1: section [profile 1] appears twice (first on line 1)\n"},
      {"bad colour", "[lighting 0]\ncolour = #12345\n",
       "t.conf:2:10: bad colour '#12345' (#RRGGBB)\n"},
      {"bad key colour", "[colours 1 slot 2]\nA = red\n", "t.conf:2:5: bad colour 'red' (#RRGGBB)\n"},
      {"key without a colour", "[colours 1 slot 2]\nG3 = #000000\n",
       "t.conf:2:1: G3 has no colour of its own\n"},
      {"G9 only plays macros", "[profile 0]\nG9 = key:A\n", "t.conf:2:6: G9 can only play a macro\n"},
      {"macro not in the file", "[profile 2]\nESC = macro:4\n",
       "t.conf:2:7: macro:4 names no macro of this file\n"},
      {"unknown function", "[profile 0]\nA = bogus\n",
       "t.conf:2:5: unknown function 'bogus' (key:NAME, mouse:left|right|middle|wheel-up|wheel-down, "
       "media:0-17, fn:0-10, macro:ID, stop-macro, none, default)\n"},
      {"media out of range", "[profile 0]\nA = media:18\n", "t.conf:2:11: bad value '18' of media (0 to 17)\n"},
      {"delay not in steps of 10", "[macro 1] name=\"x\" repeat=1\n  A-down 15\n",
       "t.conf:2:10: delay 15 is not a multiple of 10 ms (the keyboard keeps delays in steps of 10 "
       "ms)\n"},
      {"delay too long", "[macro 1] name=\"x\" repeat=1\n  A-up 40010\n",
       "t.conf:2:8: delay '40010' is out of range (0 to 40000 ms)\n"},
      {"macro without a name", "[macro 1] repeat=2\n", "t.conf:1:1: [macro 1] needs name=\"NAME\"\n"},
      {"repeat out of range", "[macro 1] name=\"x\" repeat=0\n",
       "t.conf:1:27: repeat 0 is out of range (1 to 255)\n"},
      {"unknown setting", "[keyboard]\nactive = 1\n",
       "t.conf:2:1: unknown setting 'active' in [keyboard] (settings: active-profile)\n"},
      {"outside a section", "A = key:B\n",
       "t.conf:1:1: a setting outside any section (sections: keyboard, profile N, lighting N, "
       "colours N, colours N slot S, macro ID)\n"},
      {"unclosed text", "[colours 0 slot 0]\nname = \"Night\n",
       "t.conf:2:8: the text has no closing double quote\n"},
      {"every error of a file", "[lighting 0]\nbrightness = 9\ncolour = blue\n[bogus]\n[profile 0]\nQ = key:QQQQQQQQ\n",
       "t.conf:2:14: brightness 9 is out of range (0 to 5)\n"
       "t.conf:3:10: bad colour 'blue' (#RRGGBB)\n"
       "t.conf:4:1: unknown section [bogus] (sections: keyboard, profile N, lighting N, colours N, "
       "colours N slot S, macro ID)\n"
       "t.conf:6:9: unknown key 'QQQQQQQQ' (all names: keysmithctl keys --names)\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Errors(s::ParseKeyboardText(c.text).errors), c.errors) << c.what;
  }
}

// What the connected keyboard cannot take: a macro that does not fit (by how many bytes), a key
// its table has no position for, an effect it does not offer.
TEST(TextConfig, CheckAgainstTheKeyboardSaysWhatDoesNotFit) {
  s::KeyboardLimits limits;
  // One macro of five actions: 16 + 2 + 5 * 4 + 4 = 42 bytes.
  limits.macroCapacity = 40;
  limits.hasKey = [](keysmith::model::KeySlot slot) { return slot != keysmith::model::kGKeyFirstSlot + 1; };
  limits.offeredEffects = {1, 2, 3};
  const auto parsed = s::ParseKeyboardText(
      "[profile 0]\nG2 = macro:1\n[lighting 0]\neffect = 20\n"
      "[macro 1] name=\"x\" repeat=1\n  A-down 0\n  A-up 0\n  B-down 0\n  B-up 0\n  C-down 0\n");
  ASSERT_EQ(Errors(parsed.errors), "");
  EXPECT_EQ(Errors(s::CheckAgainstKeyboard(parsed.file, limits)),
            "t.conf:2:1: this keyboard has no G2 (its key table has no position for it)\n"
            "t.conf:4:10: effect 20 is not offered by this keyboard\n"
            "t.conf:5:1: macro 1 does not fit the keyboard's macro memory: the macros need 42 "
            "bytes of 40, 2 too many\n");
  limits.macroCapacity = 42;
  EXPECT_EQ(Errors(s::CheckAgainstKeyboard(parsed.file, limits)).find("macro memory"), std::string::npos);
}

// Comments start at a '#' that begins a line's text or is followed by a blank; "#RRGGBB" is a
// colour, and a '#' inside quotes is text.
TEST(TextConfig, CommentsAndColoursDoNotClash) {
  const auto parsed = s::ParseKeyboardText(
      "# a comment\n[lighting 0]   # profile 0\ncolour = #00FF00 # green\n"
      "[colours 0 slot 1]\nname = \"# one\"  #\n");
  ASSERT_EQ(Errors(parsed.errors), "");
  EXPECT_EQ(parsed.file.profiles[0].lighting.colour, keysmith::model::MakeColour(0, 255, 0));
  EXPECT_EQ(*parsed.file.profiles[0].slotFiles[1]->name, "# one");
}

}  // namespace
