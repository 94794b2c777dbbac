/*
 * Turns typed key names and function specs into keys, slots and assignments, and prints them back
 * as text. Names come from the language keys of the key records: KeyNames collects them once by
 * KeyId, and parsing, printing and KeyTargetNames all draw on that table. A key without a name is
 * written as a hexadecimal KeyId, which ParseKeyName also reads. For a name that is not
 * recognised, ClosestKeyNames ranks the known ones by edit distance and UnknownKeyMessage words
 * the suggestion. Both name lists are built on first use and kept until the program ends.
 */
#include "model/key_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "model/key_button_table.h"
#include "model/keys.h"

namespace keysmith::model {
namespace {

constexpr std::string_view kKeyNamePrefix = "IDS_KEYBOARD_";
constexpr model::KeyId kLastKeyId = 0x1FF;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter because toupper is undefined for negative char values other than EOF.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::optional<uint32_t> ParseNumber(std::string_view text, int base) {
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars skips no spaces, takes no sign for an unsigned value and reports overflow as an
  // error. The end check rejects what is left over, so "12x" fails as well as "-1".
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<uint32_t> ParseInRange(std::string_view text, uint32_t low, uint32_t high) {
  auto value = ParseNumber(text, 10);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

std::string_view LanguageSuffix(model::KeyId key) {
  // Records are kept per slot, and a plain scan code and an E0 key can share one (0x09D and
  // 0x11D): the name belongs to the KeyId the slot stands for, never to its alias.
  if (model::KeyOfSlot(model::SlotOfKey(key)) != key) return {};
  const model::KeyInfoRecord* record = model::KeyRecord(key);
  if (!record || record->languageKey.substr(0, kKeyNamePrefix.size()) != kKeyNamePrefix) return {};
  return record->languageKey.substr(kKeyNamePrefix.size());
}

// The script name of every KeyId, empty where it has none. Two keys in different slots can carry
// the same language key (0x036 and 0x136 are both "RSHIFT"); the name goes to the first of them
// only, so that a name always reads back as the key it was printed for.
const std::array<std::string_view, kLastKeyId + 1>& KeyNames() {
  // The initialisation runs once, even when several threads make the first call together.
  static const auto names = [] {
    std::array<std::string_view, kLastKeyId + 1> table{};
    for (model::KeyId key = 1; key <= kLastKeyId; ++key) {
      const std::string_view suffix = LanguageSuffix(key);
      if (suffix.empty()) continue;
      bool taken = false;
      // Looks back over the names already given, so the lowest KeyId wins: 0x036 keeps RSHIFT,
      // while 0x136 stays empty and is printed in hexadecimal.
      for (model::KeyId earlier = 1; earlier < key && !taken; ++earlier)
        taken = table[earlier] == suffix;
      if (!taken) table[key] = suffix;
    }
    return table;
  }();
  return names;
}

std::string_view NameSuffix(model::KeyId key) {
  // Guards the array index, since KeyId can hold values from 0x200 up and the table ends at 0x1FF.
  return key <= kLastKeyId ? KeyNames()[key] : std::string_view{};
}

struct MouseName {
  std::string_view name;
  model::KeyId key;
};
constexpr std::array<MouseName, 5> kMouseNames{{
    {"left", model::kKeyMouseLeft},
    {"right", model::kKeyMouseRight},
    {"middle", model::kKeyMouseMiddle},
    {"wheel-up", model::kKeyWheelUp},
    {"wheel-down", model::kKeyWheelDown},
}};

}  // namespace

std::optional<model::KeyId> ParseKeyName(std::string_view text) {
  // The size test leaves a bare "0x" to the name search below.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    auto value = ParseNumber(text.substr(2), 16);
    // A KeyId from 1 to 0x1FF passes whether or not it has a name, so that the hexadecimal form
    // KeyNameOf prints for nameless keys can be read back.
    if (!value || *value == model::kNoKey || *value > kLastKeyId) return std::nullopt;
    return static_cast<model::KeyId>(*value);
  }
  for (model::KeyId key = 1; key <= kLastKeyId; ++key) {
    const std::string_view suffix = NameSuffix(key);
    if (!suffix.empty() && EqualsIgnoringCase(suffix, text)) return key;
  }
  return std::nullopt;
}

std::optional<model::KeySlot> ParseKeyTarget(std::string_view text) {
  // G keys are tried before key names and take exactly one digit from 1 to 9: "g7" gives
  // kGKeyFirstSlot + 6.
  if (text.size() == 2 && (text[0] == 'G' || text[0] == 'g') && text[1] >= '1' && text[1] <= '9')
    return static_cast<model::KeySlot>(model::kGKeyFirstSlot + (text[1] - '1'));
  auto key = ParseKeyName(text);
  if (!key) return std::nullopt;
  // 0x180 folds onto slot 0, the "no key" slot: a target there would name nothing.
  const model::KeySlot slot = model::SlotOfKey(*key);
  if (model::KeyOfSlot(slot) == model::kNoKey) return std::nullopt;
  // An alias is accepted and lands on the shared slot: 0x09D and 0x11D both give slot 0x9D.
  return slot;
}

std::string KeyNameOf(model::KeyId key) {
  const std::string_view suffix = NameSuffix(key);
  if (!suffix.empty()) return std::string(suffix);
  // Large enough for the widest KeyId: "0xFFFF" and its terminator take 7 bytes.
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%03X", static_cast<unsigned>(key));
  return buffer;
}

std::string KeyTargetName(model::KeySlot slot) {
  // G slots are tested first because KeyOfSlot would turn them into unrelated keys, for example
  // slot 256 into 0x180.
  if (slot >= model::kGKeyFirstSlot && slot < model::kGKeyFirstSlot + model::kGKeyCount)
    return "G" + std::to_string(slot - model::kGKeyFirstSlot + 1);
  return KeyNameOf(model::KeyOfSlot(slot));
}

const std::vector<KeyTargetEntry>& KeyTargetNames() {
  static const auto entries = [] {
    std::vector<KeyTargetEntry> list;
    for (model::KeyId key = 1; key <= kLastKeyId; ++key) {
      const std::string_view name = NameSuffix(key);
      if (!name.empty()) list.push_back({name, model::SlotOfKey(key), key});
    }
    static constexpr std::string_view kGNames[] = {"G1", "G2", "G3", "G4", "G5",
                                                   "G6", "G7", "G8", "G9"};
    // G entries carry no KeyId, which is how ClosestKeyNames tells them apart. kGNames must hold
    // at least kGKeyCount names, or this loop reads past its end.
    for (std::size_t g = 0; g < model::kGKeyCount; ++g) {
      list.push_back({kGNames[g], static_cast<model::KeySlot>(model::kGKeyFirstSlot + g), {}});
    }
    return list;
  }();
  return entries;
}

namespace {

// Levenshtein distance ignoring case, kept in a single row instead of a full table. Before pass i,
// row[j] is the distance between the first i - 1 characters of a and the first j of b. "ESX"
// against "ESC" gives 1.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = std::toupper(static_cast<unsigned char>(a[i - 1])) ==
                        std::toupper(static_cast<unsigned char>(b[j - 1]));
      // row[j] still belongs to the previous pass and row[j - 1] already to this one. The three
      // candidates drop a character of a, add one of b, or replace or keep one; diagonal holds the
      // old row[j - 1] that the last step overwrote.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::size_t CommonStart(std::string_view a, std::string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() &&
         std::toupper(static_cast<unsigned char>(a[n])) ==
             std::toupper(static_cast<unsigned char>(b[n]))) {
    ++n;
  }
  return n;
}

}  // namespace

