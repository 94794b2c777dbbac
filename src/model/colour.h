#pragma once
// Colours inside the program are one 32-bit value with red in the low byte, green in the next and
// blue in the third (the layout the keyboard's files and the window code were built around). On the
// wire and in files a colour is the three bytes red, green, blue.

#include <cstdint>

namespace keysmith::model {

using Colour = std::uint32_t;

constexpr Colour MakeColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<Colour>(red) | (static_cast<Colour>(green) << 8) |
         (static_cast<Colour>(blue) << 16);
}
constexpr std::uint8_t RedOf(Colour c) { return static_cast<std::uint8_t>(c & 0xFFu); }
constexpr std::uint8_t GreenOf(Colour c) { return static_cast<std::uint8_t>((c >> 8) & 0xFFu); }
constexpr std::uint8_t BlueOf(Colour c) { return static_cast<std::uint8_t>((c >> 16) & 0xFFu); }

inline constexpr Colour kWhite = MakeColour(255, 255, 255);
inline constexpr Colour kRed = MakeColour(255, 0, 0);

}  // namespace keysmith::model
