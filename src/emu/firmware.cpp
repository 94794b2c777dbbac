/*
 * Answers command frames from an in-memory copy of the keyboard's areas. Handle filters out
 * reports that get no reply, checks the checksum, lets Carry do the command, and then seals the
 * reply with status and checksum. Carry reads straight into the reply's data bytes and changes
 * memory only when told to apply. The constructor fills the areas with a fresh keyboard's
 * contents, which TakeMemory can later replace as a whole.
 */
#include "emu/firmware.h"

#include <algorithm>

#include "emu/default_key_tables.h"
#include "model/lighting.h"

namespace keysmith::emu {
namespace {

using device::CommandCode;
using device::kPayloadOffset;
using device::kPayloadSize;

// Bytes 0-9 of the device-state block are the keyboard's own; the program writes them back as
// read. These make that visible.
constexpr std::array<uint8_t, 10> kStateHeader = {0x4B, 0x37, 0x01, 0x06, 0x00,
                                                  0x00, 0x00, 0x00, 0x00, 0x00};

constexpr std::array<uint8_t, 19> kDefaultEffects = {1,  2,  3,  4,  5,  6,  7,  8,  9, 10,
                                                     11, 12, 13, 14, 15, 16, 17, 18, 20};

// A range may end exactly at the area's end: in the 126-byte parameter area, offset 70 with length
// 56 fits and offset 71 does not.
bool Fits(size_t offset, size_t length, size_t size) { return offset + length <= size; }

// Copies `length` bytes of an area to the reply data; the part past the area's end reads as 0.
void ReadArea(std::span<const uint8_t> area, size_t offset, size_t length, std::span<uint8_t> data) {
  for (size_t i = 0; i < length; ++i) data[i] = offset + i < area.size() ? area[offset + i] : 0;
}

}  // namespace

device::KeyboardIds IdsOf(device::KeyboardVariant variant) {
  return variant == device::KeyboardVariant::second ? device::kSecondVariantIds
                                                    : device::kFirstVariantIds;
}

Firmware::Firmware(device::KeyboardVariant variant) : variant_(variant) {
  const auto g = geometry();
  std::copy(kStateHeader.begin(), kStateHeader.end(), state_.bytes.begin());
  state_.setActiveProfile(0);
  // Has to come before the macro image is copied: it gives macro_ its size, and the copy does not
  // grow the vector.
  SetCapacityUnits(kDefaultCapacityUnits);
  std::copy(kEmptyMacroImage.begin(), kEmptyMacroImage.end(), macro_.begin());
  SetOfferedEffects(kDefaultEffects);
  for (size_t p = 0; p < 3; ++p)
    std::copy(model::kDefaultLightingBlock.begin(), model::kDefaultLightingBlock.end(),
              parameters_.begin() + static_cast<ptrdiff_t>(p * model::kLightingBlockSize));
  defaultKeyTable_ = DefaultKeyTableOf(variant);
  // Tables lie one stride apart, but keyTable() covers only tableSize bytes of each; bytes between
  // the end of a table and the next stride stay 0.
  keyTables_.resize(size_t{3} * g.stride);
  for (int p = 0; p < 3; ++p) std::copy(defaultKeyTable_.begin(), defaultKeyTable_.end(), keyTable(p).begin());
}

// Growing adds zero bytes and shrinking cuts the tail. With 0 units the area is empty, so a macro
// read or write of even one byte is refused.
void Firmware::SetCapacityUnits(uint8_t units) {
  state_.bytes[device::DeviceStateBlock::kCapacityByte] = units;
  macro_.resize(size_t{units} * device::DeviceStateBlock::kCapacityUnit, 0);
}

void Firmware::SetOfferedEffects(std::span<const uint8_t> ids) {
  auto slots = state_.effectSlots();
  // Clears the old ids first, since a shorter new list would otherwise leave some of them offered.
  std::fill(slots.begin(), slots.end(), 0);
  std::copy_n(ids.begin(), std::min(ids.size(), slots.size()), slots.begin());
}

// The caller passes a profile from 0 to 2; it is not checked here. The span points into
// keyTables_, so it must not be kept across TakeMemory, which replaces that vector.
std::span<uint8_t> Firmware::keyTable(int profile) {
  const auto g = geometry();
  return std::span<uint8_t>(keyTables_).subspan(static_cast<size_t>(profile) * g.stride, g.tableSize);
}

// The write count is not taken over either, so loading memory does not look like a write to a
// caller comparing writesCarried().
void Firmware::TakeMemory(Firmware&& other) {
  variant_ = other.variant_;
  state_ = other.state_;
  parameters_ = other.parameters_;
  keyTables_ = std::move(other.keyTables_);
  defaultKeyTable_ = std::move(other.defaultKeyTable_);
  macro_ = std::move(other.macro_);
  colours_ = other.colours_;
}

bool Firmware::Handle(std::span<const uint8_t> report, device::FrameBytes& reply,
                      std::optional<uint8_t> forcedStatus) {
  if (report.size() != device::kFrameSize || report[0] != device::kCommandReportId) return false;
  if (bootMode_) return false;
  // Recognised before the checksum is compared, so the request takes effect whatever its checksum.
  // A forced status keeps the keyboard out of boot mode, but there is still no reply.
  if (report[3] == device::kBootModeCode && report[4] == device::kBootModeCode) {
    if (!forcedStatus) bootMode_ = true;
    return false;
  }
  const auto frame = report.first<device::kFrameSize>();
  const device::FrameFields f = device::ParseFrame(frame);
  // Clearing first means that a refused request, or a read shorter than the payload, leaves zeros
  // in the unused data bytes.
  reply.fill(0);
  reply[0] = device::kCommandReportId;
  std::copy(report.begin() + 3, report.begin() + 7, reply.begin() + 3);
  std::span<uint8_t> data(reply.data() + kPayloadOffset, kPayloadSize);
  uint8_t status;
  // A checksum mismatch takes precedence over a forced status, and Carry is not run at all.
  if (f.checksum != device::FrameChecksum(frame)) {
    status = device::kStatusRefusedFE;
  } else {
    status = Carry(f, report.subspan(kPayloadOffset), data, !forcedStatus);
    // Carry has run without applying anything, just to fill in read data; its own verdict is
    // dropped here.
    if (forcedStatus) status = *forcedStatus;
  }
  // The status must be in place before the sum is taken, because the checksum covers it. The sum
  // is stored low byte first: 0x1234 becomes 0x34, 0x12.
  reply[device::kStatusByte] = status;
  const uint16_t sum = device::FrameChecksum(reply);
  reply[1] = static_cast<uint8_t>(sum & 0xFF);
  reply[2] = static_cast<uint8_t>(sum >> 8);
  return true;
}

uint8_t Firmware::Carry(const device::FrameFields& f, std::span<const uint8_t> payload,
                        std::span<uint8_t> data, bool apply) {
  constexpr uint8_t kRefused = device::kStatusRefusedFF;
  const size_t off = f.offset;
  const size_t len = f.length;
  // Both payload and data hold kPayloadSize bytes, so this bound has to precede every copy below.
  if (len > kPayloadSize) return kRefused;
  const auto write = [&](std::span<uint8_t> area) -> uint8_t {
    // Tested before the range, so in strict mode a write outside the bracket gets 0xFE even when
    // its range is bad too.
    if (strict_ && !transferOpen_) return device::kStatusRefusedFE;
    if (!Fits(off, len, area.size())) return kRefused;
    if (apply) {
      std::copy_n(payload.begin(), len, area.begin() + static_cast<ptrdiff_t>(off));
      // Counts an applied write even when the bytes it stores equal the old ones.
      ++writesCarried_;
    }
    return kStatusAccepted;
  };
  const auto read = [&](std::span<const uint8_t> area) -> uint8_t {
    if (!Fits(off, len, area.size())) return kRefused;
    ReadArea(area, off, len, data);
    return kStatusAccepted;
  };
  switch (static_cast<CommandCode>(f.command)) {
    // The bracket is a flag, not a depth: after two begins, a single end closes it.
    case CommandCode::beginTransfer:
      if (apply) transferOpen_ = true;
      return kStatusAccepted;
    case CommandCode::endTransfer:
      if (apply) transferOpen_ = false;
      return kStatusAccepted;
    case CommandCode::readDeviceState:
      return read(state_.bytes);
    case CommandCode::writeDeviceState: {
      if (!Fits(off, len, state_.bytes.size())) return kRefused;
      constexpr size_t kProfileByte = device::DeviceStateBlock::kActiveProfileByte;
      // Only the profile byte is taken from the payload. With the profile at byte 10, a write at
      // offset 8 of length 4 finds it in payload[2]. A write that misses that byte is accepted
      // without changing or counting anything. Strict mode does not apply here.
      if (off <= kProfileByte && kProfileByte < off + len) {
        const uint8_t profile = payload[kProfileByte - off];
        if (profile > 2) return kRefused;
        if (apply) {
          state_.setActiveProfile(profile);
          ++writesCarried_;
        }
      }
      return kStatusAccepted;
    }
    case CommandCode::readParameters:
      // Reads may run past the third block (the program reads 56 bytes at each block's offset);
      // what lies beyond the area reads as 0.
      if (off >= parameters_.size()) return kRefused;
      // At offset 84 a 56-byte read gets the last 42 bytes of the area and then 14 zeros.
      ReadArea(parameters_, off, len, data);
      return kStatusAccepted;
    case CommandCode::writeParameters:
      return write(parameters_);
    case CommandCode::readKeyTable:
      return read(keyTables_);
    case CommandCode::writeKeyTable:
      return write(keyTables_);
    case CommandCode::readMacroImage:
      return read(macro_);
    case CommandCode::writeMacroImage:
      return write(macro_);
    case CommandCode::readDefaultKeyTable:
      return read(defaultKeyTable_);
    case CommandCode::writeKeyColours:
      return write(colours_);
  }
  // Reached by a command value that matches no case above.
  return kRefused;
}

}  // namespace keysmith::emu
