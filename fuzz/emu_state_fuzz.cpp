// The emulated keyboard's state file is read from disk: any bytes must be refused or give a
// keyboard whose areas have the sizes its variant and capacity say, and that saves back to a
// file that parses to the same memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "emu/state_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace keysmith::emu;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto fw = ParseState(text, nullptr);
  if (!fw) return 0;
  const auto g = fw->geometry();
  if (fw->keyTables().size() != 3 * g.stride || fw->defaultKeyTable().size() != g.tableSize ||
      fw->macroSpace().size() != fw->deviceState().macroCapacityBytes() || fw->activeProfile() > 2)
    std::abort();
  const auto again = ParseState(FormatState(*fw), nullptr);
  if (!again || FormatState(*again) != FormatState(*fw)) std::abort();
  return 0;
}
