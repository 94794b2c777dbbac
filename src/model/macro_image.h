// The macro image: the whole macro list packed into one block that the keyboard stores and plays
// from, written at every apply and read back to rebuild the list.
//
// Header (16 bytes): 0x55AA, total size, macro count N, names flag, eight zero bytes; then N
// 16-bit block offsets; then one block per macro: action count, repeat count, name length, four
// bytes per action, and the name's UTF-16 characters when names are included.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/macro.h"

namespace keysmith::model {

inline constexpr std::uint16_t kMacroImageSignature = 0x55AA;
inline constexpr std::size_t kMacroImageHeaderSize = 16;
inline constexpr std::size_t kMacroImageActionSize = 4;
inline constexpr std::size_t kMacroImageBlockHeaderSize = 4;
// The header's size field and the offsets are 16 bits wide.
inline constexpr std::size_t kMacroImageMaxSize = 0xFFFF;

// Kinds of an image action (bits 12 to 14 of its first word).
enum class MacroImageKind : std::uint8_t { None = 0, Pointer = 1, Keyboard = 2, Consumer = 3, System = 4 };

struct MacroImageSize {
  std::size_t minimal = 0;  // without names
  std::size_t full = 0;     // with every name
  friend bool operator==(const MacroImageSize&, const MacroImageSize&) = default;
};

// The two sizes the image can have. They are not cut to 16 bits: the apply compares them with
// the keyboard's capacity, and a list too large for the header must stay too large.
MacroImageSize MacroImageSizes(std::span<const MacroRecord> list);

// The image of the list, with or without names. `size` must be the matching size of
// MacroImageSizes; any other size, or a size the header cannot carry, gives nullopt.
std::optional<std::vector<std::uint8_t>> BuildMacroImage(std::span<const MacroRecord> list,
                                                         std::size_t size, bool names);

// The list that an image read from the keyboard holds: ids 1..N in image order, a generated name
// ("%s%d" with `newPrefix` and position + 1) for a macro without one. An image that does not
// begin with the signature holds no macros. The image is trusted no further than the bytes given
// (and its own size field): a macro whose block lies outside them is kept at its position as an
// empty macro with a generated name, a name outside them is replaced by the generated one, and
// only the first kMaxMacros macros and kMaxMacroActions actions of each are taken.
MacroList ParseMacroImage(std::span<const std::uint8_t> image, std::u16string_view newPrefix);
// The same with the prefix of the current language ("MACRO_NEW_PREFIX").
MacroList ParseMacroImage(std::span<const std::uint8_t> image, const TextLookup& texts);

// One action as the image carries it, and back. The key comes from the action's KeyId through
// its usage; reading names the key through the key-function table's entry decoding.
std::array<std::uint8_t, kMacroImageActionSize> EncodeImageAction(const MacroAction& action);
MacroAction DecodeImageAction(std::span<const std::uint8_t, kMacroImageActionSize> bytes);

}  // namespace keysmith::model
