#pragma once
// The command link to the keyboard: one process-wide KeyboardLink holding the gate, the command
// interface's HidDevice and DeviceLock, and the transport (Exchange, SendOnly) every command
// function goes through. Every report that crosses the link can be appended to a frame log.

#include <array>
#include <atomic>
#include <chrono>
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
// How long a reply owed by a request that gave up is waited for before the next request goes
// out. A reply later than this is taken as lost.
inline constexpr uint32_t kOwedReplyWaitMs = 1000;

// What went wrong in an exchange that did not go cleanly, for what the user is told.
enum class LinkTrouble {
  none,
  late,     // no whole reply in time (or a write that did not complete in time)
  refused,  // the keyboard answered with a refusal (status 0xFF or 0xFE)
  gone,     // the keyboard was unplugged, or no keyboard is connected
};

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

  // Counts the exchanges that did not go cleanly (see ExchangeWatch), by what went wrong. Never
  // goes down.
  uint64_t troubleCount(LinkTrouble kind) const {
    return kind == LinkTrouble::none ? 0 : trouble_[Index(kind)].load(std::memory_order_acquire);
  }
  void NoteTrouble(LinkTrouble kind) {
    if (kind != LinkTrouble::none) trouble_[Index(kind)].fetch_add(1, std::memory_order_acq_rel);
  }

  // The command interface was opened or closed: no reply is owed by it any more. Called with
  // DeviceLock held.
  void ForgetOwedReplies() { owedReplies_ = 0; }

 private:
  static size_t Index(LinkTrouble kind) { return static_cast<size_t>(kind) - 1; }
  void DrainStaleReplies();
  // After a failed write or read: an interface that went away, or one that is slow.
  LinkTrouble WhyNoReply() const { return device_.Alive() ? LinkTrouble::late : LinkTrouble::gone; }

  enum class Gate { closed, open, sealed };
  void Move(Gate from, Gate to) { gate_.compare_exchange_strong(from, to, std::memory_order_acq_rel); }

  std::atomic<Gate> gate_{Gate::closed};
  HidDevice device_;
  std::recursive_mutex deviceLock_;
  FrameLog log_;
  std::array<std::atomic<uint64_t>, 3> trouble_{};
  // Requests written whose reply has not been read yet, and when the last one was written;
  // guarded by DeviceLock. The keyboard answers in order and its replies carry nothing that ties
  // them to a request, so the replies owed are read and dropped before the next request goes
  // out.
  unsigned owedReplies_ = 0;
  std::chrono::steady_clock::time_point lastRequestAt_{};
};

// Says whether every exchange of the process since it was made went cleanly: each request
// answered at its first attempt by a whole reply that accepted it. A reply that comes after its
// read gave up is answered by the retry's reply being owed in turn, and one later than the link
// waits for it would be taken as the answer to a later request: nothing known about the keyboard
// lets a reply be matched to its request, so a read with trouble anywhere in it cannot be trusted
// as a whole, and a write with trouble in it may not have landed.
class ExchangeWatch {
 public:
  ExchangeWatch();
  bool Clean() const { return Trouble() == LinkTrouble::none; }
  // The worst of what went wrong since the watch was made: an unplug before a refusal before a
  // late reply (an unplug makes the exchanges after it late as well).
  LinkTrouble Trouble() const;

 private:
  std::array<uint64_t, 3> start_{};
};

// The transport over the process-wide link.
DeviceResult Exchange(std::span<const uint8_t> request, std::span<uint8_t> reply,
                      size_t* bytesRead);
DeviceResult SendOnly(std::span<const uint8_t> bytes);

}  // namespace keysmith::device
