/*
 * Turns each keyboard command into sealed 64-byte frames, exchanges them over the link and
 * translates the reply's status byte into a DeviceResult. Short commands mostly go through Simple,
 * while key tables and the macro image go through ChunkedRead and ChunkedWrite, which split a
 * buffer into 56-byte pieces; both routes end in Transact. The boot-mode request alone reads no
 * reply. None of the transfer functions sends BeginTransfer or EndTransfer itself, so bracketing
 * is left to the caller.
 */
#include "device/device_commands.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "device/keyboard_link.h"

namespace keysmith::device {
namespace {

constexpr uint32_t kOffsetSpace = 0x10000;

// Exchanges a sealed frame and maps the reply's status. On ok, `reply` holds the reply.
DeviceResult Transact(const CommandFrame& frame, FrameBytes& reply) {
  const DeviceResult r = Exchange(frame.bytes(), reply, nullptr);
  if (r != DeviceResult::ok) return r;
  // The exchange itself succeeded here. A refusal is the keyboard's own answer, so it is also
  // noted on the link; any status other than 0xFF and 0xFE counts as ok.
  switch (reply[kStatusByte]) {
    case kStatusRefusedFF:
      KeyboardLink::Instance().NoteTrouble(LinkTrouble::refused);
      return DeviceResult::deviceStatusFF;
    case kStatusRefusedFE:
      KeyboardLink::Instance().NoteTrouble(LinkTrouble::refused);
      return DeviceResult::deviceStatusFE;
    default: return DeviceResult::ok;
  }
}

DeviceResult Simple(CommandCode code, uint8_t length, uint16_t offset,
                    std::span<const uint8_t> payload, std::span<uint8_t> out) {
  CommandFrame frame(code, length, offset);
  frame.SetPayload(payload);
  frame.Seal();
  FrameBytes reply{};
  const DeviceResult r = Transact(frame, reply);
  // A refused or failed command leaves the caller's buffer untouched.
  if (r == DeviceResult::ok && !out.empty())
    std::copy_n(reply.begin() + kPayloadOffset, std::min(out.size(), kPayloadSize), out.begin());
  return r;
}

// The minimum is taken before the narrowing cast: 300 bytes give 56, whereas casting first would
// give 44.
uint8_t ClampLength(size_t n) { return static_cast<uint8_t>(std::min(n, kPayloadSize)); }

bool ValidProfile(int profile) { return profile >= 0 && profile < kProfileCount; }

size_t TransferTotal(uint32_t base, size_t wanted) {
  // A base past the end leaves nothing to transfer, and this check keeps the subtraction below
  // from wrapping. With base 0xFFF0 and 100 bytes wanted, only 16 are transferred.
  if (base >= kOffsetSpace) return 0;
  return std::min<size_t>(wanted, kOffsetSpace - base);
}

}  // namespace

DeviceResult BeginTransfer() { return Simple(CommandCode::beginTransfer, 0, 0, {}, {}); }

DeviceResult EndTransfer() {
  CommandFrame frame(CommandCode::endTransfer, 0, 0);
  frame.Seal();
  std::this_thread::sleep_for(kEndTransferWait);
  FrameBytes reply{};
  return Transact(frame, reply);
}

DeviceResult ReadDeviceState(DeviceStateBlock& block) {
  CommandFrame frame(CommandCode::readDeviceState, DeviceStateBlock::kSize, 0);
  frame.Seal();
  FrameBytes reply{};
  const DeviceResult r = Transact(frame, reply);
  if (r == DeviceResult::ok)
    std::copy_n(reply.begin() + kPayloadOffset, DeviceStateBlock::kSize, block.bytes.begin());
  return r;
}

DeviceResult WriteDeviceState(const DeviceStateBlock& block) {
  return Simple(CommandCode::writeDeviceState, DeviceStateBlock::kSize, 0, block.bytes, {});
}

DeviceResult ReadParameters(uint8_t length, uint16_t offset, std::span<uint8_t> out) {
  return Simple(CommandCode::readParameters, ClampLength(length), offset, {}, out);
}

DeviceResult WriteParameters(uint16_t offset, std::span<const uint8_t> data) {
  const uint8_t n = ClampLength(data.size());
  return Simple(CommandCode::writeParameters, n, offset, data.first(n), {});
}

DeviceResult ChunkedRead(CommandCode code, uint32_t base, std::span<uint8_t> dest) {
  const size_t total = TransferTotal(base, dest.size());
  for (size_t c = 0; c < total; c += kPayloadSize) {
    // The last chunk takes what is left: 130 bytes go as 56, 56 and 18, at base, base + 56 and
    // base + 112.
    const size_t length = c + kPayloadSize < total ? kPayloadSize : total - c;
    CommandFrame frame(code, static_cast<uint8_t>(length), static_cast<uint16_t>(base + c));
    frame.Seal();
    FrameBytes reply{};
    const DeviceResult r = Transact(frame, reply);
    // Stopping here leaves the chunks read so far in `dest` and the rest of it untouched.
    if (r != DeviceResult::ok) return r;
    std::copy_n(reply.begin() + kPayloadOffset, length, dest.begin() + static_cast<ptrdiff_t>(c));
  }
  return DeviceResult::ok;
}

DeviceResult ChunkedWrite(CommandCode code, uint32_t base, std::span<const uint8_t> src) {
  const size_t total = TransferTotal(base, src.size());
  // One frame for every chunk: only length, offset, payload and checksum are rewritten, so the
  // payload after a short last chunk still holds the previous chunk's bytes. The keyboard sees
  // the same frames as it always has.
  CommandFrame frame;
  frame.SetCommand(code);
  for (size_t c = 0; c < total; c += kPayloadSize) {
    const size_t length = c + kPayloadSize < total ? kPayloadSize : total - c;
    frame.SetLength(static_cast<uint8_t>(length));
    // The cast loses nothing, since TransferTotal keeps base + c below 0x10000.
    frame.SetOffset(static_cast<uint16_t>(base + c));
    frame.SetPayload(src.subspan(c, length));
    frame.Seal();
    FrameBytes reply{};
    const DeviceResult r = Transact(frame, reply);
    // Chunks already sent are not undone, so after an error the keyboard may hold a mix of new and
    // old data.
    if (r != DeviceResult::ok) return r;
  }
  return DeviceResult::ok;
}

DeviceResult ReadKeyTable(int profile, std::span<uint8_t> dest) {
  // Checked before the cast below, where a negative profile would turn into a huge offset.
  if (!ValidProfile(profile)) return DeviceResult::badProfile;
  const KeyTableGeometry g = CurrentKeyTableGeometry();
  return ChunkedRead(CommandCode::readKeyTable, static_cast<uint32_t>(profile) * g.stride,
                     dest.first(std::min<size_t>(dest.size(), g.tableSize)));
}

DeviceResult WriteKeyTable(int profile, std::span<const uint8_t> src) {
  if (!ValidProfile(profile)) return DeviceResult::badProfile;
  const KeyTableGeometry g = CurrentKeyTableGeometry();
  // Profiles start `stride` bytes apart, while `tableSize` caps the length, so the extra bytes of
  // a longer buffer are not sent.
  return ChunkedWrite(CommandCode::writeKeyTable, static_cast<uint32_t>(profile) * g.stride,
                      src.first(std::min<size_t>(src.size(), g.tableSize)));
}

DeviceResult ReadMacroImage(std::span<uint8_t> dest) {
  return ChunkedRead(CommandCode::readMacroImage, 0, dest);
}

DeviceResult WriteMacroImage(std::span<const uint8_t> src) {
  return ChunkedWrite(CommandCode::writeMacroImage, 0, src);
}

DeviceResult ReadDefaultKeyTable(std::span<uint8_t> dest) {
  const KeyTableGeometry g = CurrentKeyTableGeometry();
  return ChunkedRead(CommandCode::readDefaultKeyTable, 0,
                     dest.first(std::min<size_t>(dest.size(), g.tableSize)));
}

DeviceResult WriteKeyColours(uint16_t offset, std::span<const uint8_t> data) {
  const uint8_t n = ClampLength(data.size());
  return Simple(CommandCode::writeKeyColours, n, offset, data.first(n), {});
}

DeviceResult EnterBootMode() {
  // Built as a raw array because Seal would fill in a checksum; bytes 1 and 2 stay zero.
  FrameBytes frame{};
  frame[0] = kCommandReportId;
  frame[3] = kBootModeCode;
  frame[4] = kBootModeCode;
  return SendOnly(frame);
}

}  // namespace keysmith::device
