#pragma once
// Inside the emulated keyboard: the state that its backend, its open channels and the
// EmulatedKeyboard object share. Channels may outlive the EmulatedKeyboard (an interface left
// open in a HidDevice), so all of it lives in one shared EmuCore guarded by its mutex.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emu/emulated_keyboard.h"
#include "emu/firmware.h"
#include "emu/shared_state.h"
#include "platform/abort_event.h"
#include "platform/hid_backend.h"

namespace keysmith::emu {

using Clock = std::chrono::steady_clock;

class EmuChannel;

struct EmuCore {
  explicit EmuCore(device::KeyboardVariant variant);

  mutable std::mutex mutex;
  Firmware firmware;

  // Taken before `mutex` by each command exchange and by what changes `shared`: with a shared
  // state file, an exchange waits for the file's lock without holding `mutex`, so this process's
  // reads of queued reports and presence tests go on meanwhile.
  std::mutex exchangeMutex;
  std::unique_ptr<SharedState> shared;  // guarded by exchangeMutex
  std::string sharedError;              // guarded by mutex: the last failure of the state file
  int index = 0;
  bool present = true;
  uint64_t generation = 0;  // changes at each unplug; channels of an older one are dead
  // Raised at each unplug and replug: the backend's events, which the connection monitor waits
  // for as it waits for the kernel's for a real keyboard.
  platform::ChangeSignal plugged;

  int dropNext = 0;
  std::array<bool, 256> dropCommand{};
  int refuseNext = 0;
  uint8_t refuseNextStatus = 0xFF;
  std::array<int16_t, 256> refuseCommand{};  // -1: none, else the status
  std::chrono::microseconds writeDelay{0};
  std::chrono::microseconds latency{0};
  bool failWrites = false;
  uint64_t unplugAt = 0;
  uint64_t frames = 0;
  std::vector<uint64_t> dropAt;                          // frame numbers: no reply, not carried out
  std::vector<std::pair<uint64_t, uint8_t>> refuseAt;  // frame number, status

  bool recording = false;
  std::vector<RecordedReport> records;

  std::vector<EmuChannel*> channels;

  // All below: the caller holds `mutex`.
  void ClearFaultsLocked();
  void UnplugLocked();
  void PushInput(EmuInterface where, std::span<const uint8_t> report);
  void Record(bool out, EmuInterface where, std::span<const uint8_t> report);
  std::string PathOf(EmuInterface which) const;
};

// One open interface. Input reports queue up per channel (as hidraw queues them per open file),
// at most 64; the oldest is dropped when the queue is full.
class EmuChannel : public platform::HidChannel {
 public:
  EmuChannel(std::shared_ptr<EmuCore> core, EmuInterface where);
  ~EmuChannel() override;

  platform::HidIdentity identity() const override;
  std::vector<uint8_t> reportDescriptor() const override;
  platform::IoResult read(std::span<uint8_t> buffer, int timeoutMs,
                          platform::AbortEvent& abort) override;
  platform::IoResult write(std::span<const uint8_t> report, int timeoutMs,
                           platform::AbortEvent& abort) override;
  bool alive() const override;

  EmuInterface where() const { return where_; }
  // Caller holds the core's mutex.
  void Enqueue(std::span<const uint8_t> report, Clock::time_point readyAt);
  void Wake() { ready_.Signal(); }

 private:
  struct Pending {
    device::FrameBytes bytes;
    size_t length;
    Clock::time_point readyAt;
  };
  static constexpr size_t kQueueSize = 64;

  bool AliveLocked() const { return core_->present && core_->generation == generation_; }
  platform::IoResult WriteCommandLocked(std::span<const uint8_t> report, SharedState* shared);

  std::shared_ptr<EmuCore> core_;
  EmuInterface where_;
  uint64_t generation_;
  std::array<Pending, kQueueSize> queue_{};
  size_t head_ = 0;
  size_t count_ = 0;
  platform::AbortEvent ready_;
};

class EmuBackend : public platform::HidBackend {
 public:
  explicit EmuBackend(std::shared_ptr<EmuCore> core) : core_(std::move(core)) {}
  void listPaths(std::vector<std::string>& out) override;
  bool claims(std::string_view path) const override;
  std::unique_ptr<platform::HidChannel> open(std::string_view path, bool forRead, bool forWrite,
                                             bool shareReadOnly) override;
  bool present(std::string_view path) override;
  std::unique_ptr<platform::HidEventSource> OpenEvents() override;

 private:
  std::shared_ptr<EmuCore> core_;
};

}  // namespace keysmith::emu
