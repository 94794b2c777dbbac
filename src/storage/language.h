#pragma once
// The language files: which language is in force, and the texts of the user interface looked up
// by key. A text is looked up in its file on every lookup (the file's bytes are kept in memory only
// while the file stays unchanged), so a translator sees an edit to a language file the next time
// the text is shown.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/text_lookup.h"
#include "platform/paths.h"
#include "platform/preferences.h"

namespace keysmith::storage {

inline constexpr std::uint16_t kSpanish = 0x040A;
inline constexpr std::uint16_t kEnglish = 0x0409;
// The languages the program offers, by index.
inline constexpr std::array<std::uint16_t, 2> kLanguageList{kSpanish, kEnglish};
// The preference value that holds the language in force; 0 means none chosen yet.
inline constexpr std::string_view kLanguageValueName = "dwLanguageId";

// The Windows language identifier of a POSIX locale name such as "es_MX.UTF-8", "en_US", "de" or
// "C"; 0 when the language is unknown. A locale with a territory that has no identifier of its own
// gets its language's default one.
std::uint16_t LanguageIdFromLocale(std::string_view locale);
// The user's language from the environment (LC_ALL, then LC_MESSAGES, then LANG), which is what a
// Linux desktop has in place of the system's default language.
std::uint16_t SystemLanguageId();
// The language a first start chooses from the system's language: 0x0C04 counts as Spanish and
// 0x1004 as English; anything other than the two offered languages gives Spanish.
std::uint16_t ChooseLanguage(std::uint16_t systemLanguage);

class LanguageFiles final : public model::TextLookup {
 public:
  LanguageFiles(platform::ProgramPaths program, platform::Preferences& preferences,
                std::function<std::uint16_t()> systemLanguage = SystemLanguageId)
      : program_(std::move(program)),
        preferences_(preferences),
        systemLanguage_(std::move(systemLanguage)) {}

  // The stored language identifier. A stored value that is missing or not a number is replaced by
  // 0; for 0 the language is chosen from the system's and stored. Any other stored value is the
  // answer, offered or not. When the preferences cannot be written the choice is simply made
  // again next time.
  std::uint32_t GetLanguageId() const;
  // The position of that identifier in kLanguageList, 0 when it is not there.
  int GetLanguageIndex() const;
  // The text of key in section of the language file of the language at index (an index outside
  // the list counts as 0): "#Error" when the key or the file is missing, empty for an empty value,
  // at most 259 UTF-16 units.
  std::string LanguageText(std::string_view section, std::string_view key, int index) const;

  // In the language in force.
  std::string Text(std::string_view section, std::string_view key) const override {
    return LanguageText(section, key, GetLanguageIndex());
  }

 private:
  platform::ProgramPaths program_;
  platform::Preferences& preferences_;
  std::function<std::uint16_t()> systemLanguage_;
};

}  // namespace keysmith::storage
