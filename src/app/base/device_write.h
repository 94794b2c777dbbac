#pragma once
// One small write of the window's panels to the keyboard (a lighting field, a run of per-key
// colours), kept as data so that a queue can coalesce writes of the same bytes and a lighting
// read can lay the writes made after it over what it read.

#include <cstdint>
#include <span>
#include <vector>

namespace keysmith::app {

struct DeviceWrite {
  enum class Area : std::uint8_t { parameters, keyColours };
  Area area = Area::parameters;
  std::uint16_t offset = 0;  // in the area (model::ParameterOffset, model::KeyColourOffset)
  std::vector<std::uint8_t> bytes;

  // Two writes of the same area, offset and length: the later one makes the earlier one moot.
  bool SameBytesAs(const DeviceWrite& other) const {
    return area == other.area && offset == other.offset && bytes.size() == other.bytes.size();
  }
};

DeviceWrite ParameterWrite(std::uint16_t offset, std::span<const std::uint8_t> bytes);
DeviceWrite KeyColourWrite(std::uint16_t offset, std::span<const std::uint8_t> bytes);

// Sends the writes in order inside one bracketed transfer (nothing when there are none); every
// write is sent even after one failed, as the keyboard expects the bracket closed. True when the
// keyboard took all of them at once (no refusal, no lost or late reply).
bool SendDeviceWrites(std::span<const DeviceWrite> writes);

// Copies the bytes of a parameter write that fall into `block`, which holds the parameter area
// from `blockOffset` on. Other areas and writes outside the block change nothing.
void OverlayParameterWrite(const DeviceWrite& write, std::uint16_t blockOffset,
                           std::span<std::uint8_t> block);

}  // namespace keysmith::app
