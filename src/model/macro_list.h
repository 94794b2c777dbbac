// The macro list of the editing copy, as the key editor and the key-function table use it.
// Every function here takes EditLock itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "model/configuration.h"
#include "model/macro.h"

namespace keysmith::model {

// Position of the macro with this id in the editing copy's list; 0 when no macro has it (the
// key-function table then names the first macro, as the keyboard has always been sent).
std::size_t MacroPositionOfId(const Configuration& config, std::uint32_t id);

// Id of the macro at that position of the editing copy's list; 0 for a negative or too large one.
std::uint16_t MacroIdAt(const Configuration& config, long long position);

struct MacroCommit {
  bool committed = false;           // false: memory ran out, nothing changed
  bool assignmentsChanged = false;  // some PlayMacro record was repaired
};

// Makes the editor's list the editing copy's list, with every new flag cleared, and repairs the
// PlayMacro records of all blocks: one naming a macro that is gone, or whose id a new macro has
// taken over, falls back to DefaultFunction (value and tag stay); one naming no macro (0) gets the
// first macro's id when the list is not empty. When assignmentsChanged is set the caller marks
// the changes pending and refreshes the key buttons.
MacroCommit CommitMacroList(Configuration& config, std::span<const MacroRecord> list);

}  // namespace keysmith::model
