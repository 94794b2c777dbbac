/*
 * Keeps the key tables that threads share under two separate mutexes, one for the default table
 * and its origin flag, one for the three per-profile tables. Readers get copies, so nothing they
 * hold changes after the lock is released.
 */
#include "app/base/app_state.h"

#include <algorithm>

namespace keysmith::app {

AppState::AppState() = default;

model::KeyTableBytes AppState::DefaultKeyTable() const {
  std::lock_guard lock(defaultTableMutex_);
  return defaultKeyTable_;
}

void AppState::ReplaceDefaultKeyTable(std::span<const uint8_t> bytes) {
  const size_t n = std::min(bytes.size(), defaultKeyTable_.size());
  std::lock_guard lock(defaultTableMutex_);
  std::copy_n(bytes.begin(), n, defaultKeyTable_.begin());
  // Set under the same lock as the bytes, and also when the span is empty and nothing was copied.
  defaultFromKeyboard_ = true;
}

bool AppState::HasKeyboardDefaultKeyTable() const {
  std::lock_guard lock(defaultTableMutex_);
  return defaultFromKeyboard_;
}

std::optional<std::vector<uint8_t>> AppState::KeyboardKeyTable(int profile) const {
  // Also turns away kProfileUnknown (-1), which the cast below would make a huge index.
  if (profile < 0 || profile >= static_cast<int>(keyboardTables_.size())) return std::nullopt;
  std::lock_guard lock(keyboardTablesMutex_);
  return keyboardTables_[static_cast<size_t>(profile)];
}

void AppState::SetKeyboardKeyTable(int profile, std::optional<std::vector<uint8_t>> table) {
  if (profile < 0 || profile >= static_cast<int>(keyboardTables_.size())) return;
  std::lock_guard lock(keyboardTablesMutex_);
  keyboardTables_[static_cast<size_t>(profile)] = std::move(table);
}

void AppState::ForgetKeyboardKeyTables() {
  std::lock_guard lock(keyboardTablesMutex_);
  for (auto& table : keyboardTables_) table.reset();
}

AppState& TheAppState() {
  // Constructed once, on the first call, even if several threads make it together.
  static AppState state;
  return state;
}

}  // namespace keysmith::app
