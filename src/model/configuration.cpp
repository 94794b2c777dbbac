/*
 * Keeps the texts that belong to assignment records and changes the editing copy under its lock.
 * StringTable holds a running byte total that Set and Release adjust together, and StoreAssignment
 * releases a record's text before it overwrites the record. Edits reach the active copy through
 * CopyEditingToActive.
 */
#include "model/configuration.h"

#include <algorithm>

#include "model/key_button_table.h"

namespace keysmith::model {

// An empty text is passed on as null, so no string is allocated for it; the slot still counts as
// used, with a byte length of 2.
void StringTable::Set(std::size_t index, std::u16string text) {
  if (index >= kAssignmentCount) return;
  Set(index, text.empty() ? nullptr : std::make_shared<const std::u16string>(std::move(text)));
}

void StringTable::Set(std::size_t index, SharedText text) {
  if (index >= kAssignmentCount) return;
  if (slots_.empty()) slots_.resize(kAssignmentCount);
  // Takes the old text's length out of total_ before the slot is refilled; otherwise replacing a
  // text would count both.
  Release(index);
  Slot& slot = slots_[index];
  // Two bytes per UTF-16 unit plus the terminator: a text of 2 units gives (2 + 1) * 2 = 6. This
  // must be read before the text is moved away below.
  slot.byteLength = static_cast<std::uint32_t>(((text ? text->size() : 0) + 1) * 2);
  if (text && !text->empty()) slot.text = std::move(text);
  total_ += slot.byteLength;
}

void StringTable::Release(std::size_t index) {
  if (index >= slots_.size()) return;
  Slot& slot = slots_[index];
  total_ -= slot.byteLength;
  slot = Slot{};
}

// Returns a reference, so an empty or out-of-range slot needs a string that outlives the call. A
// reference to a stored text lasts only while some slot or other owner still holds it.
const std::u16string& StringTable::Text(std::size_t index) const {
  static const std::u16string kEmpty;
  return index < slots_.size() && slots_[index].text ? *slots_[index].text : kEmpty;
}

std::uint32_t StringTable::ByteLength(std::size_t index) const {
  return index < slots_.size() ? slots_[index].byteLength : 0;
}

bool operator==(const StringTable& a, const StringTable& b) {
  if (a.total_ != b.total_) return false;
  if (a.slots_.size() == b.slots_.size()) return a.slots_ == b.slots_;
  // One table has never held a text: the other must hold none either (an empty text has a byte
  // length, so a total of zero is not enough).
  const auto& made = a.slots_.empty() ? b.slots_ : a.slots_;
  return std::all_of(made.begin(), made.end(), [](const StringTable::Slot& s) { return s.byteLength == 0; });
}

void Configuration::CopyEditingToActive() {
  std::scoped_lock editing(editLock_);
  std::scoped_lock active(activeLock_);
  active_ = editing_;
}

bool StoreAssignment(Configuration& config, int profile, std::size_t slot, AssignmentType type,
                     std::uint16_t tag, std::uint32_t value) {
  if (profile < 0 || profile >= static_cast<int>(kProfileBlockCount) || slot >= kProfileBlockSlots) {
    return false;
  }
  std::scoped_lock lock(config.EditLock());
  ConfigurationCopy& editing = config.Editing();
  // Strings and records share this index: profile 1, slot 30 is 512 + 30 = 542.
  const std::size_t index = static_cast<std::size_t>(profile) * kProfileBlockSlots + slot;
  editing.strings.Release(index);
  KeyAssignment& record = editing.assignments[index];
  record.type = type;
  record.tag = tag;
  record.value = value;
  return true;
}

bool ClearProfileAssignments(Configuration& config, int profile) {
  if (profile < 0 || profile >= kOnBoardProfileCount) return false;
  std::scoped_lock lock(config.EditLock());
  ProfileBlock block = BlockOf(config.Editing().assignments, static_cast<std::size_t>(profile));
  // The G code in the tag is zeroed as well, unlike in a block that InitProfileBlock has filled.
  for (KeySlot slot = kGKeyFirstSlot; slot < kGKeySecondSetFirstSlot; ++slot) block[slot] = {};
  for (const KeyButton& button : kKeyButtonTable) block[SlotOfKey(button.key)] = {};
  return true;
}

}  // namespace keysmith::model
