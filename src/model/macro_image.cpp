/*
 * Packs the macro list into the byte image the keyboard plays from, and rebuilds a list from such
 * an image. BuildMacroImage measures the list with MacroImageSizes, then writes header, offset
 * table and blocks in one forward pass. Measuring and writing share NameLength and ActionCount and
 * must keep doing so, or the writes would run past the buffer. ParseMacroImage finds each block
 * through the offset table and checks positions against the image's end before reading there.
 * 16-bit values are stored low byte first.
 */
#include "model/macro_image.h"

#include <algorithm>

#include "model/key_function_table.h"
#include "model/keys.h"

namespace keysmith::model {
namespace {

constexpr std::size_t kOffsetTableAt = kMacroImageHeaderSize;
// An action's word holds the press bit on top, the kind in bits 12 to 14 and the delay in 10 ms
// units below. The longest delay, 40000 ms, is 4000 units and fits under the mask's 4095.
constexpr std::uint16_t kPressBit = 0x8000;
constexpr std::uint16_t kDelayMask = 0x0FFF;
constexpr std::uint32_t kDelayUnitMs = 10;

// Keeps only the low 16 bits of the value; BuildMacroImage's size limit is what makes sizes and
// offsets fit.
void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::size_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint16_t Get16(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

// What of a record goes into its block. A record's name stops at its first zero character.
std::size_t NameLength(const MacroRecord& m) {
  // Without a zero character find returns npos, the largest size, which the minimum then ignores.
  return std::min({m.name.size(), kMaxMacroNameLength, m.name.find(u'\0')});
}
std::size_t ActionCount(const MacroRecord& m) { return std::min(m.actions.size(), kMaxMacroActions); }

std::size_t BlockSize(const MacroRecord& m, bool names) {
  return kMacroImageBlockHeaderSize + kMacroImageActionSize * ActionCount(m) +
         (names ? 2 * NameLength(m) : 0);
}

}  // namespace

std::array<std::uint8_t, kMacroImageActionSize> EncodeImageAction(const MacroAction& action) {
  MacroImageKind kind = MacroImageKind::None;
  std::uint8_t data0 = 0;
  std::uint8_t data1 = 0;
  const KeyUsage usage = UsageOfKey(action.key);
  switch (usage.kind) {
    case UsageKind::Keyboard:
      kind = MacroImageKind::Keyboard;
      // A modifier travels as its bit and any other key as its code; data0 tells the two forms
      // apart.
      if (const std::uint8_t bit = ModifierBitOfKey(action.key); bit != 0) {
        data0 = 0x01;
        data1 = bit;
      } else {
        // Media keys go out as their consumer key number 0xC0 + n, like any keyboard code.
        data0 = 0x02;
        data1 = static_cast<std::uint8_t>(usage.code);
      }
      break;
    case UsageKind::System:
      kind = MacroImageKind::System;
      data0 = static_cast<std::uint8_t>(usage.code);
      data1 = static_cast<std::uint8_t>(usage.code >> 8);
      break;
    case UsageKind::Pointer: {
      kind = MacroImageKind::Pointer;
      switch (usage.code) {
        case 0xF1: data0 = 0x01; data1 = 0x01; break;
        case 0xF2: data0 = 0x01; data1 = 0x02; break;
        case 0xF3: data0 = 0x01; data1 = 0x04; break;
        case 0xF4: data0 = 0x05; data1 = 0x01; break;
        case 0xF5: data0 = 0x05; data1 = 0xFF; break;
        default: kind = MacroImageKind::None; break;  // pointer codes no key carries
      }
      break;
    }
    default:
      break;
  }
  // A delay above the limit (possible in records from files) is sent as the limit rather than
  // spilling into the kind bits.
  const std::uint32_t units = std::min(action.delay, kMaxMacroDelayMs) / kDelayUnitMs;
  // A keyboard press with a 250 ms delay gives 25 units, 0x0019; kind 2 makes it 0x2019 and the
  // press bit 0xA019, stored as 0x19, 0xA0.
  std::uint16_t word = static_cast<std::uint16_t>((units & kDelayMask) |
                                                  (static_cast<unsigned>(kind) << 12));
  if (action.direction == static_cast<std::uint16_t>(MacroDirection::Press)) word |= kPressBit;
  return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8), data0, data1};
}

MacroAction DecodeImageAction(std::span<const std::uint8_t, kMacroImageActionSize> bytes) {
  const std::uint16_t word = Get16(bytes, 0);
  MacroAction action;
  // Delays come back in whole units: 257 ms was sent as 25 and is read as 250.
  action.delay = static_cast<std::uint32_t>(word & kDelayMask) * kDelayUnitMs;
  action.direction = static_cast<std::uint16_t>((word & kPressBit) ? MacroDirection::Press
                                                                    : MacroDirection::Release);
  const auto kind = static_cast<std::uint8_t>((word >> 12) & 0x7);
  action.key = KeyOfImageEntry(kind, bytes[2], bytes[3]);
  return action;
}

