/*
 * Maps POSIX locale names to Windows language identifiers, settles which offered language is in
 * force and fetches its texts. GetLanguageId takes the stored preference first; only when there is
 * none does it go through the system language and ChooseLanguage, and it then stores the result.
 * LanguageText turns an index into a language file and reads the text from there.
 */
#include "storage/language.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ini_file.h"

namespace keysmith::storage {
namespace {

// One table row: a locale name without codeset or modifier, and its identifier. In
// kPrimaryLanguages the id is only the language part, in kRegionalLocales it is complete.
struct LocaleId {
  std::string_view name;
  std::uint16_t id;
};

// Primary languages; with the default sublanguage (1) they make the identifier of the language's
// main country.
constexpr std::array<LocaleId, 50> kPrimaryLanguages{{
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06},
    {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C},
    {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12},
    {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18},
    {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E},
    {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22}, {"be", 0x23}, {"sl", 0x24},
    {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A}, {"hy", 0x2B},
    {"eu", 0x2D}, {"mk", 0x2F}, {"af", 0x36}, {"ka", 0x37}, {"hi", 0x39}, {"ms", 0x3E},
    {"kk", 0x3F}, {"gl", 0x56},
}};

// Locales whose identifier is not their language's default one.
constexpr std::array<LocaleId, 62> kRegionalLocales{{
    {"zh", 0x0804},    {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004},
    {"zh_MO", 0x1404}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409},
    {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"en_JM", 0x2009}, {"en_BZ", 0x2809}, {"en_TT", 0x2C09},
    {"en_ZW", 0x3009}, {"en_PH", 0x3409}, {"en_IN", 0x4009}, {"en_MY", 0x4409}, {"en_SG", 0x4809},
    {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"es_GT", 0x100A}, {"es_CR", 0x140A}, {"es_PA", 0x180A},
    {"es_DO", 0x1C0A}, {"es_VE", 0x200A}, {"es_CO", 0x240A}, {"es_PE", 0x280A}, {"es_AR", 0x2C0A},
    {"es_EC", 0x300A}, {"es_CL", 0x340A}, {"es_UY", 0x380A}, {"es_PY", 0x3C0A}, {"es_BO", 0x400A},
    {"es_SV", 0x440A}, {"es_HN", 0x480A}, {"es_NI", 0x4C0A}, {"es_PR", 0x500A}, {"es_US", 0x540A},
    {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007}, {"de_LI", 0x1407}, {"fr_BE", 0x080C},
    {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"fr_LU", 0x140C}, {"it_CH", 0x0810}, {"nl_BE", 0x0813},
    {"nn", 0x0814},    {"nn_NO", 0x0814}, {"pt_PT", 0x0816}, {"sv_FI", 0x081D}, {"ar_IQ", 0x0801},
    {"ar_EG", 0x0C01}, {"ar_LY", 0x1001}, {"ar_DZ", 0x1401}, {"ar_MA", 0x1801}, {"ar_TN", 0x1C01},
    {"ar_AE", 0x3801}, {"ms_BN", 0x083E},
}};

// Searches for an exact, case-sensitive name and returns null when there is none. The pointer
// refers into the constant table, so it stays valid.
template <std::size_t N>
const LocaleId* Find(const std::array<LocaleId, N>& table, std::string_view name) {
  const auto it = std::find_if(table.begin(), table.end(),
                               [&](const LocaleId& e) { return e.name == name; });
  return it == table.end() ? nullptr : &*it;
}

}  // namespace

std::uint16_t LanguageIdFromLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  locale = locale.substr(0, locale.find_first_of(".@"));
  // This also catches "C.UTF-8", whose codeset is already cut off.
  if (locale.empty() || locale == "C" || locale == "POSIX") return kEnglish;
  // The regional table has to come first: it holds full identifiers, even for bare names such as
  // "zh" and "nn". "es_MX.UTF-8" is found here as 0x080A, while "de_DE" is not and goes on as
  // "de".
  if (const LocaleId* regional = Find(kRegionalLocales, locale)) return regional->id;
  const LocaleId* primary = Find(kPrimaryLanguages, locale.substr(0, locale.find('_')));
  // 0x0400 is the default sublanguage 1 shifted left by ten bits, so "de" with 0x07 becomes
  // 0x0407.
  return primary ? static_cast<std::uint16_t>(primary->id | 0x0400) : 0;
}

std::uint16_t SystemLanguageId() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // The first variable that is not empty decides, even when its locale is unknown and gives 0;
    // the later ones are not consulted then.
    if (value != nullptr && value[0] != '\0') return LanguageIdFromLocale(value);
  }
  return kEnglish;
}

// Only exactly 0x0409 counts as English after the two replacements. British English (0x0809),
// German (0x0407) and the unknown language 0 all give Spanish.
std::uint16_t ChooseLanguage(std::uint16_t systemLanguage) {
  if (systemLanguage == 0x0C04) systemLanguage = kSpanish;
  if (systemLanguage == 0x1004) systemLanguage = kEnglish;
  return systemLanguage == kEnglish ? kEnglish : kSpanish;
}

std::uint32_t LanguageFiles::GetLanguageId() const {
  const auto stored = preferences_.ReadNumber(kLanguageValueName);
  if (stored && *stored != 0) return *stored;
  const std::uint16_t chosen = ChooseLanguage(systemLanguage_());
  // Once stored, the choice no longer follows changes of the system locale.
  preferences_.WriteNumber(kLanguageValueName, chosen);
  return chosen;
}

// Goes through GetLanguageId, so the first call may write the preference. 0x040A gives 0 and
// 0x0409 gives 1; a stored identifier that is not offered also gives 0, which means Spanish.
int LanguageFiles::GetLanguageIndex() const {
  const std::uint32_t id = GetLanguageId();
  for (std::size_t i = 0; i < kLanguageList.size(); ++i) {
    if (kLanguageList[i] == id) return static_cast<int>(i);
  }
  return 0;
}

std::string LanguageFiles::LanguageText(std::string_view section, std::string_view key,
                                        int index) const {
  // Brings an index such as -1 or 2 back to 0 before it is used on the two-element list.
  if (index < 0 || index >= static_cast<int>(kLanguageList.size())) index = 0;
  // kMissingText is passed as the default, to be returned when the key cannot be found.
  return platform::ReadIniString(program_.LanguageFile(kLanguageList[index]), section, key,
                                 model::kMissingText);
}

}  // namespace keysmith::storage
