#pragma once
// Conversions between the UTF-16 texts that records and files carry and the UTF-8 the rest of
// the program shows. Broken sequences become U+FFFD instead of being dropped or passed on.

#include <string>
#include <string_view>

namespace keysmith::model {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace keysmith::model
