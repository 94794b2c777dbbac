// Key-function tables come from the keyboard, and so may the default table they are compared
// with. Any bytes, of any length, with either geometry or a wrong one, must decode without reading
// outside what was given, and the decoded block must build again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "model/key_function_table.h"

using namespace keysmith::model;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // First byte: bit 0 picks the geometry, bit 1 takes the default table from the input too,
  // bit 2 uses an impossible geometry, bits 3 to 7 shorten the default table.
  const std::uint8_t control = data[0];
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  KeyTableGeometry geometry = (control & 1) ? kGeometry128Keys : kGeometry126Keys;
  if (control & 4) geometry.keyCount = 200;
  std::span<const std::uint8_t> defaults(kBuiltInDefaultKeyTable);
  if (control & 2) {
    const std::size_t half = rest.size() / 2;
    defaults = rest.first(half);
    rest = rest.subspan(half);
  }
  defaults = defaults.first(defaults.size() - std::min<std::size_t>(defaults.size(), (control >> 3) * 16u));
  // Copies with exactly the given length, so a sanitizer sees any read past them.
  const std::vector<std::uint8_t> table(rest.begin(), rest.end());
  const std::vector<std::uint8_t> defaultCopy(defaults.begin(), defaults.end());

  std::array<KeyAssignment, kProfileBlockSlots> block{};
  const bool decoded = DecodeKeyFunctionTable(block, table, defaultCopy, geometry);
  if (decoded != IsValidGeometry(geometry)) std::abort();

  std::vector<std::uint8_t> out(kMaxKeyTableSize);
  MacroList macros(3);
  for (std::size_t i = 0; i < macros.size(); ++i) macros[i].id = static_cast<std::uint16_t>(i + 1);
  const bool built = BuildKeyFunctionTable(block, macros, defaultCopy, geometry, out);
  if (built != decoded) std::abort();
  return 0;
}
