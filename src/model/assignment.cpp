#include "model/assignment.h"

#include "model/key_button_table.h"

namespace keysmith::model {
namespace {

void Put16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v) {
  Put16(out, at, static_cast<std::uint16_t>(v));
  Put16(out, at + 2, static_cast<std::uint16_t>(v >> 16));
}

std::uint16_t Get16(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

std::uint32_t Get32(std::span<const std::uint8_t> in, std::size_t at) {
  return Get16(in, at) | (static_cast<std::uint32_t>(Get16(in, at + 2)) << 16);
}

}  // namespace

void EncodeKeyAssignment(const KeyAssignment& record, std::span<std::uint8_t, kKeyAssignmentSize> out) {
  Put16(out, 0, static_cast<std::uint16_t>(record.type));
  Put16(out, 2, record.tag);
  Put32(out, 4, record.value);
  Put32(out, 8, record.reserved8);
  Put32(out, 12, record.reserved12);
}

KeyAssignment DecodeKeyAssignment(std::span<const std::uint8_t, kKeyAssignmentSize> bytes) {
  return {static_cast<AssignmentType>(Get16(bytes, 0)), Get16(bytes, 2), Get32(bytes, 4),
          Get32(bytes, 8), Get32(bytes, 12)};
}

ProfileBlock BlockOf(AssignmentTable& table, std::size_t p) {
  return ProfileBlock(table.data() + p * kProfileBlockSlots, kProfileBlockSlots);
}

ConstProfileBlock BlockOf(const AssignmentTable& table, std::size_t p) {
  return ConstProfileBlock(table.data() + p * kProfileBlockSlots, kProfileBlockSlots);
}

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

std::string FunctionKeyTextKey(std::uint32_t f) {
  return "FUNC_KEY_DESC" + std::to_string(static_cast<std::uint64_t>(f) + 1);
}

}  // namespace keysmith::model
