// Macro images as the keyboard might send them: whatever the bytes, parsing stays inside them,
// the list keeps the record limits, and a parsed list builds into an image that reads back the same
// once delays and keys have taken the form the image gives them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "model/macro_image.h"

using namespace keysmith::model;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::optional<std::vector<std::uint8_t>> BuildFull(const MacroList& list) {
  return BuildMacroImage(list, MacroImageSizes(list).full, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> image(data, size);
  const MacroList list = ParseMacroImage(image, u"M");
  Check(list.size() <= kMaxMacros);
  for (std::size_t i = 0; i < list.size(); ++i) {
    Check(list[i].id == i + 1);
    Check(list[i].actions.size() <= kMaxMacroActions);
    Check(list[i].name.size() <= kMaxMacroNameLength);
  }

  const auto first = BuildFull(list);
  if (!first) return 0;  // more than the 16-bit header can describe
  const MacroList once = ParseMacroImage(*first, u"M");
  const auto second = BuildFull(once);
  Check(second.has_value());
  Check(ParseMacroImage(*second, u"M") == once);
  return 0;
}
