/*
 * Builds DeviceWrite values, sends a batch of them to the keyboard, and patches them over
 * parameter bytes already read. Sending holds the device session lock for the whole batch and
 * folds the result of each step into one bool. Overlaying works on memory alone and takes no lock.
 */
#include "app/base/device_write.h"

#include <algorithm>

#include <mutex>

#include "device/device_commands.h"
#include "device/keyboard_link.h"
#include "platform/device_session_lock.h"

namespace keysmith::app {

DeviceWrite ParameterWrite(std::uint16_t offset, std::span<const std::uint8_t> bytes) {
  return DeviceWrite{DeviceWrite::Area::parameters, offset, {bytes.begin(), bytes.end()}};
}

DeviceWrite KeyColourWrite(std::uint16_t offset, std::span<const std::uint8_t> bytes) {
  return DeviceWrite{DeviceWrite::Area::keyColours, offset, {bytes.begin(), bytes.end()}};
}

bool SendDeviceWrites(std::span<const DeviceWrite> writes) {
  if (writes.empty()) return true;
  std::lock_guard session(platform::DeviceSessionLock::Instance());
  const device::ExchangeWatch watch;
  bool landed = device::BeginTransfer() == device::DeviceResult::ok;
  for (const DeviceWrite& write : writes) {
    const device::DeviceResult result = write.area == DeviceWrite::Area::parameters
                                            ? device::WriteParameters(write.offset, write.bytes)
                                            : device::WriteKeyColours(write.offset, write.bytes);
    landed = result == device::DeviceResult::ok && landed;
  }
  // EndTransfer stands left of && so that it runs even when landed is already false; swapped, a
  // failed write would leave the transfer open.
  landed = device::EndTransfer() == device::DeviceResult::ok && landed;
  return landed && watch.Clean();
}

void OverlayParameterWrite(const DeviceWrite& write, std::uint16_t blockOffset,
                           std::span<std::uint8_t> block) {
  if (write.area != DeviceWrite::Area::parameters) return;
  // Widened to size_t so that an end past 65535 does not wrap.
  const std::size_t writeBegin = write.offset;
  const std::size_t writeEnd = writeBegin + write.bytes.size();
  const std::size_t blockBegin = blockOffset;
  const std::size_t blockEnd = blockBegin + block.size();
  const std::size_t begin = std::max(writeBegin, blockBegin);
  const std::size_t end = std::min(writeEnd, blockEnd);
  if (begin >= end) return;
  // A write of 4 bytes at 10 over a block of 8 at 12 gives begin 12 and end 14: source bytes 2 and
  // 3 go to block indices 0 and 1.
  std::copy(write.bytes.begin() + static_cast<std::ptrdiff_t>(begin - writeBegin),
            write.bytes.begin() + static_cast<std::ptrdiff_t>(end - writeBegin),
            block.begin() + static_cast<std::ptrdiff_t>(begin - blockBegin));
}

}  // namespace keysmith::app
