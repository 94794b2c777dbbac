#pragma once
// The tip text of a main-window key button: the key's name and, when the key is assigned, what
// it does.

#include <optional>
#include <span>
#include <string>

#include "model/assignment.h"
#include "model/configuration.h"
#include "model/key_id.h"
#include "model/macro.h"
#include "model/text_lookup.h"

namespace keysmith::model {

// The key behind a button: a key of the key table, or one of the G keys 1 to 9.
struct ButtonKey {
  KeyId key = kNoKey;
  int gKey = 0;  // 1 to 9 for a G key, else 0

  static ButtonKey Key(KeyId k) { return {k, 0}; }
  static ButtonKey G(int number) { return {kNoKey, number}; }
  // Its record's slot in a profile block.
  std::size_t Slot() const;
};

struct AssignmentDescription {
  std::string text;
  bool assigned = false;  // the button shows the key as assigned
};

// `macros` is the list the PlayMacro id is looked up in (the editing copy's).
AssignmentDescription DescribeAssignment(const TextLookup& texts, ButtonKey key,
                                         const KeyAssignment& record,
                                         std::span<const MacroRecord> macros);

// The same for the key's record in a profile (0 to 3) of the editing copy, under EditLock;
// nullopt for a profile or key out of range.
std::optional<AssignmentDescription> DescribeAssignment(const TextLookup& texts,
                                                        const Configuration& config, int profile,
                                                        ButtonKey key);

}  // namespace keysmith::model
