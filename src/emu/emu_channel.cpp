/*
 * Carries HID reports between callers and the emulated firmware. A write to the command interface
 * passes the fault settings, then the firmware, whose reply is queued on each open command
 * channel; read hands it out once its latency has passed. Channels share one core, and a command
 * write takes the exchange mutex, the state file's turn and the core's mutex in that order. An
 * unplug raises the generation, so channels opened earlier stay dead even after a replug.
 */
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>

#include "emu/descriptors.h"
#include "emu/emu_core.h"

namespace keysmith::emu {
namespace {

using platform::IoResult;
using platform::IoStatus;

std::atomic<int> nextIndex{0};

// Indexed by the numeric value of EmuInterface, so the order here must match the enum's.
constexpr std::string_view kSuffix[] = {"&mi_00", "&mi_01&col01", "&mi_01&col02"};

// Fills from the last digit back, four bits at a time: 0x1A2B yields b, 2, a, 1 and so "1a2b";
// small values keep their leading zeros.
std::string Hex4(uint16_t v) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i, v = static_cast<uint16_t>(v >> 4)) s[static_cast<size_t>(i)] = kHex[v & 0xF];
  return s;
}

// Waits until `abort` or `ready` (when given) is signalled or `until` has come (no limit when
// `until` is empty). True when `abort` was signalled (its signal consumed).
bool Wait(platform::AbortEvent& abort, platform::AbortEvent* ready,
          std::optional<Clock::time_point> until) {
  // poll skips a negative descriptor, so -1 leaves the second entry out when there is no ready
  // event.
  pollfd fds[2] = {{abort.fd(), POLLIN, 0}, {ready ? ready->fd() : -1, POLLIN, 0}};
  timespec ts{};
  timespec* tsp = nullptr;
  if (until) {
    // A deadline already past becomes a zero wait; ppoll rejects a negative timeout.
    const auto left = std::max(Clock::duration::zero(), *until - Clock::now());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    tsp = &ts;
  }
  const int n = ::ppoll(fds, 2, tsp, nullptr);
  if (n > 0 && (fds[0].revents & POLLIN)) {
    abort.Consume();
    return true;
  }
  // False covers a ready signal, a timeout and an interrupted poll alike, so callers must check
  // their own condition again. When both events are signalled, abort wins and ready stays pending.
  if (n > 0 && ready && (fds[1].revents & POLLIN)) ready->Consume();
  return false;
}

}  // namespace

EmuCore::EmuCore(device::KeyboardVariant variant) : firmware(variant), index(nextIndex++) {
  // Zero would mean "refuse with status 0", so the array's default zeros have to be replaced.
  refuseCommand.fill(-1);
}

// The frame counter is left running, so frame numbers set later still count from the core's
// creation.
void EmuCore::ClearFaultsLocked() {
  dropNext = 0;
  dropCommand.fill(false);
  refuseNext = 0;
  refuseCommand.fill(-1);
  writeDelay = std::chrono::microseconds{0};
  latency = std::chrono::microseconds{0};
  failWrites = false;
  unplugAt = 0;
  dropAt.clear();
  refuseAt.clear();
}

// Waking the channels makes a blocked read loop round, find its generation outdated and return
// failed instead of waiting out its timeout.
void EmuCore::UnplugLocked() {
  present = false;
  ++generation;
  for (auto* c : channels) c->Wake();
  plugged.Raise();
}

void EmuCore::PushInput(EmuInterface where, std::span<const uint8_t> report) {
  const auto readyAt = Clock::now() + latency;
  for (auto* c : channels)
    if (c->where() == where) c->Enqueue(report, readyAt);
  Record(false, where, report);
}

void EmuCore::Record(bool out, EmuInterface where, std::span<const uint8_t> report) {
  if (recording) records.push_back({out, where, std::vector<uint8_t>(report.begin(), report.end())});
}

// The generation is not part of the path, so a replugged keyboard comes back under the same one.
// The variant's ids are, so changing the variant changes it.
std::string EmuCore::PathOf(EmuInterface which) const {
  const auto ids = IdsOf(firmware.variant());
  return "emu:" + std::to_string(index) + "/vid_" + Hex4(ids.vendorId) + "&pid_" +
         Hex4(ids.productId) + std::string(kSuffix[static_cast<int>(which)]);
}

EmuChannel::EmuChannel(std::shared_ptr<EmuCore> core, EmuInterface where)
    : core_(std::move(core)), where_(where), generation_(core_->generation) {
  core_->channels.push_back(this);  // the backend's open() holds the mutex
}

// The core holds plain pointers to its channels, and PushInput and UnplugLocked follow them under
// this mutex, so the channel must leave the list before its memory goes.
EmuChannel::~EmuChannel() {
  std::lock_guard lock(core_->mutex);
  std::erase(core_->channels, this);
}

