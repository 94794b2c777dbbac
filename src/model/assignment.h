#pragma once
// What a key does in one on-board profile: the 16-byte assignment record, the blocks of records
// that hold every key of every profile, and the media keys an assignment can send.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "model/key_id.h"

namespace keysmith::model {

// The record's type field. Records read from files may carry other values; they are kept as
// they are and treated like DefaultFunction when a table is built.
enum class AssignmentType : std::uint16_t {
  DefaultFunction = 0,
  NoFunction = 1,
  SingleKey = 2,      // value: the KeyId the key acts as
  LaunchProgram = 3,  // value: text offset in files; the path is in the string table
  PlayMacro = 4,      // value: macro id 1 to 100
  StopMacro = 5,
  TextBlock = 6,   // value: text offset in files; the text is in the string table
  Multimedia = 7,  // value: entry of kMediaKeyTable
  FunctionKey = 8,  // value: function key 0 to 10
};

struct KeyAssignment {
  AssignmentType type = AssignmentType::DefaultFunction;
  // G code for the G-key slots, the repeat count for a PlayMacro record stored by the key editor,
  // else 0. Nothing interprets it; it is kept and written to files.
  std::uint16_t tag = 0;
  std::uint32_t value = 0;
  std::uint32_t reserved8 = 0;  // left as it is when an assignment is stored
  std::uint32_t reserved12 = 0;

  friend bool operator==(const KeyAssignment&, const KeyAssignment&) = default;
};

inline constexpr std::size_t kKeyAssignmentSize = 16;
void EncodeKeyAssignment(const KeyAssignment& record, std::span<std::uint8_t, kKeyAssignmentSize> out);
KeyAssignment DecodeKeyAssignment(std::span<const std::uint8_t, kKeyAssignmentSize> bytes);

// Four blocks of 512 records; block p (0 to 2) is on-board profile p, block 3 is carried along.
// Slots 0 to 255 are KeySlots, 256 to 264 G1 to G9, 265 to 273 a second set of G-key records.
inline constexpr int kOnBoardProfileCount = 3;
inline constexpr std::size_t kProfileBlockCount = 4;
inline constexpr std::size_t kProfileBlockSlots = 512;
inline constexpr std::size_t kAssignmentCount = kProfileBlockCount * kProfileBlockSlots;
inline constexpr KeySlot kGKeySlotsEnd = 274;  // first slot after both G-key sets

using AssignmentTable = std::array<KeyAssignment, kAssignmentCount>;
using ProfileBlock = std::span<KeyAssignment, kProfileBlockSlots>;
using ConstProfileBlock = std::span<const KeyAssignment, kProfileBlockSlots>;

// Block p (0 to 3) of a table; p must be in range.
ProfileBlock BlockOf(AssignmentTable& table, std::size_t p);
ConstProfileBlock BlockOf(const AssignmentTable& table, std::size_t p);

// The G code that records in a G-key slot carry (0x301 + j, 0x1301 + j); 0 for other slots.
std::uint16_t GCodeOfSlot(std::size_t slot);

// A block as a new profile starts: zero records, G codes in the tags of slots 256 to 273.
void InitProfileBlock(ProfileBlock block);
// A new configuration: every record zero, G codes only in block 0.
void InitAssignmentTable(AssignmentTable& table);

struct MediaKey {
  std::uint16_t usage;  // consumer-page usage the keyboard sends
  KeyId namedAs;        // the key whose name the user interface shows for it
};

inline constexpr std::array<MediaKey, 18> kMediaKeyTable{{
    {0x0183, 0x16D}, {0x00CD, 0x122}, {0x00B7, 0x124}, {0x00B6, 0x110}, {0x00B5, 0x119},
    {0x00EA, 0x12E}, {0x00E9, 0x130}, {0x00E2, 0x120}, {0x0223, 0x132}, {0x0227, 0x167},
    {0x0226, 0x168}, {0x0224, 0x16A}, {0x0225, 0x169}, {0x022A, 0x166}, {0x0221, 0x165},
    {0x0194, 0x16B}, {0x0192, 0x121}, {0x018A, 0x16C},
}};

// Function keys 0 to 10; the keyboard decides what each does.
inline constexpr std::uint32_t kFunctionKeyCount = 11;
// Language key naming function key f: "FUNC_KEY_DESC1" for f = 0.
std::string FunctionKeyTextKey(std::uint32_t f);

}  // namespace keysmith::model
