/*
 * Converts one valid string in both directions, then feeds each converter broken input and checks
 * which U+FFFD marks come back.
 */
#include "model/utf16.h"

#include <gtest/gtest.h>

namespace keysmith::model {
namespace {

TEST(Utf16, ConvertsBothWaysIncludingSurrogatePairs) {
  const std::u16string wide = u"a\u00E9\u20AC\U0001F600z";
  const std::string narrow = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  EXPECT_EQ(Utf16ToUtf8(wide), narrow);
  EXPECT_EQ(Utf8ToUtf16(narrow), wide);
}

TEST(Utf16, BrokenSequencesBecomeReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  // A cut-off two-byte sequence gives one mark, while the encoded surrogate gives one for each of
  // its three bytes.
  const Case cases[] = {
      {"\xC3", u"\uFFFD"},                                // cut short
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // a surrogate written as UTF-8
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"a\x80" "b", u"a\uFFFDb"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
  const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
  // The literal is split before b, which is a hex digit and would otherwise join the \xBD escape.
  EXPECT_EQ(Utf16ToUtf8(lone), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

}  // namespace
}  // namespace keysmith::model
