#pragma once
// The configuration the program holds in memory, twice: the editing copy that the editors change
// and the active copy that was last applied and from which the keyboard's images are built.
//
// Locks: EditLock guards the editing copy, ActiveLock the active copy. When both are needed they
// are taken in that order (EditLock first), and the device lock only after them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "model/assignment.h"
#include "model/macro.h"

namespace keysmith::model {

// The texts of LaunchProgram and TextBlock records, one slot per assignment index. A slot's byte
// length counts the terminator, as in the profile file (0: no text). Texts never change once set,
// so slots (and copies of the table) may share one: a file whose entries all name one text holds
// it once.
class StringTable {
 public:
  using SharedText = std::shared_ptr<const std::u16string>;

  StringTable() = default;

  // Out-of-range indices are ignored (Set, Release) or read as an empty slot.
  void Set(std::size_t index, std::u16string text);
  // The same for a text that other slots may hold too (a null text is an empty one).
  void Set(std::size_t index, SharedText text);
  void Release(std::size_t index);
  bool Has(std::size_t index) const { return ByteLength(index) != 0; }
  const std::u16string& Text(std::size_t index) const;
  std::uint32_t ByteLength(std::size_t index) const;
  std::uint64_t TotalBytes() const { return total_; }

  // Equal when every slot holds the same text, whether or not a table has had its slots made.
  friend bool operator==(const StringTable& a, const StringTable& b);

 private:
  struct Slot {
    SharedText text;  // null when the slot is empty or holds an empty text
    std::uint32_t byteLength = 0;
    friend bool operator==(const Slot& a, const Slot& b) {
      if (a.byteLength != b.byteLength) return false;
      return a.text == b.text || View(a) == View(b);
    }
    static std::u16string_view View(const Slot& s) {
      return s.text ? std::u16string_view(*s.text) : std::u16string_view();
    }
  };
  // Made at the first text: most tables hold none, and a copy of the configuration is made for
  // every file read, every apply and every dialog.
  std::vector<Slot> slots_;
  std::uint64_t total_ = 0;
};

struct ConfigurationCopy {
  ConfigurationCopy() { InitAssignmentTable(assignments); }

  AssignmentTable assignments;
  MacroList macros;
  StringTable strings;

  friend bool operator==(const ConfigurationCopy&, const ConfigurationCopy&) = default;
};

class Configuration {
 public:
  Configuration() = default;
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;

  std::recursive_mutex& EditLock() const { return editLock_; }
  std::recursive_mutex& ActiveLock() const { return activeLock_; }

  // Hold EditLock while using the editing copy, ActiveLock while using the active copy.
  ConfigurationCopy& Editing() { return editing_; }
  const ConfigurationCopy& Editing() const { return editing_; }
  ConfigurationCopy& Active() { return active_; }
  const ConfigurationCopy& Active() const { return active_; }

  // What an apply does first: the active copy becomes a copy of the editing copy. Takes EditLock,
  // then ActiveLock.
  void CopyEditingToActive();

 private:
  mutable std::recursive_mutex editLock_;
  mutable std::recursive_mutex activeLock_;
  ConfigurationCopy editing_;
  ConfigurationCopy active_;
};

// The key editor's store: record `profile` x 512 + slot of the editing copy gets type, tag and
// value (bytes 8 to 15 stay), after its string-table text has been released. Takes EditLock.
// False, changing nothing, for a profile outside 0 to 3 or a slot outside the block.
bool StoreAssignment(Configuration& config, int profile, std::size_t slot, AssignmentType type,
                     std::uint16_t tag, std::uint32_t value);

// Restore-defaults for one on-board profile (0 to 2) of the editing copy: G1 to G9 and the keys of
// the main window's buttons get all-zero records. The second G-key set, keys without a button,
// other profiles and the string table stay. Takes EditLock; false for a profile out of range.
bool ClearProfileAssignments(Configuration& config, int profile);

}  // namespace keysmith::model
