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

// Gives the editing copy's macros the ids 1, 2, ... of their positions, as the keyboard's macro
// image numbers them when it is read back, and makes every PlayMacro record of every block follow
// its macro (one naming no macro falls back to DefaultFunction, as at a commit). After a delete, a
// pending edit then shows the numbers the keyboard will show once it is applied. Takes EditLock;
// true when some id changed.
bool RenumberMacros(Configuration& config);

}  // namespace keysmith::model
