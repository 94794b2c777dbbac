#pragma once
// The key-function table with every key at its own function, as the first keyboard model ships it.
// The keyboard normally hands over its own copy when it connects; this one stands in until then
// and whenever that read fails. It is also what the emulated keyboard answers with.

#include <array>
#include <cstddef>
#include <cstdint>

namespace keysmith::model {

// Size of one profile's key-function table: keys in matrix order, three bytes each, padded to the
// table size with the default table's content.
struct KeyTableGeometry {
  std::uint32_t keyCount;
  std::uint32_t tableSize;  // bytes of every transfer of a key table
  std::uint32_t stride;     // distance of the profiles' tables in the keyboard's address space
};

inline constexpr KeyTableGeometry kGeometry126Keys{126, 378, 378};  // 0x0C45:0x7672
inline constexpr KeyTableGeometry kGeometry128Keys{128, 512, 512};  // 0x320F:0x505B

// The largest table of either keyboard; default tables are always held at this size.
inline constexpr std::size_t kMaxKeyTableSize = 512;
inline constexpr std::size_t kKeyEntrySize = 3;

using KeyTableBytes = std::array<std::uint8_t, kMaxKeyTableSize>;

namespace detail {
// One position per value, kind in the top byte: 0x020229 is the entry 02 02 29.
inline constexpr std::array<std::uint32_t, 126> kBuiltInDefaultEntries{
    0x050000, 0x050000, 0x050000, 0x050000, 0x050000, 0x050000, 0x000000, 0x000000,  // 0-7
    0x020229, 0x020235, 0x02022B, 0x020239, 0x020102, 0x020101, 0x000000, 0x000000,  // 8-15
    0x02023A, 0x02021E, 0x020214, 0x020204, 0x02021D, 0x020108, 0x000000, 0x000000,  // 16-23
    0x02023B, 0x02021F, 0x02021A, 0x020216, 0x02021B, 0x020104, 0x000000, 0x000000,  // 24-31
    0x02023C, 0x020220, 0x020208, 0x020207, 0x020206, 0x02022C, 0x020246, 0x000000,  // 32-39
    0x02023D, 0x020221, 0x020215, 0x020209, 0x020219, 0x020140, 0x020247, 0x000000,  // 40-47
    0x02023E, 0x020222, 0x020217, 0x02020A, 0x020205, 0x050202, 0x02022E, 0x000000,  // 48-55
    0x02023F, 0x020223, 0x02021C, 0x02020B, 0x020211, 0x020265, 0x020248, 0x000000,  // 56-63
    0x020240, 0x020224, 0x020218, 0x02020D, 0x020210, 0x020110, 0x020249, 0x000000,  // 64-71
    0x020241, 0x020225, 0x02020C, 0x02020E, 0x020236, 0x020250, 0x02024A, 0x000000,  // 72-79
    0x020242, 0x020226, 0x020212, 0x02020F, 0x020237, 0x020251, 0x02024B, 0x000000,  // 80-87
    0x020243, 0x020227, 0x020213, 0x020233, 0x020238, 0x020252, 0x02024C, 0x000000,  // 88-95
    0x020244, 0x02022D, 0x02022F, 0x020234, 0x020120, 0x02024F, 0x02024D, 0x000000,  // 96-103
    0x020245, 0x02022E, 0x020230, 0x020231, 0x020228, 0x02022A, 0x02024E, 0x000000,  // 104-111
    0x03B600, 0x020253, 0x02025F, 0x02025C, 0x020259, 0x020262, 0x020256, 0x000000,  // 112-119
    0x03CD00, 0x020254, 0x020260, 0x02025D, 0x02025A, 0x020263,                      // 120-125
};

constexpr KeyTableBytes ExpandDefaultEntries() {
  KeyTableBytes bytes{};
  for (std::size_t i = 0; i < kBuiltInDefaultEntries.size(); ++i) {
    const std::uint32_t entry = kBuiltInDefaultEntries[i];
    bytes[i * 3] = static_cast<std::uint8_t>(entry >> 16);
    bytes[i * 3 + 1] = static_cast<std::uint8_t>(entry >> 8);
    bytes[i * 3 + 2] = static_cast<std::uint8_t>(entry);
  }
  return bytes;
}
}  // namespace detail

// 126 entries (378 bytes) followed by zeros up to 512 bytes, so it serves either table size.
inline constexpr KeyTableBytes kBuiltInDefaultKeyTable = detail::ExpandDefaultEntries();

}  // namespace keysmith::model
