// Text configurations are files people write by hand and keep in git: any bytes must parse
// without harm, and whatever parses without errors must come out of the writer as a text that
// parses to the same keyboard again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "storage/text_config.h"

namespace {

using keysmith::storage::KeyboardText;

bool Same(const KeyboardText& a, const KeyboardText& b) {
  return a.activeProfile == b.activeProfile && a.keys == b.keys && a.lighting == b.lighting &&
         a.colours == b.colours;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace s = keysmith::storage;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const s::ParsedText parsed = s::ParseKeyboardText(text);
  for (const auto& e : parsed.errors)
    if (e.at.line < 1 || e.at.column < 1 || e.message.empty()) std::abort();
  s::KeyboardLimits limits;
  limits.macroCapacity = 4096;
  limits.hasKey = [](keysmith::model::KeySlot slot) { return slot % 7 != 3; };
  limits.offeredEffects = {1, 2, 3, 12, 18, 20};
  (void)s::CheckAgainstKeyboard(parsed.file, limits);
  if (!parsed.errors.empty()) return 0;
  // A keyboard as the program reads it: every profile block starts as a new one.
  static const KeyboardText base = [] {
    KeyboardText k;
    for (std::size_t p = 0; p < 3; ++p)
      keysmith::model::InitProfileBlock(keysmith::model::BlockOf(k.keys.assignments, p));
    return k;
  }();
  const KeyboardText wanted = s::Overlay(parsed.file, base);
  const s::ParsedText again = s::ParseKeyboardText(s::WriteKeyboardText(wanted));
  if (!again.errors.empty() || !Same(s::Overlay(again.file, base), wanted)) std::abort();
  if (!s::DiffKeyboardText(wanted, wanted).empty()) std::abort();
  return 0;
}
