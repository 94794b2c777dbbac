#pragma once
// Per-key colours of the user-colour effect: the image the keyboard receives (three profiles of
// 512 bytes, three bytes per lighting position), the per-button marks that say which keys follow
// the base colour, and the state of the user slot in force.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/colour.h"

namespace keysmith::model {

inline constexpr int kColourProfileCount = 3;
inline constexpr std::size_t kColourProfileImageSize = 512;
inline constexpr std::size_t kColourImageSize = kColourProfileCount * kColourProfileImageSize;
inline constexpr int kColourEntryCount = static_cast<int>(kColourProfileImageSize / 3);  // 170
inline constexpr int kFnColourEntry = 110;
inline constexpr int kGKeyColourEntry = 125;
inline constexpr int kEntriesPerChunk = 18;
inline constexpr std::size_t kChunkBytes = kEntriesPerChunk * 3;  // 54
inline constexpr int kUserSlotCount = 10;

// Offset in the keyboard's per-key colour area of an entry of the given profile.
constexpr std::uint16_t KeyColourOffset(int profile, int entry) {
  return static_cast<std::uint16_t>(static_cast<std::size_t>(profile) * kColourProfileImageSize +
                                    static_cast<std::size_t>(entry) * 3);
}

// Number of 54-byte chunks an upload sends for a keyboard with `keyCount` keys (8 for both
// keyboards), never more than fit in one profile's image.
int UploadChunkCount(int keyCount);

class KeyColourImage {
 public:
  // Entries outside 0..169 and profiles outside 0..2 read as black and are not stored.
  Colour At(int profile, int entry) const;
  void Set(int profile, int entry, Colour colour);
  // The 54 bytes of chunk k of a profile (entries k*18 .. k*18+17); empty when out of range.
  std::span<const std::uint8_t> Chunk(int profile, int chunk) const;
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, kColourImageSize> bytes_{};
};

// Marks: for each key button (by control id) and profile, whether the key was painted with the
// base colour and so follows it when the base colour changes.
class KeyMarks {
 public:
  bool Get(int controlId, int profile) const;
  void Set(int controlId, int profile, bool marked);
  void Clear() { marks_.clear(); }

 private:
  std::map<int, std::array<bool, kColourProfileCount>> marks_;
};

struct UserSlotState {
  int slot = 0;
  int tool = 0;  // 0 paints with `colour`, 1 with `baseColour` (and marks the key)
  Colour baseColour = 0;
  Colour colour = 0;
};

struct PaintStroke {
  Colour colour = 0;
  bool mark = false;
};
// What a click paints with the slot's current tool; nothing for a tool other than 0 or 1.
std::optional<PaintStroke> StrokeForTool(const UserSlotState& state);

// Tool images: tool 0 shows "user1down.bmp" / "user2up.bmp", tool 1 "user1up.bmp" /
// "user2down.bmp" on buttons 1164 / 1165.
struct ToolImages {
  std::string_view tool0;
  std::string_view tool1;
};
ToolImages ToolImagesFor(int tool);

// A slot number as read from a file, kept inside 0..9 so it can index the list.
constexpr int NormaliseSlot(int slot) { return slot >= 0 && slot < kUserSlotCount ? slot : 0; }

}  // namespace keysmith::model
