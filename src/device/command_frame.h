#pragma once
// The command frames the keyboard understands: 64-byte output reports with report id 4, a 16-bit
// checksum, a command code, a length, a 16-bit offset and 56 payload bytes; and the 64-byte
// replies whose byte 7 is the keyboard's status. Shared by the transport and the emulated
// keyboard, which speaks the other side of the same protocol.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace keysmith::device {

inline constexpr size_t kFrameSize = 64;
inline constexpr size_t kPayloadOffset = 8;
inline constexpr size_t kPayloadSize = kFrameSize - kPayloadOffset;  // 56: also the chunk size
inline constexpr uint8_t kCommandReportId = 4;
inline constexpr size_t kStatusByte = 7;
inline constexpr uint8_t kStatusRefusedFF = 0xFF;
inline constexpr uint8_t kStatusRefusedFE = 0xFE;

using FrameBytes = std::array<uint8_t, kFrameSize>;

enum class CommandCode : uint8_t {
  beginTransfer = 1,
  endTransfer = 2,
  readDeviceState = 3,
  writeDeviceState = 4,
  readParameters = 5,
  writeParameters = 6,
  readKeyTable = 7,
  writeKeyTable = 8,
  readMacroImage = 9,
  writeMacroImage = 10,
  readDefaultKeyTable = 15,
  writeKeyColours = 17,
};

// The boot-mode request is the one frame outside the scheme: bytes 3 and 4 are 0xEE, no checksum.
inline constexpr uint8_t kBootModeCode = 0xEE;

// The 32-bit signed result of every command function.
enum class DeviceResult : int32_t {
  ok = 1,
  noReply = 0,
  writeFailed = -1,
  deviceStatusFF = -102,
  deviceStatusFE = -103,
  badProfile = -201,
};

constexpr int32_t ToInt(DeviceResult r) { return static_cast<int32_t>(r); }

// Sum of bytes 3..63, each unsigned, kept to 16 bits. The report id and the checksum bytes
// themselves are not summed.
constexpr uint16_t FrameChecksum(std::span<const uint8_t, kFrameSize> frame) {
  uint32_t sum = 0;
  for (size_t i = 3; i < kFrameSize; ++i) sum += frame[i];
  return static_cast<uint16_t>(sum & 0xFFFFu);
}

// A request frame under construction. Starts zeroed with the report id in place; Seal() computes
// the checksum last, after every other byte is set.
class CommandFrame {
 public:
  CommandFrame() { bytes_[0] = kCommandReportId; }
  CommandFrame(CommandCode code, uint8_t length, uint16_t offset) : CommandFrame() {
    SetCommand(code);
    SetLength(length);
    SetOffset(offset);
  }

  void SetCommand(CommandCode code) { bytes_[3] = static_cast<uint8_t>(code); }
  void SetLength(uint8_t length) { bytes_[4] = length; }
  void SetOffset(uint16_t offset) {
    bytes_[5] = static_cast<uint8_t>(offset & 0xFF);
    bytes_[6] = static_cast<uint8_t>(offset >> 8);
  }
  // Copies at most 56 bytes to the payload; payload bytes after them are left as they are.
  void SetPayload(std::span<const uint8_t> data);
  void Seal();

  const FrameBytes& bytes() const { return bytes_; }

 private:
  FrameBytes bytes_{};
};

// Reads the fields of a request frame (the emulated keyboard's side).
struct FrameFields {
  uint8_t reportId;
  uint16_t checksum;
  uint8_t command;
  uint8_t length;
  uint16_t offset;
};
FrameFields ParseFrame(std::span<const uint8_t, kFrameSize> frame);

// The 44-byte block of commands 3 and 4.
class DeviceStateBlock {
 public:
  static constexpr size_t kSize = 44;
  static constexpr size_t kActiveProfileByte = 10;
  static constexpr size_t kCapacityByte = 11;
  static constexpr size_t kEffectsOffset = 12;
  static constexpr size_t kEffectSlots = 32;
  static constexpr uint32_t kCapacityUnit = 128;

  uint8_t activeProfile() const { return bytes[kActiveProfileByte]; }
  void setActiveProfile(uint8_t profile) { bytes[kActiveProfileByte] = profile; }
  uint8_t capacityUnits() const { return bytes[kCapacityByte]; }
  uint32_t macroCapacityBytes() const { return uint32_t{bytes[kCapacityByte]} * kCapacityUnit; }
  // The 32 effect slots as stored, 0 marking an empty slot.
  std::span<const uint8_t, kEffectSlots> effectSlots() const {
    return std::span<const uint8_t, kEffectSlots>(bytes.data() + kEffectsOffset, kEffectSlots);
  }
  std::span<uint8_t, kEffectSlots> effectSlots() {
    return std::span<uint8_t, kEffectSlots>(bytes.data() + kEffectsOffset, kEffectSlots);
  }

  std::array<uint8_t, kSize> bytes{};
};

}  // namespace keysmith::device
