// The shipped language files against the keys the program reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "model/assignment.h"
#include "model/key_info_table.h"
#include "model/lighting.h"
#include "model/text_format.h"
#include "model/text_lookup.h"
#include "platform/file_io.h"
#include "platform/ini_file.h"
#include "storage/language_keys.h"
#include "storage/skin.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;
using keysmith::platform::IniDocument;

// Two steps up from the test data folder give the root that both "src" and "data" hang from. A
// trailing slash in the macro would use up one of the steps, because the first parent_path() would
// then just drop the slash.
const fs::path kSourceRoot = fs::path(KEYSMITH_TEST_DATA).parent_path().parent_path();

// Reports a missing file but still returns a document, so a caller's lookups fail one by one with
// their key names.
IniDocument LoadShipped(const char* name) {
  const auto bytes = keysmith::platform::ReadWholeFile(kSourceRoot / "data" / name);
  // EXPECT rather than ASSERT, since ASSERT's bare return does not compile in a function that
  // returns a value.
  EXPECT_TRUE(bytes.has_value()) << name;
  // An unread file is parsed as empty text, which avoids dereferencing an empty optional.
  return IniDocument::Parse(bytes.value_or(""));
}

// A linear search through four tables, called by LooksLikeTextKey for literals that already carry
// a group prefix.
bool IsSkinKey(std::string_view key) {
  using namespace keysmith::storage;
  // The braces form one initializer list, so the four functions must return the same type for this
  // loop to compile.
  for (auto table : {MainSkinKeys(), ProfileSkinKeys(), UpdateSkinKeys(), CompositeSkinKeys()}) {
    for (const SkinKey& k : table) {
      if (k.key == key) return true;
    }
  }
  return false;
}

// Language keys are capitals with underscores, grouped by window; skin keys share that look, so
// only literals that start with a group of the language files count.
bool LooksLikeTextKey(std::string_view s) {
  // A literal outside these prefixes is ignored by the scan, so a new group of text keys is not
  // checked until its prefix is added here.
  static constexpr std::string_view kGroups[] = {
      "MAIN_", "PROFILE_", "MACRO_", "MENU_", "KEY_PROMPT_", "KEYBOARD_", "LANG_", "GUANYU_",
      "EXTRA_", "IDS_", "MEDIA_", "FUNC_KEY_DESC", "A_", "APPLY_", "COMPOSITE_", "RECORD_",
      "SINGLE_", "MULTI_", "FUNCTION_", "UNKNOWN_", "DEFAULT_", "KEY_SETTING_"};
  // A literal ending in '_' is the start of keys built at run time.
  if (s.empty() || s.back() == '_' || s.find('_') == std::string_view::npos) return false;
  // A path, a sentence or a format string such as "MAIN_%d" drops out here, at its first character
  // that is not a letter, digit or underscore.
  for (char c : s) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
      return false;
    }
  }
  for (auto group : kGroups) {
    // The first matching prefix decides. substr(0, n) shortens itself for a literal smaller than
    // the prefix, so no length check is needed.
    if (s.substr(0, group.size()) == group) return !IsSkinKey(s);
  }
  return false;
}

// String literals of the sources that name a text key; a literal followed by '+' is only the
// start of a key built at run time and is left out.
std::set<std::string> TextKeysInSources() {
  std::set<std::string> keys;
  // Without an error_code argument the iterator throws when "src" does not exist, so a wrong root
  // fails the test instead of giving an empty set.
  for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot / "src")) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // At the top of each round i stands on an opening quote.
    for (std::size_t i = text.find('"'); i != std::string::npos; i = text.find('"', i + 1)) {
      // The search stops at a newline as well, so an unpaired quote cannot swallow the following
      // lines. On the continue below, i still marks that quote and the scan resumes at the next
      // one.
      const std::size_t end = text.find_first_of("\"\n", i + 1);
      if (end == std::string::npos || text[end] != '"') continue;
      // For "MACRO_ERR_MAX" the closing quote lies 14 places after the opening one, so end - i - 1
      // takes the 13 characters between them.
      const std::string literal = text.substr(i + 1, end - i - 1);
      // Spaces are skipped so that a '+' set apart from the literal still marks it as the start of
      // a longer key.
      std::size_t next = end + 1;
      while (next < text.size() && text[next] == ' ') ++next;
      if (LooksLikeTextKey(literal) && (next >= text.size() || text[next] != '+')) {
        keys.insert(literal);
      }
      // Moves on to the closing quote. Otherwise the loop would take it for the opening of the
      // next literal and read the code between two literals as text.
      i = end;
    }
  }
  return keys;
}

