#pragma once
// The key-function table: one profile as the keyboard holds it, three bytes (kind, sub, data) per
// key in the keyboard's matrix order. Built from the active copy at every apply and decoded from
// what the keyboard sends back. Entries are built on top of the default key table: a position
// whose default entry names no key can never be changed.

#include <array>
#include <cstdint>
#include <span>

#include "model/assignment.h"
#include "model/configuration.h"
#include "model/default_key_table.h"
#include "model/key_id.h"
#include "model/macro.h"

namespace keysmith::model {

using KeyEntry = std::array<std::uint8_t, kKeyEntrySize>;

// The key a table entry names (0x1FF + n for G-key record n), or kNoKey.
KeyId KeyOfImageEntry(std::uint8_t kind, std::uint8_t sub, std::uint8_t data);

// True when the key entries fit the table and the table fits kMaxKeyTableSize.
bool IsValidGeometry(const KeyTableGeometry& geometry);

// The entry for one record, given the key's default entry (kept for DefaultFunction,
// LaunchProgram, unknown types and values that have no entry). PlayMacro names the macro's
// position in `macros`, 0 when no macro has the id.
KeyEntry KeyEntryOf(const KeyAssignment& record, std::span<const MacroRecord> macros,
                    const KeyEntry& defaultEntry);

// Fills out[0, tableSize) from one profile block: the default table (zeros where it is shorter),
// then the entry of each key position's record. False, writing nothing, for an invalid geometry
// or an output shorter than the table.
bool BuildKeyFunctionTable(ConstProfileBlock block, std::span<const MacroRecord> macros,
                           std::span<const std::uint8_t> defaultTable,
                           const KeyTableGeometry& geometry, std::span<std::uint8_t> out);

// The same for on-board profile p (0 to 2) of the active copy, under ActiveLock. False for a
// profile out of range.
bool BuildKeyFunctionTable(const Configuration& config, int profile,
                           std::span<const std::uint8_t> defaultTable,
                           const KeyTableGeometry& geometry, std::span<std::uint8_t> out);

// Rebuilds a profile block from a table the keyboard sent: a new block, then a record for every
// key position whose entry differs from the default. Positions beyond the bytes actually given
// keep their default record. False (block left new) for an invalid geometry.
bool DecodeKeyFunctionTable(ProfileBlock block, std::span<const std::uint8_t> table,
                            std::span<const std::uint8_t> defaultTable,
                            const KeyTableGeometry& geometry);

// Whether one of the first keyCount positions of the keyboard's default table names the key (or
// G key) of `slot`: a record of a key without a position never reaches the keyboard.
bool HasTablePosition(std::span<const std::uint8_t> defaultTable, const KeyTableGeometry& geometry,
                      KeySlot slot);

}  // namespace keysmith::model