std::vector<std::string_view> ClosestKeyNames(std::string_view text, bool withGKeys,
                                              std::size_t count) {
  struct Candidate {
    std::size_t distance;
    std::size_t start;
    std::string_view name;
  };
  // Near enough: a couple of typing errors, or up to half of what was typed (CAPSLOCK is CAPS).
  const std::size_t limit = std::max<std::size_t>(2, text.size() / 2);
  std::vector<Candidate> near;
  for (const auto& entry : KeyTargetNames()) {
    if (!withGKeys && !entry.key) continue;
    // The distance is at least the difference in length: a name that cannot come near is not
    // measured, so a long line of garbage costs one pass over the names, not a table per name.
    const std::size_t shorter = std::min(text.size(), entry.name.size());
    // With 8 typed characters the limit is 4, so a name of 3 is skipped here.
    if (std::max(text.size(), entry.name.size()) - shorter > limit) continue;
    const std::size_t d = EditDistance(text, entry.name);
    // A distance as large as the longer length means the two have nothing in common that counts:
    // "Q" against "G1" gives 2, which is within the limit but no useful suggestion.
    if (d <= limit && d < std::max(text.size(), entry.name.size())) {
      near.push_back({d, CommonStart(text, entry.name), entry.name});
    }
  }
  // Equal distances go to the longer common start, and the stable sort leaves remaining ties in
  // KeyTargetNames order.
  std::stable_sort(near.begin(), near.end(), [](const Candidate& a, const Candidate& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.start > b.start;
  });
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < near.size() && i < count; ++i) names.push_back(near[i].name);
  return names;
}

