#pragma once
// The keyboard's commands as free functions over the process-wide KeyboardLink. Each builds its
// frame on the stack, exchanges it and maps the reply: a refusal (status 0xFF or 0xFE) gives
// deviceStatusFF / deviceStatusFE and copies no data. Nothing here allocates memory.

#include <chrono>
#include <cstdint>
#include <span>

#include "device/command_frame.h"

namespace keysmith::device {

inline constexpr int kProfileCount = 3;
inline constexpr uint32_t kKeyColourProfileSize = 512;

DeviceResult BeginTransfer();
// Waits 10 ms between building its frame and sending it: the keyboard needs the pause after the
// last write of a transfer.
DeviceResult EndTransfer();
// The fixed wait EndTransfer makes before its frame, giving the keyboard time to store what the
// bracket wrote.
inline constexpr std::chrono::milliseconds kEndTransferWait{10};

DeviceResult ReadDeviceState(DeviceStateBlock& block);
DeviceResult WriteDeviceState(const DeviceStateBlock& block);

// Reads `length` (at most 56) bytes of the parameter area at `offset`; all 56 data bytes of the
// reply are copied to `out` (as many as it holds), the caller uses the first `length`.
DeviceResult ReadParameters(uint8_t length, uint16_t offset, std::span<uint8_t> out);
// Writes at most 56 bytes of `data` at `offset`.
DeviceResult WriteParameters(uint16_t offset, std::span<const uint8_t> data);

// Key tables of profile 0..2 (any other profile gives badProfile before anything is sent). The
// transfer covers the key-table size of CurrentKeyTableGeometry(), or less when the buffer is
// shorter.
DeviceResult ReadKeyTable(int profile, std::span<uint8_t> dest);
DeviceResult WriteKeyTable(int profile, std::span<const uint8_t> src);
// The macro image: the transfer covers the whole buffer.
DeviceResult ReadMacroImage(std::span<uint8_t> dest);
DeviceResult WriteMacroImage(std::span<const uint8_t> src);
// The keyboard's own default key table (key-table size bytes, or less when the buffer is shorter).
DeviceResult ReadDefaultKeyTable(std::span<uint8_t> dest);

// Writes at most 56 bytes of per-key colours at `offset` (see KeyColourOffset).
DeviceResult WriteKeyColours(uint16_t offset, std::span<const uint8_t> data);
constexpr uint16_t KeyColourOffset(int profile, int firstKey) {
  return static_cast<uint16_t>(profile * static_cast<int>(kKeyColourProfileSize) + firstKey * 3);
}

// Asks the keyboard to restart into its firmware loader: sent without checksum, no reply read.
// ok when the report was written.
DeviceResult EnterBootMode();

// The chunked transfers under the commands above, for any command code: `base` is the keyboard
// offset of the first byte. Transfers stop at the end of the 16-bit offset space.
DeviceResult ChunkedRead(CommandCode code, uint32_t base, std::span<uint8_t> dest);
DeviceResult ChunkedWrite(CommandCode code, uint32_t base, std::span<const uint8_t> src);

}  // namespace keysmith::device