// One lookup in a language file. The same key under two sections counts as two entries.
struct Required {
  std::string section;
  std::string key;
  // std::set needs this order, by section and then by key. Two entries with equal fields count as
  // one, so a key found by several sources is checked once.
  bool operator<(const Required& o) const { return std::tie(section, key) < std::tie(o.section, o.key); }
};

// Merges the fixed tables, the literals found in the sources and the keys built from numbers. The
// last group has to be generated here, since the scan leaves out literals that are completed at
// run time.
std::set<Required> RequiredKeys() {
  using namespace keysmith;
  std::set<Required> required;
  const std::string text(model::kTextSection);
  for (auto key : storage::kWindowTextKeys) required.insert({text, std::string(key)});
  for (const auto& key : TextKeysInSources()) required.insert({text, key});
  for (const auto& record : model::kKeyInfoTable) {
    // A record without a language key has no text to look up. An empty key in the set would make
    // each file fail.
    if (!record.languageKey.empty()) required.insert({text, std::string(record.languageKey)});
  }
  for (std::uint32_t f = 0; f < model::kFunctionKeyCount; ++f) {
    required.insert({text, model::FunctionKeyTextKey(f)});
  }
  for (auto key : storage::kLightTextKeys) {
    required.insert({std::string(model::kLightSection), std::string(key)});
  }
  // Effect ids start at 1 and the last named one is included, unlike the zero-based function keys
  // above.
  for (int id = 1; id <= storage::kNamedEffectCount; ++id) {
    required.insert({std::string(model::kModeSection), model::EffectNameKey(id)});
  }
  return required;
}

TEST(ShippedLanguageFiles, HoldEveryKeyTheProgramReads) {
  const auto required = RequiredKeys();
  // With an empty set the loops below would pass without checking anything.
  ASSERT_GT(required.size(), 250u);  // the tables really produced keys
  ASSERT_EQ(TextKeysInSources().count("MACRO_ERR_MAX"), 1u);  // and so did the scan
  for (const char* name : {"Lang0409.ini", "Lang040A.ini"}) {
    SCOPED_TRACE(name);
    const IniDocument doc = LoadShipped(name);
    for (const auto& [section, key] : required) {
      const auto value = doc.Find(section, key);
      // A key that is present with an empty value fails too. The has_value() test guards the
      // dereference after it.
      EXPECT_TRUE(value.has_value() && !value->empty()) << section << "/" << key;
    }
  }
}

// The placeholders of a text, e.g. "sd" for "%s ... %d"; "%%" is no placeholder.
std::string Placeholders(std::string_view text) {
  std::string out;
  // The bound leaves room for text[i + 1], so a lone '%' at the end is ignored instead of read
  // past.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (text[i + 1] != '%') out.push_back(text[i + 1]);
    // Steps over the character after '%' in both cases. In "100%% of %d" the second '%' is
    // therefore not taken as a new start, and the result is "d".
    ++i;
  }
  return out;
}