platform::HidIdentity EmuChannel::identity() const {
  std::lock_guard lock(core_->mutex);
  const auto ids = IdsOf(core_->firmware.variant());
  return {ids.vendorId, ids.productId, 0x0100};
}

std::vector<uint8_t> EmuChannel::reportDescriptor() const {
  if (where_ == EmuInterface::keyboard) return {kKeyboardDescriptor.begin(), kKeyboardDescriptor.end()};
  return {kVendorInterfaceDescriptor.begin(), kVendorInterfaceDescriptor.end()};
}

bool EmuChannel::alive() const {
  std::lock_guard lock(core_->mutex);
  return AliveLocked();
}

void EmuChannel::Enqueue(std::span<const uint8_t> report, Clock::time_point readyAt) {
  if (count_ == kQueueSize) {  // full: the oldest report is lost
    head_ = (head_ + 1) % kQueueSize;
    --count_;
  }
  // The ring wraps: with head_ 62 and count_ 3 the new report goes to slot 65 % 64 = 1.
  Pending& p = queue_[(head_ + count_) % kQueueSize];
  p.length = std::min(report.size(), p.bytes.size());
  std::copy_n(report.begin(), p.length, p.bytes.begin());
  p.readyAt = readyAt;
  ++count_;
  ready_.Signal();
}

IoResult EmuChannel::read(std::span<uint8_t> buffer, int timeoutMs, platform::AbortEvent& abort) {
  std::optional<Clock::time_point> deadline;
  if (timeoutMs >= 0) deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::optional<Clock::time_point> wakeAt = deadline;
    {
      std::lock_guard lock(core_->mutex);
      // Checked before the queue, so reports still queued when the keyboard is unplugged are not
      // delivered.
      if (!AliveLocked()) return {IoStatus::failed, 0};
      const auto now = Clock::now();
      if (count_ > 0) {
        const Pending& p = queue_[head_];
        if (p.readyAt <= now) {
          // A buffer shorter than the report gets only its beginning; the slot is freed all the
          // same and the rest is lost.
          const size_t n = std::min(p.length, buffer.size());
          std::copy_n(p.bytes.begin(), n, buffer.begin());
          head_ = (head_ + 1) % kQueueSize;
          --count_;
          return {IoStatus::ok, n};
        }
        // Sleeps until the earlier of deadline and ready time: with 100 ms allowed and a report
        // due in 20 ms, it wakes after 20.
        if (!wakeAt || p.readyAt < *wakeAt) wakeAt = p.readyAt;
      }
      // Comes after the queue check, so a timeout of 0 still collects a report that is ready.
      if (deadline && now >= *deadline) return {IoStatus::timeout, 0};
    }
    // Waits with the mutex released, since Enqueue needs the caller to hold it and could otherwise
    // never run.
    if (Wait(abort, &ready_, wakeAt)) return {IoStatus::aborted, 0};
  }
}

IoResult EmuChannel::write(std::span<const uint8_t> report, int timeoutMs,
                           platform::AbortEvent& abort) {
  std::chrono::microseconds delay{0};
  {
    std::lock_guard lock(core_->mutex);
    if (!AliveLocked()) return {IoStatus::failed, 0};
    // Only the command interface takes output reports that mean something; the keyboard
    // interface's LED report is accepted and ignored.
    if (where_ == EmuInterface::consumer) return {IoStatus::failed, 0};
    if (where_ == EmuInterface::keyboard) return {IoStatus::ok, report.size()};
    delay = core_->writeDelay;
  }
  if (delay.count() > 0) {
    // With a 5 ms delay and a 2 ms timeout, the write waits 2 ms and returns timeout, and the
    // frame never reaches the firmware. A negative timeout sets the limit to the delay itself, so
    // it cannot time out.
    const auto limit = timeoutMs >= 0 ? std::chrono::microseconds(std::chrono::milliseconds(timeoutMs))
                                      : delay;
    const auto until = Clock::now() + std::min(delay, limit);
    while (Clock::now() < until)
      if (Wait(abort, nullptr, until)) return {IoStatus::aborted, 0};
    if (delay > limit) return {IoStatus::timeout, 0};
  }
  std::lock_guard exchange(core_->exchangeMutex);
  SharedState* shared = core_->shared.get();
  // The state file's lock is waited for before `mutex`, and released after it.
  const SharedState::Turn turn(shared);
  std::lock_guard lock(core_->mutex);
  // Tested again because the keyboard may have been unplugged during the delay or while waiting
  // for the locks.
  if (!AliveLocked()) return {IoStatus::failed, 0};
  return WriteCommandLocked(report, shared);
}

