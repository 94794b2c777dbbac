/*
 * Keeps per-key colours as bytes laid out for upload, along with the key marks and the choice of
 * what a click paints. At and Set share one range check and one offset formula, and Chunk cuts the
 * same bytes into the pieces that UploadChunkCount counts. StrokeForTool only picks a colour and a
 * mark; storing them through the two Set methods is up to the caller.
 */
#include "model/key_colours.h"

#include <algorithm>

namespace keysmith::model {

namespace {

bool InRange(int profile, int entry) {
  return profile >= 0 && profile < kColourProfileCount && entry >= 0 && entry < kColourEntryCount;
}

// Does no checking, so callers run InRange first. Profile 1, entry 110 gives 512 + 330 = 842.
std::size_t ByteIndex(int profile, int entry) {
  return static_cast<std::size_t>(profile) * kColourProfileImageSize +
         static_cast<std::size_t>(entry) * 3;
}

constexpr int kMaxChunks = static_cast<int>(kColourProfileImageSize / kChunkBytes);  // 9

}  // namespace

int UploadChunkCount(int keyCount) {
  if (keyCount < 0) keyCount = 0;
  // An exact multiple of 18 still gets the extra chunk: 126 / 18 + 1 = 8.
  return std::min(keyCount / kEntriesPerChunk + 1, kMaxChunks);
}

Colour KeyColourImage::At(int profile, int entry) const {
  if (!InRange(profile, entry)) return 0;
  const std::size_t i = ByteIndex(profile, entry);
  return MakeColour(bytes_[i], bytes_[i + 1], bytes_[i + 2]);
}

void KeyColourImage::Set(int profile, int entry, Colour colour) {
  if (!InRange(profile, entry)) return;
  const std::size_t i = ByteIndex(profile, entry);
  bytes_[i] = RedOf(colour);
  bytes_[i + 1] = GreenOf(colour);
  bytes_[i + 2] = BlueOf(colour);
}

std::span<const std::uint8_t> KeyColourImage::Chunk(int profile, int chunk) const {
  if (profile < 0 || profile >= kColourProfileCount || chunk < 0 || chunk >= kMaxChunks) return {};
  const std::size_t start = static_cast<std::size_t>(profile) * kColourProfileImageSize +
                            static_cast<std::size_t>(chunk) * kChunkBytes;
  // The span views this image's own bytes, so later Set calls show through it and it must not
  // outlive the image.
  return std::span<const std::uint8_t>(bytes_).subspan(start, kChunkBytes);
}

bool KeyMarks::Get(int controlId, int profile) const {
  if (profile < 0 || profile >= kColourProfileCount) return false;
  auto it = marks_.find(controlId);
  return it != marks_.end() && it->second[static_cast<std::size_t>(profile)];
}

void KeyMarks::Set(int controlId, int profile, bool marked) {
  if (profile < 0 || profile >= kColourProfileCount) return;
  // Creates an all-false row on first use, even when marked is false; Get uses find and adds
  // nothing.
  marks_[controlId][static_cast<std::size_t>(profile)] = marked;
}

std::optional<PaintStroke> StrokeForTool(const UserSlotState& state) {
  switch (state.tool) {
    case 0: return PaintStroke{state.colour, false};
    case 1: return PaintStroke{state.baseColour, true};
    default: return std::nullopt;
  }
}

ToolImages ToolImagesFor(int tool) {
  if (tool == 1) return {"user1up.bmp", "user2down.bmp"};
  return {"user1down.bmp", "user2up.bmp"};
}

}  // namespace keysmith::model
