#pragma once
// Text for output other programs or a terminal read: JSON string literals, and names shown on a
// terminal.

#include <string>
#include <string_view>

namespace keysmith::platform {

// `text` as a quoted JSON string: quotes, backslashes and every control character (C0, DEL, C1)
// escaped; other characters are passed through (UTF-8 stays UTF-8).
std::string JsonString(std::string_view text);

// A stored name as it may be shown on a terminal: control characters, which could move the cursor
// or start an escape sequence, are shown as \xHH (C0, DEL) or \u00HH (C1); malformed UTF-8 as
// U+FFFD.
std::string TerminalText(std::string_view text);

}  // namespace keysmith::platform
