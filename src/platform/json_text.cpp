#include "platform/json_text.h"

#include <cstdio>

#include "platform/text_encoding.h"

namespace keysmith::platform {
namespace {

// Calls `plain` with each run of text without control characters and `control` with each control
// character, in order; malformed UTF-8 has become U+FFFD first.
template <typename Plain, typename Control>
void SplitControls(std::string_view text, Plain plain, Control control) {
  const std::string clean = platform::SanitizeUtf8(text);
  std::size_t start = 0;
  for (std::size_t i = 0; i < clean.size();) {
    const auto b = static_cast<unsigned char>(clean[i]);
    // C1 controls are U+0080 to U+009F: 0xC2 0x80 to 0xC2 0x9F in UTF-8.
    const bool c1 = b == 0xC2 && i + 1 < clean.size() &&
                    static_cast<unsigned char>(clean[i + 1]) < 0xA0;
    if (b < 0x20 || b == 0x7F || c1) {
      plain(std::string_view(clean).substr(start, i - start));
      control(c1 ? static_cast<unsigned char>(clean[i + 1]) : b);
      i += c1 ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  plain(std::string_view(clean).substr(start));
}

std::string Hex(const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  SplitControls(
      text,
      [&](std::string_view run) {
        for (char c : run) {
          if (c == '"' || c == '\\') out += '\\';
          out += c;
        }
      },
      [&](unsigned c) {
        switch (c) {
          case '\n': out += "\\n"; break;
          case '\r': out += "\\r"; break;
          case '\t': out += "\\t"; break;
          default: out += Hex("\\u%04x", c);
        }
      });
  out += '"';
  return out;
}

std::string TerminalText(std::string_view text) {
  std::string out;
  SplitControls(
      text, [&](std::string_view run) { out += run; },
      [&](unsigned c) { out += c >= 0x80 ? Hex("\\u%04x", c) : Hex("\\x%02x", c); });
  return out;
}

}  // namespace keysmith::platform