std::string UnknownKeyMessage(std::string_view text, bool withGKeys) {
  std::string message = "unknown key '" + std::string(text) + "'";
  const auto close = ClosestKeyNames(text, withGKeys);
  for (std::size_t i = 0; i < close.size(); ++i) {
    // The test for the first name has to come first, because a single suggestion is both first and
    // last. Three names read "; did you mean A, B or C?".
    message += (i == 0 ? "; did you mean " : i + 1 == close.size() ? " or " : ", ");
    message += close[i];
  }
  if (!close.empty()) message += "?";
  return message + " (all names: keysmithctl keys --names)";
}

std::optional<FunctionSpec> ParseFunctionSpec(std::string_view text) {
  using model::AssignmentType;
  // The two forms without an argument have no colon, so they are matched before the split. These
  // words, the kinds and the mouse names must be in lower case; only key names ignore case.
  if (text == "default") return FunctionSpec{AssignmentType::DefaultFunction, 0, 0};
  if (text == "stop-macro") return FunctionSpec{AssignmentType::StopMacro, 0, 0};
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view kind = text.substr(0, colon);
  const std::string_view arg = text.substr(colon + 1);
  if (kind == "key") {
    // Hexadecimal works here too, so "key:0x171" gives the same spec as "mouse:left".
    auto key = ParseKeyName(arg);
    if (!key) return std::nullopt;
    return FunctionSpec{AssignmentType::SingleKey, 0, *key};
  }
  if (kind == "mouse") {
    for (const auto& m : kMouseNames)
      if (m.name == arg) return FunctionSpec{AssignmentType::SingleKey, 0, m.key};
    return std::nullopt;
  }
  if (kind == "media") {
    // The number is an index into kMediaKeyTable, and the upper bound follows the table's size.
    auto m = ParseInRange(arg, 0, static_cast<uint32_t>(model::kMediaKeyTable.size() - 1));
    if (!m) return std::nullopt;
    return FunctionSpec{AssignmentType::Multimedia, 0, *m};
  }
  if (kind == "fn") {
    auto f = ParseInRange(arg, 0, model::kFunctionKeyCount - 1);
    if (!f) return std::nullopt;
    return FunctionSpec{AssignmentType::FunctionKey, 0, *f};
  }
  if (kind == "macro") {
    auto id = ParseInRange(arg, 1, 100);
    if (!id) return std::nullopt;
    // The key editor keeps the repeat count it was given in the tag; one play is its default.
    return FunctionSpec{AssignmentType::PlayMacro, 1, *id};
  }
  return std::nullopt;
}

// Prints forms that ParseFunctionSpec reads, except "none" and "type:", which it does not accept.
// Numbers are printed as stored, without the range checks made when parsing.
std::string FunctionSpecName(const model::KeyAssignment& record) {
  using model::AssignmentType;
  switch (record.type) {
    case AssignmentType::DefaultFunction: return "default";
    case AssignmentType::NoFunction: return "none";
    case AssignmentType::StopMacro: return "stop-macro";
    case AssignmentType::PlayMacro: return "macro:" + std::to_string(record.value);
    case AssignmentType::Multimedia: return "media:" + std::to_string(record.value);
    case AssignmentType::FunctionKey: return "fn:" + std::to_string(record.value);
    case AssignmentType::SingleKey:
      // Mouse keys are looked up first; otherwise they would come out in the "key:" form.
      for (const auto& m : kMouseNames)
        if (m.key == record.value) return "mouse:" + std::string(m.name);
      return "key:" + KeyNameOf(static_cast<model::KeyId>(record.value));
    default:
      return "type:" + std::to_string(static_cast<unsigned>(record.type));
  }
}

}  // namespace keysmith::model
