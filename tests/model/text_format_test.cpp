#include "model/text_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "model/text_lookup.h"

namespace keysmith::model {
namespace {

TEST(FormatText, FillsEachPlaceholderKindFromItsArgument) {
  EXPECT_EQ(FormatText("Unknown key %d", {std::uint16_t{100}}), "Unknown key 100");
  EXPECT_EQ(FormatText("%u|%x|%X|%s", {std::uint16_t{100}, 0xABu, 0xABu, 100}), "100|ab|AB|100");
  EXPECT_EQ(FormatText("100%% sure", {}), "100% sure");
  EXPECT_EQ(FormatText("%s%d", {"Macro ", 12}), "Macro 12");
}

TEST(FormatText, NumbersKeepTheirSignednessAndTextStaysText) {
  EXPECT_EQ(FormatText("%d %s", {-5, -5}), "-5 -5");
  EXPECT_EQ(FormatText("%x", {-1}), "ffffffffffffffff");
  EXPECT_EQ(FormatText("%u", {std::uint64_t{18446744073709551615ULL}}), "18446744073709551615");
  EXPECT_EQ(FormatText("[%d]", {"text"}), "[text]");
  EXPECT_EQ(FormatText("path %s!", {std::string("/tmp/a%sb.kbx")}), "path /tmp/a%sb.kbx!");
}

TEST(FormatText, AnythingButTheKnownPlaceholdersIsShownLiterally) {
  struct Case {
    const char* format;
    const char* expected;
  };
  // One argument (7) is offered to every format.
  const Case cases[] = {
      {"%n%p%ls", "%n%p%ls"},          // unsupported conversions never consume or write
      {"%04X", "%04X"},                 // widths and flags are not interpreted
      {"%d and %d", "7 and %d"},        // no argument left for the second placeholder
      {"trailing %", "trailing %"},     // a lone percent at the end
      {"%%d", "%d"},                    // an escaped percent is not a placeholder
      {"%", "%"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatText(c.format, {7}), c.expected) << c.format;
  }
}

TEST(MapTextLookup, MissingKeysGiveErrorTextAndEmptyValuesStayEmpty) {
  MapTextLookup texts{{"IDS_KEYBOARD_A", "A"}, {"EMPTY", ""}};
  texts.Set(kModeSection, "1", "Wave");
  EXPECT_EQ(texts.Text(kTextSection, "IDS_KEYBOARD_A"), "A");
  EXPECT_EQ(texts.Text(kTextSection, "EMPTY"), "");
  EXPECT_EQ(texts.Text(kTextSection, "NOT_THERE"), "#Error");
  EXPECT_EQ(texts.Text(kModeSection, "1"), "Wave");
  EXPECT_EQ(texts.Text(kLightSection, "1"), "#Error");
}

}  // namespace
}  // namespace keysmith::model
