/*
 * Converts assignment records to and from their fixed 16-byte form, low byte first, and lays out
 * the table that holds them. BlockOf cuts one profile's 512 records out of the table as a view,
 * and the two initialisers write fresh records through such a view, taking the G-key tags from
 * GCodeOfSlot.
 */
#include "model/assignment.h"

#include "model/key_button_table.h"

namespace keysmith::model {
namespace {

// Plain byte pointers into the record's fixed 16 bytes: a table of 2,048 records is decoded
// whenever a profile file is read, and a span's checked index per byte costs more than the rest.
void Put16(std::uint8_t* out, std::uint16_t v) {
  out[0] = static_cast<std::uint8_t>(v);
  out[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* out, std::uint32_t v) {
  Put16(out, static_cast<std::uint16_t>(v));
  Put16(out + 2, static_cast<std::uint16_t>(v >> 16));
}

std::uint16_t Get16(const std::uint8_t* in) {
  return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* in) {
  return Get16(in) | (static_cast<std::uint32_t>(Get16(in + 2)) << 16);
}

}  // namespace

void EncodeKeyAssignment(const KeyAssignment& record, std::span<std::uint8_t, kKeyAssignmentSize> out) {
  std::uint8_t* p = out.data();
  Put16(p, static_cast<std::uint16_t>(record.type));
  Put16(p + 2, record.tag);
  Put32(p + 4, record.value);
  Put32(p + 8, record.reserved8);
  Put32(p + 12, record.reserved12);
}

// The type is cast without a check, so a number that no enumerator names survives decoding and is
// encoded again unchanged.
KeyAssignment DecodeKeyAssignment(std::span<const std::uint8_t, kKeyAssignmentSize> bytes) {
  const std::uint8_t* p = bytes.data();
  return {static_cast<AssignmentType>(Get16(p)), Get16(p + 2), Get32(p + 4), Get32(p + 8),
          Get32(p + 12)};
}

// The view aliases the table: block 1 begins at record 512, and a write through it changes the
// table itself.
ProfileBlock BlockOf(AssignmentTable& table, std::size_t p) {
  return ProfileBlock(table.data() + p * kProfileBlockSlots, kProfileBlockSlots);
}

ConstProfileBlock BlockOf(const AssignmentTable& table, std::size_t p) {
  return ConstProfileBlock(table.data() + p * kProfileBlockSlots, kProfileBlockSlots);
}

// Slot 258 gives 0x301 + 2 = 0x303, and slot 266 gives 0x1301 + 1 = 0x1302.
std::uint16_t GCodeOfSlot(std::size_t slot) {
  if (slot >= kGKeyFirstSlot && slot < kGKeySecondSetFirstSlot) {
    return static_cast<std::uint16_t>(kGKeyFirstCode + (slot - kGKeyFirstSlot));
  }
  if (slot >= kGKeySecondSetFirstSlot && slot < kGKeySlotsEnd) {
    return static_cast<std::uint16_t>(kGKeySecondSetFirstCode + (slot - kGKeySecondSetFirstSlot));
  }
  return 0;
}

void InitProfileBlock(ProfileBlock block) {
  for (std::size_t slot = 0; slot < block.size(); ++slot) block[slot] = {.tag = GCodeOfSlot(slot)};
}

void InitAssignmentTable(AssignmentTable& table) {
  table.fill(KeyAssignment{});
  InitProfileBlock(BlockOf(table, 0));
}

// The sum is made in 64 bits, so 0xFFFFFFFF yields the suffix 4294967296 instead of wrapping to 0.
std::string FunctionKeyTextKey(std::uint32_t f) {
  return "FUNC_KEY_DESC" + std::to_string(static_cast<std::uint64_t>(f) + 1);
}

}  // namespace keysmith::model
