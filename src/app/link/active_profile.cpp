#include "app/link/active_profile.h"

#include <mutex>

#include "device/command_frame.h"
#include "device/device_commands.h"
#include "device/keyboard_link.h"
#include "platform/device_session_lock.h"

namespace keysmith::app {

using device::DeviceResult;
using device::DeviceStateBlock;

int GetActiveProfile(AppState& state) {
  const int cached = state.activeProfile.load();
  if (cached != kProfileUnknown) return cached;
  DeviceStateBlock block;
  if (device::ReadDeviceState(block) != DeviceResult::ok) return kProfileUnknown;
  const int profile = block.activeProfile();
  state.activeProfile.store(profile);
  return profile;
}

void SetActiveProfile(AppState& state, int index) {
  if (index < 0) return;
  // The read and the write form one change: no other exchange, of this process or of another
  // program on the same keyboard, may write the block in between. The session lock comes before
  // DeviceLock, which every exchange takes inside it.
  std::lock_guard session(platform::DeviceSessionLock::Instance());
  // A block read with trouble may be another request's late reply: written back, it would
  // replace the keyboard's own bytes.
  const device::ExchangeWatch watch;
  DeviceStateBlock block;
  if (device::ReadDeviceState(block) != DeviceResult::ok || !watch.Clean()) return;
  block.setActiveProfile(static_cast<std::uint8_t>(index));
  const bool written = device::WriteDeviceState(block) == DeviceResult::ok;
  state.activeProfile.store(written ? index : kProfileUnknown);
}

int GetActiveProfile() { return GetActiveProfile(TheAppState()); }
void SetActiveProfile(int index) { SetActiveProfile(TheAppState(), index); }

}  // namespace keysmith::app
