#pragma once
// The per-user preferences that a Windows program keeps in the registry: the values of the
// program's own key (the language identifier `dwLanguageId`) and the application framework's
// profile settings (section "PROFILES": profile list, flip setting, record-delays choice). They live
// in one INI file, the program key's values in section "NOVA ARC K7", the framework's sections under
// their own names, every value name unchanged.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace keysmith::platform {

class Preferences {
 public:
  // Section that stands for the registry key "Software\NOVA ARC K7".
  static constexpr std::string_view kProgramSection = "NOVA ARC K7";
  // The framework's section for the profile settings.
  static constexpr std::string_view kProfilesSection = "PROFILES";

  explicit Preferences(std::filesystem::path file) : file_(std::move(file)) {}
  const std::filesystem::path& file() const { return file_; }

  // A 32-bit number of the program key. Nothing when the value is missing or is not a number
  // (the counterpart of a value that is not a REG_DWORD): decimal, or hexadecimal with 0x, in the
  // range of 32 bits, nothing else on the line.
  std::optional<std::uint32_t> ReadNumber(std::string_view name) const;
  // Stored as 0x followed by at least four hexadecimal digits, so a language identifier reads as
  // in the language file's name. Creates the folder and the file when needed.
  bool WriteNumber(std::string_view name, std::uint32_t value);

  // The framework's GetProfileString / WriteProfileString.
  std::string GetProfileString(std::string_view section, std::string_view entry,
                               std::string_view fallback) const;
  bool WriteProfileString(std::string_view section, std::string_view entry,
                          std::string_view value);

 private:
  bool MakeFolder() const;
  std::filesystem::path file_;
};

}  // namespace keysmith::platform
