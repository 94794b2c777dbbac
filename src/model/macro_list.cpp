#include "model/macro_list.h"

#include <mutex>
#include <new>

namespace keysmith::model {

std::size_t MacroPositionOfId(const Configuration& config, std::uint32_t id) {
  std::lock_guard lock(config.EditLock());
  const MacroList& list = config.Editing().macros;
  if (id == 0 || id > 0xFFFF) return 0;
  return FindMacroPosition(list, static_cast<std::uint16_t>(id)).value_or(0);
}

std::uint16_t MacroIdAt(const Configuration& config, long long position) {
  std::lock_guard lock(config.EditLock());
  return MacroIdAtPosition(config.Editing().macros, position);
}

MacroCommit CommitMacroList(Configuration& config, std::span<const MacroRecord> list) {
  // Copy first: when memory runs out nothing may have changed yet.
  MacroList committed;
  try {
    committed.assign(list.begin(), list.end());
  } catch (const std::bad_alloc&) {
    return {};
  }

  MacroCommit result{true, false};
  std::lock_guard lock(config.EditLock());
  for (KeyAssignment& record : config.Editing().assignments) {
    if (record.type != AssignmentType::PlayMacro) continue;
    if (record.value != 0) {
      const auto position = record.value <= 0xFFFF
                                ? FindMacroPosition(list, static_cast<std::uint16_t>(record.value))
                                : std::nullopt;
      // A new macro holding the id took it over from a deleted one: the key must not silently
      // play a different macro.
      if (!position || list[*position].newFlag != 0) {
        record.type = AssignmentType::DefaultFunction;
        result.assignmentsChanged = true;
      }
    } else if (!list.empty()) {
      record.value = list.front().id;
      result.assignmentsChanged = true;
    }
  }
  for (MacroRecord& m : committed) m.newFlag = 0;
  config.Editing().macros.swap(committed);
  return result;
}

bool RenumberMacros(Configuration& config) {
  std::lock_guard lock(config.EditLock());
  MacroList& macros = config.Editing().macros;
  const MacroList::size_type count = macros.size();
  bool changed = false;
  for (std::size_t i = 0; i < count; ++i) changed = changed || macros[i].id != i + 1;
  if (!changed) return false;
  // Each record follows the first macro that held its id, as the key-function table resolves
  // it; one naming no macro would come to name one of the new ids, and falls back as at a commit.
  for (KeyAssignment& record : config.Editing().assignments) {
    if (record.type != AssignmentType::PlayMacro || record.value == 0) continue;
    const auto position = record.value <= 0xFFFF
                              ? FindMacroPosition(macros, static_cast<std::uint16_t>(record.value))
                              : std::nullopt;
    if (position) record.value = static_cast<std::uint32_t>(*position + 1);
    else record.type = AssignmentType::DefaultFunction;
  }
  for (std::size_t i = 0; i < count; ++i) macros[i].id = static_cast<std::uint16_t>(i + 1);
  return true;
}

}  // namespace keysmith::model