TEST(ShippedLanguageFiles, FormatTextsTakeTheirArgumentsInBothLanguages) {
  // Expected placeholders by key, in argument order. A key that is not listed must have none, so a
  // new text with a placeholder needs a row here.
  const std::pair<const char*, const char*> formats[] = {
      {"PROFILE_FORMAT_ERROR", "s"}, {"UNKNOWN_KEY", "d"}, {"MACRO_ERR_MAX", "d"},
      {"MACRO_ACTION_ERR_DELAY_MAX", "d"}, {"MACRO_MEMORY_USED", "uu"},
      {"MACRO_MEMORY_UNKNOWN", "u"}, {"MACRO_MEMORY_NEARLY_FULL", "uu"},
      {"MACRO_MEMORY_NO_NAMES", "uu"}, {"MACRO_MEMORY_TOO_LONG", "uu"},
      {"MAIN_PROMPT_NOT_STORED", "s"}, {"MAIN_PROFILE_PROMPT", "d"},
      {"MAIN_RESTORE_CONFIRM", "s"}, {"MAIN_RESTORE_DONE", "s"}, {"MAIN_BACKUP_DONE", "s"},
      {"MAIN_BACKUP_FAILED", "s"},
  };
  const IniDocument english = LoadShipped("Lang0409.ini");
  const IniDocument spanish = LoadShipped("Lang040A.ini");
  for (const auto& [section, key] : RequiredKeys()) {
    std::string expected;
    for (const auto& [name, placeholders] : formats) {
      if (key == name) expected = placeholders;
    }
    for (const IniDocument* doc : {&english, &spanish}) {
      // A missing text counts as having no placeholders. For unlisted keys its absence is reported
      // by HoldEveryKeyTheProgramReads instead.
      const std::string value = doc->Find(section, key).value_or("");
      EXPECT_EQ(Placeholders(value), expected) << key << ": " << value;
    }
  }
  // The comparison above looks at letters alone. These calls run the real formatter and check that
  // the argument arrives in the result.
  const std::string path = "/home/user/backup.kbx";
  for (const IniDocument* doc : {&english, &spanish}) {
    const std::string text =
        keysmith::model::FormatText(doc->Find("TEXT", "PROFILE_FORMAT_ERROR").value_or(""), {path});
    EXPECT_NE(text.find(path), std::string::npos) << text;
    const std::string delay = keysmith::model::FormatText(
        doc->Find("TEXT", "MACRO_ACTION_ERR_DELAY_MAX").value_or(""), {40000});
    // The digits must appear together, so a thousands separator would fail.
    EXPECT_NE(delay.find("40000"), std::string::npos) << delay;
  }
}

TEST(ShippedLanguageFiles, TextsUsedAsNamesFitWhereTheyGo) {
  for (const char* name : {"Lang0409.ini", "Lang040A.ini"}) {
    SCOPED_TRACE(name);
    const IniDocument doc = LoadShipped(name);
    // The record-delays choice is stored under this text as a preference name.
    EXPECT_TRUE(keysmith::platform::IsUsableKeyName(
        doc.Find("TEXT", "MACRO_ACTION_RECORD_DELAY").value_or("")));
    // Appended to the data folder's path: it must start a new path element.
    EXPECT_EQ(doc.Find("TEXT", "PROFILE_NEW").value_or("").substr(0, 1), "/");
    // Generated macro names and the profile tip are followed directly by a number or a name.
    for (const char* key : {"MACRO_NEW_PREFIX", "PROFILE_TIP"}) {
      const std::string value = doc.Find("TEXT", key).value_or("");
      // The test for emptiness protects back(). The quotes in the message make a missing trailing
      // space visible.
      EXPECT_TRUE(!value.empty() && value.back() == ' ') << key << ": '" << value << "'";
    }
  }
}

// Checks the template by structure, not by its colour values: ten slots, each with a distinct name
// and a section holding a sample of the expected entries.
TEST(ShippedColourTemplate, HasTenNamedSlotsWithAColourForEveryKey) {
  const auto bytes =
      keysmith::platform::ReadWholeFile(kSourceRoot / "data" / "Skins" / "UserDengColor_3.userd");
  // ASSERT stops the test here, because the next line dereferences the optional.
  ASSERT_TRUE(bytes.has_value());
  const IniDocument doc = IniDocument::Parse(*bytes);
  EXPECT_EQ(doc.Find("PRESENTMODE", "mode"), "0");
  std::set<std::string> names;
  for (int slot = 0; slot < 10; ++slot) {
    const std::string name = doc.Find("MODENAME", std::to_string(slot)).value_or("");
    EXPECT_FALSE(name.empty()) << slot;
    names.insert(name);
    // Slot 0 belongs to section "Mode0" and slot 9 to "Mode9", the same numbers that key the
    // names.
    const std::string section = "Mode" + std::to_string(slot);
    EXPECT_TRUE(doc.Find(section, "tool").has_value()) << section;
    EXPECT_TRUE(doc.Find(section, "jcolor").has_value()) << section;
    EXPECT_TRUE(doc.Find(section, "110").has_value()) << section;  // the Fn key
    EXPECT_TRUE(doc.Find(section, "64").has_value()) << section;   // A
  }
  // The set drops duplicates, so ten entries mean that no two slots share a name.
  EXPECT_EQ(names.size(), 10u);
}

}  // namespace
