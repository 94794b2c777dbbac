#pragma once
// The keyboard's side of the command protocol, as a plain object: it holds the keyboard's memory
// and turns one 64-byte output report into the reply the keyboard sends (or none). It knows
// nothing of threads, time or HID; EmulatedKeyboard wraps it for that.
//
// Reply: byte 0 report id 4, bytes 1-2 the checksum over bytes 3-63 (as in requests), bytes 3-6
// the request's command, length and offset, byte 7 the status, bytes 8-63 the data.
// Statuses:
//   0x00  accepted
//   0xFF  refused: unknown command, length above 56, a range outside the addressed area, an
//         active profile above 2 in a device-state write
//   0xFE  refused: checksum mismatch; in strict mode also a write outside BeginTransfer/EndTransfer

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "device/command_frame.h"
#include "device/keyboard_ids.h"
#include "device/keyboard_link.h"

namespace keysmith::emu {

inline constexpr uint8_t kStatusAccepted = 0x00;
inline constexpr size_t kParameterAreaSize = 3 * 42;
inline constexpr size_t kKeyColourAreaSize = 3 * 512;
inline constexpr uint8_t kDefaultCapacityUnits = 32;  // 4 KiB of macro space

device::KeyboardIds IdsOf(device::KeyboardVariant variant);

class Firmware {
 public:
  explicit Firmware(device::KeyboardVariant variant = device::KeyboardVariant::first);

  // Handles one output report. Returns false when the keyboard sends no reply (another report id,
  // a report that is not 64 bytes long, the boot-mode request, or anything while in boot mode).
  // With `forcedStatus` the request is not carried out and the reply carries that status; read
  // commands still fill in their data, as a keyboard that refuses may.
  bool Handle(std::span<const uint8_t> report, device::FrameBytes& reply,
              std::optional<uint8_t> forcedStatus = std::nullopt);

  device::KeyboardVariant variant() const { return variant_; }
  device::KeyTableGeometry geometry() const { return device::GeometryOf(variant_); }

  // The device-state block. Writes from the host change only byte 10; capacity and offered
  // effects are the keyboard's own (set them here).
  device::DeviceStateBlock& deviceState() { return state_; }
  const device::DeviceStateBlock& deviceState() const { return state_; }
  uint8_t activeProfile() const { return state_.activeProfile(); }
  void SetActiveProfile(uint8_t profile) { state_.setActiveProfile(profile); }
  // Sets byte 11 and resizes the macro space; the image's bytes that still fit are kept.
  void SetCapacityUnits(uint8_t units);
  // Offered effect ids, at most 32, the rest of the slots 0.
  void SetOfferedEffects(std::span<const uint8_t> ids);

  std::span<uint8_t> parameters() { return parameters_; }
  std::span<const uint8_t> parameters() const { return parameters_; }
  // All three profiles' key tables, profile p at p × stride.
  std::span<uint8_t> keyTables() { return keyTables_; }
  std::span<const uint8_t> keyTables() const { return keyTables_; }
  std::span<uint8_t> keyTable(int profile);
  std::span<uint8_t> defaultKeyTable() { return defaultKeyTable_; }
  std::span<const uint8_t> defaultKeyTable() const { return defaultKeyTable_; }
  std::span<uint8_t> macroSpace() { return macro_; }
  std::span<const uint8_t> macroSpace() const { return macro_; }
  std::span<uint8_t> keyColours() { return colours_; }
  std::span<const uint8_t> keyColours() const { return colours_; }

  // Counts the writes carried out (accepted and applied), so a caller can tell whether a frame
  // changed the memory.
  uint64_t writesCarried() const { return writesCarried_; }
  // Takes the memory of `other` (variant, device state and every area), keeping this keyboard's
  // boot mode, transfer bracket and strict mode, which belong to the running keyboard rather than
  // to its memory.
  void TakeMemory(Firmware&& other);

  bool inBootMode() const { return bootMode_; }
  void LeaveBootMode() { bootMode_ = false; }
  bool transferOpen() const { return transferOpen_; }
  // Strict mode refuses writes of parameters, key tables, macro image and colours outside a
  // BeginTransfer … EndTransfer bracket.
  void SetStrictTransfers(bool strict) { strict_ = strict; }

 private:
  uint8_t Carry(const device::FrameFields& f, std::span<const uint8_t> payload,
                std::span<uint8_t> data, bool apply);

  device::KeyboardVariant variant_;
  device::DeviceStateBlock state_;
  std::array<uint8_t, kParameterAreaSize> parameters_{};
  std::vector<uint8_t> keyTables_;
  std::vector<uint8_t> defaultKeyTable_;
  std::vector<uint8_t> macro_;
  std::array<uint8_t, kKeyColourAreaSize> colours_{};
  bool bootMode_ = false;
  bool transferOpen_ = false;
  bool strict_ = false;
  uint64_t writesCarried_ = 0;
};

// The image of an empty macro list: signature, size 16, no macros, names included.
inline constexpr std::array<uint8_t, 16> kEmptyMacroImage = {0xAA, 0x55, 0x10, 0, 0, 0, 1, 0,
                                                             0,    0,    0,    0, 0, 0, 0, 0};

}  // namespace keysmith::emu