// One macro with two actions and a three-character name takes 16 + 2 + 4 + 8 = 30 bytes without
// names and 36 with them.
MacroImageSize MacroImageSizes(std::span<const MacroRecord> list) {
  MacroImageSize sizes;
  sizes.minimal = kMacroImageHeaderSize + 2 * list.size();
  sizes.full = sizes.minimal;
  for (const MacroRecord& m : list) {
    sizes.minimal += BlockSize(m, false);
    sizes.full += BlockSize(m, true);
  }
  return sizes;
}

std::optional<std::vector<std::uint8_t>> BuildMacroImage(std::span<const MacroRecord> list,
                                                         std::size_t size, bool names) {
  const MacroImageSize sizes = MacroImageSizes(list);
  // Once the size matches, every write below stays inside the buffer, and no 16-bit field can
  // overflow.
  if (size != (names ? sizes.full : sizes.minimal) || size > kMacroImageMaxSize) return std::nullopt;

  std::vector<std::uint8_t> image(size, 0);
  Put16(image, 0, kMacroImageSignature);
  Put16(image, 2, size);
  Put16(image, 4, list.size());
  Put16(image, 6, names ? 1 : 0);

  // The first block follows the whole offset table: with two macros it starts at 16 + 4 = 20.
  std::size_t offset = kOffsetTableAt + 2 * list.size();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const MacroRecord& m = list[i];
    Put16(image, kOffsetTableAt + 2 * i, offset);
    const std::size_t count = ActionCount(m);
    const std::size_t nameLength = names ? NameLength(m) : 0;
    Put16(image, offset, count);
    image[offset + 2] = m.repeatCount;
    image[offset + 3] = static_cast<std::uint8_t>(nameLength);
    std::size_t at = offset + kMacroImageBlockHeaderSize;
    for (std::size_t a = 0; a < count; ++a, at += kMacroImageActionSize) {
      const auto bytes = EncodeImageAction(m.actions[a]);
      std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    }
    for (std::size_t c = 0; c < nameLength; ++c, at += 2) Put16(image, at, m.name[c]);
    // Blocks lie back to back, so the end of this one is the next one's offset.
    offset = at;
  }
  return image;
}

MacroList ParseMacroImage(std::span<const std::uint8_t> image, std::u16string_view newPrefix) {
  MacroList list;
  // The length test comes first, so that the signature is read only from a complete header.
  if (image.size() < kMacroImageHeaderSize || Get16(image, 0) != kMacroImageSignature) return list;

  // Nothing beyond what was read, nor beyond the image's own size, belongs to it.
  const std::size_t end = std::min<std::size_t>(image.size(), Get16(image, 2));
  const std::size_t count = std::min<std::size_t>(Get16(image, 4), kMaxMacros);
  // The new records are empty and play once, which is what a macro skipped below keeps apart from
  // its id and name.
  list.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    MacroRecord& m = list[i];
    m.id = static_cast<std::uint16_t>(i + 1);
    const std::size_t entryAt = kOffsetTableAt + 2 * i;
    if (entryAt + 2 > end) {
      m.name = GeneratedMacroName(newPrefix, static_cast<long long>(i + 1));
      continue;
    }
    const std::size_t blockAt = Get16(image, entryAt);
    const std::size_t actionsAt = blockAt + kMacroImageBlockHeaderSize;
    // When the block header does not fit, the count is taken as 0; nameAt then equals actionsAt,
    // which is past the end, so the next test rejects the block.
    const std::size_t actionCount = actionsAt <= end ? Get16(image, blockAt) : 0;
    const std::size_t nameAt = actionsAt + kMacroImageActionSize * actionCount;
    if (nameAt > end) {
      // The block does not fit: the macro is taken as missing, keeping its position so that the
      // key tables' macro numbers still name the macros they named.
      m.name = GeneratedMacroName(newPrefix, static_cast<long long>(i + 1));
      continue;
    }
    m.repeatCount = image[blockAt + 2];
    const std::size_t nameLength = image[blockAt + 3];
    // Only the copy is cut to the limit. nameAt was worked out from the full count, so the name is
    // still found behind actions that are dropped.
    m.actions.resize(std::min(actionCount, kMaxMacroActions));
    for (std::size_t a = 0; a < m.actions.size(); ++a) {
      m.actions[a] = DecodeImageAction(
          image.subspan(actionsAt + kMacroImageActionSize * a).first<kMacroImageActionSize>());
    }
    // The name must fit as a whole. The header's names flag is not consulted: a block's own length
    // of 0 means it has no name.
    if (nameLength > 0 && nameAt + 2 * nameLength <= end) {
      for (std::size_t c = 0; c < std::min(nameLength, kMaxMacroNameLength); ++c) {
        const char16_t ch = Get16(image, nameAt + 2 * c);
        if (ch == 0) break;  // the record's name ends at its first zero
        m.name.push_back(ch);
      }
    } else {
      m.name = GeneratedMacroName(newPrefix, static_cast<long long>(i + 1));
    }
  }
  return list;
}

MacroList ParseMacroImage(std::span<const std::uint8_t> image, const TextLookup& texts) {
  return ParseMacroImage(image, MacroNewPrefix(texts));
}

}  // namespace keysmith::model
