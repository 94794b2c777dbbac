// The rules file (rules.conf), which the user and keysmithctl edit: parse it, and check that
// what the program writes of the good rules reads back as the same rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "storage/focus_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = keysmith::storage::ParseFocusRules(text);
  const auto again = keysmith::storage::ParseFocusRules(
      keysmith::storage::FormatFocusRules(parsed.rules));
  if (!again.errors.empty() || !(again.rules == parsed.rules)) std::abort();
  return 0;
}
