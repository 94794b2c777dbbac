#pragma once
// JSON string literal for keysmithctl's --json output.

#include <string>
#include <string_view>

namespace keysmith::cli {

// `text` as a quoted JSON string: quotes, backslashes and control characters escaped; bytes of
// 0x80 and above are passed through (UTF-8 stays UTF-8).
std::string JsonString(std::string_view text);

}  // namespace keysmith::cli