IoResult EmuChannel::WriteCommandLocked(std::span<const uint8_t> report, SharedState* shared) {
  EmuCore& c = *core_;
  if (c.failWrites) return {IoStatus::failed, 0};
  // Dropped and refused frames count too, but those stopped by failWrites do not; unplugAt, dropAt
  // and refuseAt are compared with this number.
  ++c.frames;
  if (c.unplugAt != 0 && c.frames == c.unplugAt) {
    c.UnplugLocked();
    return {IoStatus::failed, 0};
  }
  c.Record(true, EmuInterface::command, report);
  const IoResult written{IoStatus::ok, report.size()};
  // A dropped frame is reported as written but never reaches the firmware, so the caller notices
  // only the missing reply.
  if (c.dropNext > 0) {
    --c.dropNext;
    return written;
  }
  if (std::find(c.dropAt.begin(), c.dropAt.end(), c.frames) != c.dropAt.end()) return written;
  // The command code is byte 3 of the report; a shorter report is treated as code 0.
  const uint8_t code = report.size() > 3 ? report[3] : 0;
  if (c.dropCommand[code]) return written;
  std::optional<uint8_t> forced;
  const auto refusal = std::find_if(c.refuseAt.begin(), c.refuseAt.end(),
                                    [&c](const auto& r) { return r.first == c.frames; });
  // A refusal set for this frame number goes first and does not use up refuseNext, which in turn
  // goes before the refusal set per command.
  if (refusal != c.refuseAt.end()) {
    forced = refusal->second;
  } else if (c.refuseNext > 0) {
    --c.refuseNext;
    forced = c.refuseNextStatus;
  } else if (c.refuseCommand[code] >= 0) {
    forced = static_cast<uint8_t>(c.refuseCommand[code]);
  }
  // With a shared state file the frame works on the file's memory, and a frame that changed it
  // is in the file before its reply goes out; one that cannot be saved did not happen.
  std::optional<Firmware> before;
  if (shared) {
    if (std::string error; !shared->Refresh(c.firmware, &error)) {
      c.sharedError = error;
      return {IoStatus::failed, 0};
    }
    before = c.firmware;
  }
  // Comparing this count after Handle shows whether the frame changed the memory, so a frame that
  // only reads causes no save.
  const uint64_t writes = c.firmware.writesCarried();
  device::FrameBytes reply;
  const bool wasBoot = c.firmware.inBootMode();
  const bool answers = c.firmware.Handle(report, reply, forced);
  if (shared && c.firmware.writesCarried() != writes) {
    if (std::string error; !shared->Save(c.firmware, &error)) {
      c.firmware = std::move(*before);
      c.sharedError = error;
      return {IoStatus::failed, 0};
    }
  }
  if (answers) c.PushInput(EmuInterface::command, reply);
  // In boot mode the keyboard restarts as its firmware loader: its interfaces go away.
  if (!wasBoot && c.firmware.inBootMode()) c.UnplugLocked();
  return written;
}

void EmuBackend::listPaths(std::vector<std::string>& out) {
  std::lock_guard lock(core_->mutex);
  if (!core_->present) return;
  for (auto which : {EmuInterface::keyboard, EmuInterface::consumer, EmuInterface::command})
    out.push_back(core_->PathOf(which));
}

bool EmuBackend::claims(std::string_view path) const {
  std::lock_guard lock(core_->mutex);
  // The slash ends the number, so keyboard 1 does not claim the paths of keyboard 12. Paths are
  // claimed while unplugged too.
  const std::string prefix = "emu:" + std::to_string(core_->index) + "/";
  return path.substr(0, prefix.size()) == prefix;
}

bool EmuBackend::present(std::string_view path) {
  std::lock_guard lock(core_->mutex);
  if (!core_->present) return false;
  for (auto which : {EmuInterface::keyboard, EmuInterface::consumer, EmuInterface::command})
    if (core_->PathOf(which) == path) return true;
  return false;
}

std::unique_ptr<platform::HidEventSource> EmuBackend::OpenEvents() {
  return core_->plugged.Listen("emulated keyboard");
}

std::unique_ptr<platform::HidChannel> EmuBackend::open(std::string_view path, bool, bool, bool) {
  // Held while the channel is constructed, because its constructor reads the generation and joins
  // the core's list.
  std::lock_guard lock(core_->mutex);
  if (!core_->present) return nullptr;
  for (auto which : {EmuInterface::keyboard, EmuInterface::consumer, EmuInterface::command})
    if (core_->PathOf(which) == path) return std::make_unique<EmuChannel>(core_, which);
  return nullptr;
}

}  // namespace keysmith::emu
