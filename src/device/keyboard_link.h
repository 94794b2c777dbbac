#pragma once
// The command link to the keyboard: one process-wide KeyboardLink holding the gate, the command
// interface's HidDevice and DeviceLock, and the transport (Exchange, SendOnly) every command
// function goes through. Every report that crosses the link can be appended to a frame log.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <span>

#include "device/command_frame.h"
#include "device/hid_device.h"
#include "device/keyboard_ids.h"

namespace keysmith::device {

inline constexpr uint32_t kWriteTimeoutMs = 1000;
inline constexpr uint32_t kReadTimeoutMs = 300;
inline constexpr int kExchangeAttempts = 4;

// Size of the key-function tables of the connected keyboard. The connection monitor sets it each
// time it opens the command interface; until then the first variant's values hold.
struct KeyTableGeometry {
  uint32_t keyCount = 126;
  uint32_t tableSize = 378;  // total of every transfer of commands 7, 8 and 15
  uint32_t stride = 378;     // distance between the profiles' tables in the keyboard

  friend bool operator==(const KeyTableGeometry&, const KeyTableGeometry&) = default;
};
inline constexpr KeyTableGeometry kFirstVariantGeometry{126, 378, 378};
inline constexpr KeyTableGeometry kSecondVariantGeometry{128, 512, 512};

constexpr KeyTableGeometry GeometryOf(KeyboardVariant variant) {
  return variant == KeyboardVariant::second ? kSecondVariantGeometry : kFirstVariantGeometry;
}

KeyTableGeometry CurrentKeyTableGeometry();
void SetKeyTableGeometry(const KeyTableGeometry& geometry);

// Appends "OUT " / "IN " and the 64 bytes as 128 lowercase hex digits, one line per report.
class FrameLog {
 public:
  FrameLog() = default;
  ~FrameLog();
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;

  // Opens `path` for appending (closing any previous file); null or empty closes. False when the
  // file cannot be opened.
  bool Open(const char* path);
  bool IsOpen() const { return file_ != nullptr; }
  void Write(bool out, std::span<const uint8_t> report);

 private:
  std::FILE* file_ = nullptr;
};

class KeyboardLink {
 public:
  // The process-wide link. It is never destroyed, so that threads still exchanging frames while
  // the process ends never meet a dead object.
  static KeyboardLink& Instance();

  KeyboardLink();
  KeyboardLink(const KeyboardLink&) = delete;
  KeyboardLink& operator=(const KeyboardLink&) = delete;

  // The gate: while closed, no frame is sent. A sealed gate stays closed whatever opens it until
  // it is unsealed: the shutdown seals it, so the connection monitor finding the keyboard again
  // at that very moment cannot let the exchange under way go on trying.
  bool IsGateOpen() const { return gate_.load(std::memory_order_acquire) == Gate::open; }
  void OpenGate() { Move(Gate::closed, Gate::open); }
  void CloseGate() { Move(Gate::open, Gate::closed); }
  void SealGate() { gate_.store(Gate::sealed, std::memory_order_release); }
  void UnsealGate() { Move(Gate::sealed, Gate::closed); }

  // Open and close the command interface only while holding DeviceLock (and with the gate closed),
  // so that no exchange of another thread is using it.
  HidDevice& device() { return device_; }
  std::recursive_mutex& deviceLock() { return deviceLock_; }

  // Re-targets the frame log (the environment variable KEYSMITH_FRAME_LOG is read at
  // construction). Null closes it.
  bool UseFrameLog(const char* path);

  // Writes the request (filled up with zeros or cut to 64 bytes) and reads one 64-byte reply, at
  // most four attempts. ok when a reply was read, noReply, or writeFailed.
  DeviceResult Exchange(std::span<const uint8_t> request, std::span<uint8_t> reply,
                        size_t* bytesRead);
  // Writes one report and reads nothing: ok when written, noReply otherwise.
  DeviceResult SendOnly(std::span<const uint8_t> bytes);

  // Counts the exchanges that did not go cleanly (see ExchangeWatch). Never goes down.
  uint64_t troubleCount() const { return trouble_.load(std::memory_order_acquire); }
  void NoteTrouble() { trouble_.fetch_add(1, std::memory_order_acq_rel); }

 private:
  void DrainStaleReplies();

  enum class Gate { closed, open, sealed };
  void Move(Gate from, Gate to) { gate_.compare_exchange_strong(from, to, std::memory_order_acq_rel); }

  std::atomic<Gate> gate_{Gate::closed};
  HidDevice device_;
  std::recursive_mutex deviceLock_;
  FrameLog log_;
  std::atomic<uint64_t> trouble_{0};
};

// Says whether every exchange of the process since it was made went cleanly: each request
// answered at its first attempt by a whole reply that accepted it. A reply that comes after its
// read gave up is taken as the answer to a later request, and nothing known about the keyboard
// lets a reply be matched to its request, so a read with trouble anywhere in it cannot be trusted
// as a whole, and a write with trouble in it may not have landed.
class ExchangeWatch {
 public:
  ExchangeWatch() : start_(KeyboardLink::Instance().troubleCount()) {}
  bool Clean() const { return KeyboardLink::Instance().troubleCount() == start_; }

 private:
  uint64_t start_;
};

// The transport over the process-wide link.
DeviceResult Exchange(std::span<const uint8_t> request, std::span<uint8_t> reply,
                      size_t* bytesRead);
DeviceResult SendOnly(std::span<const uint8_t> bytes);

}  // namespace keysmith::device
