/*
 * Keeps numbers and strings in one INI file, which is read or written anew on each call, so no
 * value is held in memory. Both writers make the folder first and give up when that fails. Numbers
 * are text in the file and are parsed strictly on the way back.
 */
#include "platform/preferences.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include "platform/ini_file.h"

namespace keysmith::platform {

bool Preferences::MakeFolder() const {
  std::error_code ec;
  if (!file_.has_parent_path()) return true;
  // Judged by `ec`, since the return value is also false when the folder already exists.
  std::filesystem::create_directories(file_.parent_path(), ec);
  return !ec;
}

std::optional<std::uint32_t> Preferences::ReadNumber(std::string_view name) const {
  // A value the registry would not hold as a DWORD reads as missing; the empty fallback cannot be
  // a number, so it stands for "missing" as well.
  const std::string text = ReadIniString(file_, kProgramSection, name, "");
  std::string_view digits = text;
  int base = 10;
  // A bare "0x" stays decimal and fails below, where parsing stops at the x.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // Parsing stops at the first character that is no digit, so "12ab" is caught by `end`;
  // 4294967296 is caught by `error`.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool Preferences::WriteNumber(std::string_view name, std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return MakeFolder() && WriteIniString(file_, kProgramSection, name, text);
}

std::string Preferences::GetProfileString(std::string_view section, std::string_view entry,
                                          std::string_view fallback) const {
  return ReadIniString(file_, section, entry, fallback);
}

bool Preferences::WriteProfileString(std::string_view section, std::string_view entry,
                                     std::string_view value) {
  return MakeFolder() && WriteIniString(file_, section, entry, value);
}

}  // namespace keysmith::platform
