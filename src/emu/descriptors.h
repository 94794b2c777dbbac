#pragma once
// Report descriptors of the emulated keyboard's three HID interfaces.

#include <array>
#include <cstddef>
#include <cstdint>

namespace keysmith::emu {

// Vendor-defined command interface: usage page 0xFF1C, usage 0x92, report id 4 with 63 data
// bytes each way (64-byte reports counting the id).
inline constexpr std::array<uint8_t, 27> kCommandDescriptor = {
    0x06, 0x1C, 0xFF,  // Usage Page (0xFF1C)
    0x09, 0x92,        // Usage (0x92)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x04,        //   Report ID (4)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x3F,        //   Report Count (63)
    0x09, 0x01,        //   Usage (1)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x09, 0x02,        //   Usage (2)
    0x91, 0x02,        //   Output (Data, Variable, Absolute)
    0xC0,              // End Collection
};

// Consumer-control interface carrying the notifications: report id 3, one 16-bit array field
// naming one consumer usage 1..0x1FFF (0: none). A report is 3 bytes: id, usage low, usage high.
inline constexpr uint8_t kConsumerReportId = 3;
inline constexpr std::array<uint8_t, 25> kConsumerDescriptor = {
    0x05, 0x0C,        // Usage Page (Consumer)
    0x09, 0x01,        // Usage (Consumer Control)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x03,        //   Report ID (3)
    0x19, 0x01,        //   Usage Minimum (1)
    0x2A, 0xFF, 0x1F,  //   Usage Maximum (0x1FFF)
    0x15, 0x01,        //   Logical Minimum (1)
    0x26, 0xFF, 0x1F,  //   Logical Maximum (0x1FFF)
    0x75, 0x10,        //   Report Size (16)
    0x95, 0x01,        //   Report Count (1)
    0x81, 0x00,        //   Input (Data, Array, Absolute)
    0xC0,              // End Collection
};

// The consumer-control and command collections share one interface, as on the keyboard: its
// descriptor holds both top-level collections, and the paths name them with "&col01" and
// "&col02".
inline constexpr std::array<uint8_t, kConsumerDescriptor.size() + kCommandDescriptor.size()>
    kVendorInterfaceDescriptor = [] {
      std::array<uint8_t, kConsumerDescriptor.size() + kCommandDescriptor.size()> all{};
      size_t n = 0;
      for (uint8_t b : kConsumerDescriptor) all[n++] = b;
      for (uint8_t b : kCommandDescriptor) all[n++] = b;
      return all;
    }();

// The standard boot keyboard (no report id): the interface of the same ids that the program
// must pass over.
inline constexpr std::array<uint8_t, 63> kKeyboardDescriptor = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,              // Generic Desktop, Keyboard, Application
    0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00,  // modifiers: usages E0..E7
    0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,  //   8 × 1 bit, Input (Var)
    0x95, 0x01, 0x75, 0x08, 0x81, 0x01,              // reserved byte, Input (Const)
    0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01,  // LEDs 1..5
    0x29, 0x05, 0x91, 0x02,                          //   Output (Var)
    0x95, 0x01, 0x75, 0x03, 0x91, 0x01,              // LED padding, Output (Const)
    0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65,  // 6 key codes 0..0x65
    0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00,  //   Input (Array)
    0xC0,
};

}  // namespace keysmith::emu
