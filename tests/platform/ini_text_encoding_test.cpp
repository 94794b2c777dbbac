/*
 * Checks the conversions between UTF-8 and UTF-16 and the repair of malformed UTF-8, with bytes
 * spelled out as escapes so that the input is exact.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text_encoding.h"

namespace {

using namespace keysmith::platform;

TEST(TextEncoding, MalformedUtf8BecomesReplacementCharacters) {
  // Valid text passes unchanged. In the longer malformed cases each byte gets its own U+FFFD: the
  // four bytes of F4 90 80 80 become four replacements.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xC3\xB1", "\xC3\xB1"},                          // valid two-byte
      {"a\x80z", "a\xEF\xBF\xBDz"},                       // stray continuation byte
      {"\xC3", "\xEF\xBF\xBD"},                           // cut off at the end
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},           // overlong '/'
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // > U+10FFFF
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SanitizeUtf8(in), out);
}

TEST(TextEncoding, RoundTripsThroughUtf16) {
  const std::string text = "Tecla \xC3\xB1 \xE2\x82\xAC \xF0\x9F\x98\x80";
  const std::u16string units = Utf8ToUtf16(text);
  EXPECT_EQ(units, u"Tecla ñ € 😀");
  // The emoji needs a surrogate pair, so 17 bytes of UTF-8 count as 12 units.
  EXPECT_EQ(Utf16Length(text), units.size());
  EXPECT_EQ(Utf16ToUtf8(units), text);
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
}

}  // namespace
