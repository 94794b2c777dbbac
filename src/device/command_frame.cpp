/*
 * Fills in the payload and checksum of outgoing request frames and splits a received one back into
 * its fields, storing 16-bit values low byte first.
 */
#include "device/command_frame.h"

#include <algorithm>

namespace keysmith::device {

void CommandFrame::SetPayload(std::span<const uint8_t> data) {
  const size_t n = std::min(data.size(), kPayloadSize);
  std::copy_n(data.begin(), n, bytes_.begin() + kPayloadOffset);
}

void CommandFrame::Seal() {
  const uint16_t sum = FrameChecksum(bytes_);
  // A sum of 0x0123 is stored as 0x23, then 0x01.
  bytes_[1] = static_cast<uint8_t>(sum & 0xFF);
  bytes_[2] = static_cast<uint8_t>(sum >> 8);
}

FrameFields ParseFrame(std::span<const uint8_t, kFrameSize> frame) {
  return FrameFields{
      frame[0],
      static_cast<uint16_t>(frame[1] | (frame[2] << 8)),
      frame[3],
      frame[4],
      static_cast<uint16_t>(frame[5] | (frame[6] << 8)),
  };
}

}  // namespace keysmith::device
