#pragma once
// How scripts and the command line name keys and key functions:
//   keys       the suffix of the key's language key (A, ESC, F1, LSHIFT, S_1 ...), G1 to G9, or a
//              KeyId written in hexadecimal (0x01E); letter case does not matter
//   functions  key:NAME, mouse:left|right|middle|wheel-up|wheel-down, media:0-17, fn:0-10,
//              macro:ID, stop-macro, default
// Pure functions over the key tables, in model/ so that file formats below app/ can name keys too.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/assignment.h"
#include "model/key_id.h"

namespace keysmith::model {

// A keyboard key by name or KeyId (no G keys): the KeyId, or nothing.
std::optional<KeyId> ParseKeyName(std::string_view text);
// The slot of a profile block that a key name, G1-G9 or a KeyId stands for.
std::optional<KeySlot> ParseKeyTarget(std::string_view text);
// The name ParseKeyTarget reads back to the same slot: the language-key suffix, "G1".."G9", or
// "0x%03X" for a key without a name.
std::string KeyTargetName(KeySlot slot);
std::string KeyNameOf(KeyId key);

// Every name a key target may be given, in KeyId order, then G1 to G9: the names KeyTargetName
// prints, so each reads back as itself.
struct KeyTargetEntry {
  std::string_view name;
  KeySlot slot;
  std::optional<KeyId> key;  // nothing for the G keys
};
const std::vector<KeyTargetEntry>& KeyTargetNames();
// Up to `count` names closest to `text` (edit distance, letter case ignored; ties go to the name
// sharing the longest start with it), only names near enough to be what was meant. With
// `withGKeys` false, G1 to G9 are not offered.
std::vector<std::string_view> ClosestKeyNames(std::string_view text, bool withGKeys,
                                              std::size_t count = 3);
// "unknown key 'TEXT'", with the closest names when there are any, and where to find them all.
std::string UnknownKeyMessage(std::string_view text, bool withGKeys);

struct FunctionSpec {
  AssignmentType type = AssignmentType::DefaultFunction;
  uint16_t tag = 0;
  uint32_t value = 0;
  friend bool operator==(const FunctionSpec&, const FunctionSpec&) = default;
};
std::optional<FunctionSpec> ParseFunctionSpec(std::string_view text);
// The command-line form of a record (type 3 and 6 and unknown types come out as "type:N").
std::string FunctionSpecName(const KeyAssignment& record);

}  // namespace keysmith::model
