#pragma once
// HidDevice: the one class through which the program touches HID interfaces (enumerate, open,
// identity and capabilities, timed reads and writes that another thread can abort, unpacking of
// input reports into data items). It knows nothing of the keyboard.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/abort_event.h"
#include "platform/hid_backend.h"
#include "platform/hid_descriptor.h"

namespace keysmith::device {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;
inline constexpr size_t kMaxDevicePath = 259;  // characters, without the terminator
inline constexpr uint32_t kHidpStatusSuccess = 0x00110000;

struct HidAttributes {
  uint16_t VendorID = 0;
  uint16_t ProductID = 0;
  uint16_t VersionNumber = 0;
};

struct HidCaps {
  uint16_t Usage = 0;
  uint16_t UsagePage = 0;
  uint16_t InputReportByteLength = 0;   // with the report id byte, as Windows counts it
  uint16_t OutputReportByteLength = 0;
  uint16_t FeatureReportByteLength = 0;
  uint16_t NumberInputButtonCaps = 0;
  uint16_t NumberInputValueCaps = 0;
};

struct HidDataItem {
  bool isButtonData = false;
  uint16_t usagePage = 0;
  uint32_t status = kHidpStatusSuccess;
  uint32_t reportId = 0;
  bool isDataSet = false;
  // button part
  uint32_t usageMin = 0;
  uint32_t usageMax = 0;
  uint32_t maxUsageCount = 0;
  std::vector<uint16_t> usages;
  // value part
  uint16_t usage = 0;
  uint32_t value = 0;
  int32_t scaledValue = 0;
};

// The input data items of a top-level collection: one button item per button capability entry,
// then one value item per usage of each value capability entry, as Open builds them.
std::vector<HidDataItem> BuildInputDataItems(const platform::HidTopCollection& collection);

class HidDevice {
 public:
  HidDevice();
  ~HidDevice();
  HidDevice(const HidDevice&) = delete;
  HidDevice& operator=(const HidDevice&) = delete;

  bool RefreshPathList();
  // The path at the cursor, advancing it; null when no list is held or at the end. Valid until the
  // next FreePathList / RefreshPathList.
  const char* NextPath();
  void FreePathList();
  size_t pathCount() const;

  bool Open(std::string_view path, bool openForRead, bool openForWrite, bool overlapped,
            bool shareReadOnly);
  void Close();
  bool IsOpen() const;
  // Whether the interface opened is still there (not only something under its path); false
  // while closed. Safe from any thread.
  bool Alive() const;

  bool ReadReport(std::span<uint8_t> buffer, uint32_t* bytesTransferred, uint32_t timeoutMs);
  bool WriteReport(std::span<const uint8_t> buffer, uint32_t* bytesTransferred, uint32_t timeoutMs);
  bool UnpackInputReport(std::span<const uint8_t> report);
  // Ends reads that are waiting now (they return false); safe from any thread. A read that starts
  // afterwards is not affected.
  void CancelPendingReads();

  const HidAttributes& attributes() const;
  const HidCaps& caps() const;
  std::string_view devicePath() const;
  std::span<const HidDataItem> inputDataItems() const;
  // InputReportByteLength bytes, zeroed at Open; empty while closed. Kept alive by a read into it
  // that is still running when another thread closes the device.
  std::span<uint8_t> inputReportBuffer();
  std::span<const platform::HidCap> inputButtonCaps() const;
  std::span<const platform::HidCap> inputValueCaps() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace keysmith::device
