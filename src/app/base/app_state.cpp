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
  defaultFromKeyboard_ = true;
}

bool AppState::HasKeyboardDefaultKeyTable() const {
  std::lock_guard lock(defaultTableMutex_);
  return defaultFromKeyboard_;
}

AppState& TheAppState() {
  static AppState state;
  return state;
}

}  // namespace keysmith::app
