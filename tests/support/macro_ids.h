#pragma once
// Macro lists where only the ids matter (tables name macros by their position in the list).

#include <cstdint>
#include <span>

#include "model/macro.h"

namespace keysmith::testing {

inline model::MacroList MacrosWithIds(std::span<const std::uint16_t> ids) {
  model::MacroList list;
  for (std::uint16_t id : ids) {
    model::MacroRecord macro;
    macro.id = id;
    list.push_back(macro);
  }
  return list;
}

inline model::MacroList MacrosWithIds(std::initializer_list<std::uint16_t> ids) {
  return MacrosWithIds(std::span<const std::uint16_t>(ids.begin(), ids.size()));
}

}  // namespace keysmith::testing
