#pragma once
// How scripts and the command line name keys and key functions:
//   keys       the suffix of the key's language key (A, ESC, F1, LSHIFT, S_1 ...), G1 to G9, or a
//              KeyId written in hexadecimal (0x01E); letter case does not matter
//   functions  key:NAME, mouse:left|right|middle|wheel-up|wheel-down, media:0-17, fn:0-10,
//              macro:ID, stop-macro, default
// Pure functions over the key tables.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/assignment.h"
#include "model/key_id.h"

namespace keysmith::app {

// A keyboard key by name or KeyId (no G keys): the KeyId, or nothing.
std::optional<model::KeyId> ParseKeyName(std::string_view text);
// The slot of a profile block that a key name, G1-G9 or a KeyId stands for.
std::optional<model::KeySlot> ParseKeyTarget(std::string_view text);
// The name ParseKeyTarget reads back to the same slot: the language-key suffix, "G1".."G9", or
// "0x%03X" for a key without a name.
std::string KeyTargetName(model::KeySlot slot);
std::string KeyNameOf(model::KeyId key);

struct FunctionSpec {
  model::AssignmentType type = model::AssignmentType::DefaultFunction;
  uint16_t tag = 0;
  uint32_t value = 0;
  friend bool operator==(const FunctionSpec&, const FunctionSpec&) = default;
};
std::optional<FunctionSpec> ParseFunctionSpec(std::string_view text);
// The command-line form of a record (type 3 and 6 and unknown types come out as "type:N").
std::string FunctionSpecName(const model::KeyAssignment& record);

}  // namespace keysmith::app
